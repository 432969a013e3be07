/*
 * Maps the base columns of an entity between objects and database rows, and keeps the list of
 * adapter classes by entity name. For writing, GetFieldsAndParameters names the columns and
 * parameters, and SetParameters or SetFields fills them through the shared CopyBaseColumns. For
 * reading, ImportFromRow takes the values from a TRowFields, which remembers the fields found by
 * name. TObjectAdapterManager holds its entries sorted by CompareNames and finds them by binary
 * search, so insertion and lookup must use that same order.
 */
#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>

#include <algorithm>

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/data/ZeosConnector.h>

namespace ombrel {

namespace {

// Orders names without regard to ASCII case. Bytes are compared unsigned, so those of non-ASCII
// characters sort after ASCII on any platform, whatever the sign of char.
int CompareNames(std::string_view A, std::string_view B) {
    const std::size_t N = std::min(A.size(), B.size());
    for (std::size_t I = 0; I < N; ++I) {
        const unsigned char X = static_cast<unsigned char>(A[I] >= 'A' && A[I] <= 'Z' ? A[I] + 32 : A[I]);
        const unsigned char Y = static_cast<unsigned char>(B[I] >= 'A' && B[I] <= 'Z' ? B[I] + 32 : B[I]);
        if (X != Y)
            return X < Y ? -1 : 1;
    }
    // When one name begins the other, the shorter comes first: "Tag" stands before "Tags".
    return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// A text column: NULL for the nil text a JSON record leaves out, else the text (one blank for an
// empty one on Oracle when NotNull).
void SetText(TAnyDBColumn& Column, const TAnyDBRecordset& RecordSet, std::string_view Text, bool NotNull) {
    // This test comes first, so even a column marked NotNull is set to NULL when the text is nil;
    // NotNull only affects how an empty text is stored.
    if (Text == NilString)
        Column.SetProperty_IsNull(true);
    else if (NotNull)
        Column.SetProperty_AsString(GetNotNullStringPerDBType(RecordSet, Text));
    else
        Column.SetProperty_AsString(Text);
}

// The base columns through Lookup (a parameter or a field of RecordSet) with Prefix on their names.
template <class Lookup>
void CopyBaseColumns(const JRV_ObjectAdapter& Adapter, const JRV_Object& E, TAnyDBRecordset& RecordSet, bool IsInsert,
                     bool WithNames, Lookup&& Column) {
    // The creation columns are written on insert alone, so an update cannot change who made a
    // record or when.
    if (IsInsert) {
        SetText(Column("GUID"), RecordSet, E.GUID, false);
        Column("CreatedAt").SetProperty_AsDateTime(E.CreatedAt);
        SetText(Column("CreatedByGUID"), RecordSet, E.CreatedByGUID, true);
        if (WithNames)
            SetText(Column("CreatedByName"), RecordSet, E.CreatedByName, true);
    }
    // The condition must stay the same as in GetFieldsAndParameters, or a parameter would be set
    // that the statement does not contain, or one it contains would be left unset.
    if (IsInsert || Adapter.AllowHRIDUpdate())
        SetText(Column("HRID"), RecordSet, E.HRID, true);
    Column("LastModifiedAt").SetProperty_AsDateTime(E.LastModifiedAt);
    SetText(Column("LastModifiedByGUID"), RecordSet, E.LastModifiedByGUID, true);
    if (WithNames)
        SetText(Column("LastModifiedByName"), RecordSet, E.LastModifiedByName, true);
}

void ReadText(TRowFields& Row, std::string_view Name, std::string& Into) { Row[Name].AssignText(Into); }

// Tries the direct assignment first and falls back to the general conversion. A NULL that reaches
// the fallback reads as 0.
TDateTime ReadDateTime(TRowFields& Row, std::string_view Name) {
    const TAnyDBField& F = Row[Name];
    TDateTime Value;
    if (F.AssignDateTime(Value))
        return Value;
    return F.GetProperty_IsNull() ? TDateTime(0) : F.GetProperty_AsDateTime();
}

} // namespace

// One adapter shared by the callers, made on the first call; it is const and keeps no state of an
// entity.
const JRV_ObjectAdapter& JRV_ObjectAdapter::Instance() {
    static const JRV_ObjectAdapter Adapter;
    return Adapter;
}

TClass JRV_ObjectAdapter::GetAPIClass() const { return JRV_Object::StaticClass(); }
std::string JRV_ObjectAdapter::GetTableName() const { return {}; }
std::string JRV_ObjectAdapter::UpdateTableName() const { return {}; }
bool JRV_ObjectAdapter::AllowHRIDUpdate() const { return true; }

// Appends to both lists in step, so a column and its parameter stand at the same index, such as
// "HRID" and "pHRID". An insert adds six pairs; an update adds three, or two when AllowHRIDUpdate
// is false. The lists are not cleared first, which lets further columns be gathered in them.
void JRV_ObjectAdapter::GetFieldsAndParameters(const JRV_Object*, std::vector<std::string>& Columns, bool IsInsert,
                                               std::vector<std::string>& Parameters) const {
    auto Add = [&](const char* Column) {
        Columns.emplace_back(Column);
        Parameters.push_back(std::string("p") + Column);
    };
    if (IsInsert) {
        Add("GUID");
        Add("CreatedAt");
        Add("CreatedByGUID");
    }
    if (IsInsert || AllowHRIDUpdate())
        Add("HRID");
    Add("LastModifiedAt");
    Add("LastModifiedByGUID");
}

void JRV_ObjectAdapter::SetParameters(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const {
    if (!Entity)
        return;
    // User names are left out here, matching GetFieldsAndParameters, which lists no column for
    // them. The lookup puts the "p" in front of the column name.
    CopyBaseColumns(*this, *Entity, RecordSet, IsInsert, false, [&](std::string_view Name) -> TAnyDBColumn& {
        return RecordSet.ParamByName("p" + std::string(Name));
    });
}

void JRV_ObjectAdapter::SetFields(const JRV_Object* Entity, TAnyDBRecordset& RecordSet, bool IsInsert) const {
    if (!Entity)
        return;
    // Unlike SetParameters this writes straight into the fields of the recordset, and it includes
    // the two user name columns, so the recordset must have them.
    CopyBaseColumns(*this, *Entity, RecordSet, IsInsert, true,
                    [&](std::string_view Name) -> TAnyDBColumn& { return RecordSet.FieldByName(Name); });
}

void JRV_ObjectAdapter::ImportFromRecordSet(JRV_Object* Entity, const TAnyDBRecordset& RecordSet) const {
    // The remembered fields last for this one call. To import many rows, one TRowFields can be
    // passed to ImportFromRow instead.
    TRowFields Row(RecordSet);
    ImportFromRow(Entity, Row);
}

void JRV_ObjectAdapter::ImportFromRow(JRV_Object* Entity, TRowFields& Row) const {
    if (!Entity)
        return;
    // The user name columns are not read back here.
    ReadText(Row, "GUID", Entity->GUID);
    ReadText(Row, "HRID", Entity->HRID);
    Entity->CreatedAt = ReadDateTime(Row, "CreatedAt");
    Entity->LastModifiedAt = ReadDateTime(Row, "LastModifiedAt");
    ReadText(Row, "CreatedByGUID", Entity->CreatedByGUID);
    ReadText(Row, "LastModifiedByGUID", Entity->LastModifiedByGUID);
}

// Finds a field by name and stores it as the current step, then moves on by one. If the steps were
// GUID, HRID and the second read now asks for CreatedAt, the second step becomes CreatedAt and
// later steps stay. The stored pointer refers to a field of the recordset, which must outlive it.
const TAnyDBField& TRowFields::LookUp(std::string_view Name) {
    const TAnyDBField& Field = FRecordSet.FieldByName(Name);
    // This row's reads go another way than the last row's: this step follows the new way.
    if (FStep < FSteps.size())
        FSteps[FStep] = TStep{std::string(Name), &Field};
    else
        FSteps.push_back(TStep{std::string(Name), &Field});
    ++FStep;
    return Field;
}

// Keeps one entry for a name: a second adapter for the same entity class replaces the first, so
// the last one registered counts. A null class is ignored.
void TObjectAdapterManager::AddAdapter(TJRV_AdapterClass AdapterClass) {
    if (!AdapterClass)
        return;
    const std::string Name(AdapterClass->GetAPIClass()->Name);
    // The position found serves both outcomes, as the entry to replace or as the place where an
    // insertion keeps the list sorted.
    auto It = std::lower_bound(
        AdapterList.begin(), AdapterList.end(), Name,
        [](const TObjectAdapterWrapper& W, const std::string& N) { return CompareNames(W.ClassName, N) < 0; });
    if (It != AdapterList.end() && CompareNames(It->ClassName, Name) == 0)
        It->AdapterClass = AdapterClass;
    else
        AdapterList.insert(It, TObjectAdapterWrapper{Name, AdapterClass});
}

TJRV_AdapterClass TObjectAdapterManager::GetAdapter(std::int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw Exception("List index out of bounds");
    return AdapterList[static_cast<std::size_t>(Index)].AdapterClass;
}

// A search by name that ignores ASCII case. An unknown name raises instead of returning null, so
// callers need no check.
TJRV_AdapterClass TObjectAdapterManager::GetAdapterByClassName(std::string_view ClassName) const {
    auto It = std::lower_bound(
        AdapterList.begin(), AdapterList.end(), ClassName,
        [](const TObjectAdapterWrapper& W, std::string_view N) { return CompareNames(W.ClassName, N) < 0; });
    if (It == AdapterList.end() || CompareNames(It->ClassName, ClassName) != 0)
        throw Exception("Adapter for class " + std::string(ClassName) + " not found");
    return It->AdapterClass;
}

// Looks for the class itself and does not try its parents. A null class is searched for as an
// empty name.
TJRV_AdapterClass TObjectAdapterManager::GetAdapterByClass(TClass EntityClass) const {
    return GetAdapterByClassName(EntityClass ? EntityClass->Name : std::string_view());
}

bool AdapterStringToBoolean(std::string_view Text) {
    return StringsEqual(Text, "y") || StringsEqual(Text, "true") || Text == "1";
}

std::string AdapterBooleanToString(bool Value) { return Value ? "1" : "0"; }

// Oracle stores an empty string as NULL, which a NOT NULL column refuses, so one blank stands in
// for it there. Other connectors, and a recordset without a connection, get the text unchanged.
std::string GetNotNullStringPerDBType(const TAnyDBRecordset& RecordSet, std::string_view Text) {
    if (Text.empty() && RecordSet.Connection &&
        RecordSet.Connection->GetProperty_ServiceConnector().InheritsFrom(TZeosOracleServiceConnector::StaticClass()))
        return " ";
    return std::string(Text);
}

} // namespace ombrel
