#include <ombrel/data/Dataset.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

TFieldClassKind FieldClassKindOf(TFieldType DataType) {
    switch (DataType) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftBCD:
    case ftFMTBcd:
        return TFieldClassKind::fkNumeric;
    case ftFloat:
        return TFieldClassKind::fkFloat;
    case ftCurrency:
        return TFieldClassKind::fkCurrency;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return TFieldClassKind::fkDateTime;
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
    case ftWideMemo:
        return TFieldClassKind::fkBlob;
    default:
        return TFieldClassKind::fkOther;
    }
}

// Cursors -----------------------------------------------------------------------------------------

namespace {

[[noreturn]] void NoReadsOnDemand() { throw EDatabaseError("The cursor cannot read on demand"); }

} // namespace

bool TDatasetCursor::Advance() { NoReadsOnDemand(); }
void TDatasetCursor::ReadValue(std::size_t, Variant&) { NoReadsOnDemand(); }
bool TDatasetCursor::AssignText(std::size_t, std::string&) { NoReadsOnDemand(); }
bool TDatasetCursor::AssignDateTime(std::size_t, TDateTime&) { NoReadsOnDemand(); }

// Fields ------------------------------------------------------------------------------------------

TDatasetField::TDatasetField(TDataset& Owner, TFieldDef Def, int32_t Index)
    : FOwner(Owner), FDef(std::move(Def)), FIndex(Index), FKind(FieldClassKindOf(FDef.DataType)) {}

bool TDatasetField::IsNumericField() const {
    return FKind == TFieldClassKind::fkNumeric || FKind == TFieldClassKind::fkFloat ||
           FKind == TFieldClassKind::fkCurrency;
}

const Variant& TDatasetField::Value() const { return FOwner.ColumnValue(FIndex); }

void TDatasetField::AssignText(std::string& Into) const { FOwner.AssignText(FIndex, Into); }

bool TDatasetField::AssignDateTime(TDateTime& Into) const { return FOwner.AssignDateTime(FIndex, Into); }

std::string TDatasetField::AsString() const {
    const Variant& V = Value();
    return V.IsNull() ? std::string() : V.AsString();
}

std::u16string TDatasetField::AsWideString() const {
    const Variant& V = Value();
    return V.IsNull() ? std::u16string() : V.AsWideString();
}

int32_t TDatasetField::AsInteger() const {
    const Variant& V = Value();
    return V.IsNull() ? 0 : V.AsInteger();
}

double TDatasetField::AsFloat() const {
    const Variant& V = Value();
    return V.IsNull() ? 0 : V.AsDouble();
}

Currency TDatasetField::AsCurrency() const {
    const Variant& V = Value();
    return V.IsNull() ? Currency{} : V.AsCurrency();
}

TDateTime TDatasetField::AsDateTime() const {
    const Variant& V = Value();
    return V.IsNull() ? 0 : V.AsDateTime();
}

bool TDatasetField::AsBoolean() const {
    const Variant& V = Value();
    return V.IsNull() ? false : V.AsBoolean();
}

void TDatasetField::SetValue(const Variant&) { throw EReadOnlyDataset(); }

// Parameters --------------------------------------------------------------------------------------

void TParam::SetValue(const Variant& Value) {
    FValue = Value;
    FNull = Value.IsNull() || Value.IsEmpty();
    FBlob = false;
}

void TParam::Clear() {
    FValue = Variant::Null();
    FNull = true;
    FBlob = false;
}

void TParam::SetBlob(std::string Bytes) {
    FValue = Variant(std::move(Bytes));
    FNull = false;
    FBlob = true;
}

TParam& TParams::Items(int32_t Index) {
    if (Index < 0 || Index >= Count())
        throw EDatabaseError("Parameter index out of range: " + std::to_string(Index));
    return *FItems[static_cast<std::size_t>(Index)];
}

const TParam& TParams::Items(int32_t Index) const { return const_cast<TParams*>(this)->Items(Index); }

TParam* TParams::FindParam(std::string_view Name) {
    for (auto& Param : FItems)
        if (StringsEqual(Param->Name, Name))
            return Param.get();
    return nullptr;
}

TParam& TParams::ParamByName(std::string_view Name) {
    if (TParam* Param = FindParam(Name))
        return *Param;
    throw EDatabaseError("Parameter '" + std::string(Name) + "' not found");
}

TParam& TParams::Add(std::string Name) {
    FItems.push_back(std::make_unique<TParam>(std::move(Name)));
    return *FItems.back();
}

// Datasets ----------------------------------------------------------------------------------------

void TDataset::SetActive(bool Value) {
    if (Value == FActive)
        return;
    if (Value)
        Open();
    else
        Close();
}

void TDataset::Open() {
    if (FActive)
        return;
    if (!CursorOpener)
        throw EDatabaseError("The dataset has no driver");
    FCursor = CursorOpener(*this);
    if (!FCursor)
        throw EDatabaseError("The driver opened no cursor");
    FFieldDefs = FCursor->FieldDefs();
    FFields.clear();
    for (std::size_t i = 0; i < FFieldDefs.size(); ++i)
        FFields.push_back(std::make_unique<TDatasetField>(*this, FFieldDefs[i], static_cast<int32_t>(i)));
    FRows.clear();
    FOnDemand = Unidirectional && FCursor->ReadsOnDemand();
    FFetchedAll = false;
    FCurrent = FPassed = 0;
    FActive = true;
    First();
}

void TDataset::Close() {
    FActive = false;
    FCursor.reset();
    FFields.clear();
    FRows.clear();
    FOnDemand = false;
    FFetchedAll = false;
    FCurrent = FPassed = 0;
    FBof = FEof = true;
}

void TDataset::InitFieldDefs() {
    if (FActive || !CursorOpener)
        return;
    std::unique_ptr<TDatasetCursor> Cursor = CursorOpener(*this);
    if (Cursor)
        FFieldDefs = Cursor->FieldDefs();
}

TDatasetField& TDataset::Fields(int32_t Index) const {
    if (Index < 0 || Index >= FieldCount())
        throw EDatabaseError("Field index out of range: " + std::to_string(Index));
    return *FFields[static_cast<std::size_t>(Index)];
}

TDatasetField* TDataset::FindField(std::string_view Name) const {
    for (const auto& Field : FFields)
        if (StringsEqual(Field->FieldName(), Name))
            return Field.get();
    return nullptr;
}

TDatasetField& TDataset::FieldByName(std::string_view Name) const {
    if (TDatasetField* Field = FindField(Name))
        return *Field;
    throw EDatabaseError("Field '" + std::string(Name) + "' not found");
}

void TDataset::CheckActive() const {
    if (!FActive)
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataset::CheckBackward(bool MovesBack) const {
    if (Unidirectional && MovesBack)
        throw EDatabaseError("A dataset read forward only cannot go back");
}

bool TDataset::FetchOne() {
    if (FFetchedAll)
        return false;
    if (FOnDemand) {
        if (!FCursor->Advance()) {
            FFetchedAll = true;
            FPassed += static_cast<int32_t>(FRows.size());
            FRows.clear();
            return false;
        }
        // The columns are converted as they are asked for, into the room of the row before.
        FRead.assign(FFields.size(), 0);
        if (FRows.empty())
            FRows.emplace_back(FFields.size());
        else
            ++FPassed;
        return true;
    }
    if (Unidirectional && !FRows.empty()) {
        if (!FCursor->NextRow(FRows.front())) {
            FFetchedAll = true;
            FPassed += static_cast<int32_t>(FRows.size());
            FRows.clear();
            return false;
        }
        ++FPassed;
        return true;
    }
    std::vector<Variant> Row;
    if (!FCursor->NextRow(Row)) {
        FFetchedAll = true;
        return false;
    }
    FRows.push_back(std::move(Row));
    return true;
}

void TDataset::First() {
    CheckActive();
    CheckBackward(FPassed > 0);
    if (FRows.empty())
        FetchOne();
    FCurrent = 0;
    FBof = true;
    FEof = FRows.empty();
}

void TDataset::Last() {
    CheckActive();
    CheckBackward(true);
    FetchAll();
    FCurrent = FRows.empty() ? 0 : static_cast<int32_t>(FRows.size()) - 1;
    FBof = FRows.empty();
    FEof = true;
}

void TDataset::Next() { MoveBy(1); }

void TDataset::Prior() { MoveBy(-1); }

int32_t TDataset::MoveBy(int32_t Count) {
    CheckActive();
    int32_t Moved = 0;
    if (Count > 0) {
        FBof = false;
        while (Moved < Count) {
            if (FCurrent + 1 >= static_cast<int32_t>(FRows.size()) && !FetchOne()) {
                FEof = true;
                break;
            }
            if (!Unidirectional)
                ++FCurrent;
            ++Moved;
        }
    } else if (Count < 0) {
        CheckBackward(true);
        FEof = false;
        while (Moved > Count) {
            if (FCurrent == 0) {
                FBof = true;
                break;
            }
            --FCurrent;
            --Moved;
        }
        FEof = FRows.empty();
    }
    return Moved;
}

void TDataset::FetchAll() {
    CheckActive();
    CheckBackward(true);
    while (FetchOne()) {
    }
}

const std::vector<Variant>& TDataset::CurrentRow() const {
    CheckActive();
    if (FRows.empty())
        throw EDatabaseError("The dataset has no current row");
    if (FOnDemand)
        for (std::size_t I = 0; I < FRead.size(); ++I)
            ReadColumn(I);
    return FRows[static_cast<std::size_t>(FCurrent)];
}

void TDataset::ReadColumn(std::size_t I) const {
    if (!FRead[I]) {
        FCursor->ReadValue(I, FRows.front()[I]);
        FRead[I] = 1;
    }
}

const Variant& TDataset::ColumnValue(int32_t Index) const {
    CheckActive();
    if (FRows.empty())
        throw EDatabaseError("The dataset has no current row");
    const std::vector<Variant>& Row = FRows[static_cast<std::size_t>(FCurrent)];
    const std::size_t I = static_cast<std::size_t>(Index);
    if (Index < 0 || I >= Row.size())
        throw EDatabaseError("Field '" + Fields(Index).FieldName() + "' has no value in the current row");
    if (FOnDemand)
        ReadColumn(I);
    return Row[I];
}

bool TDataset::AssignDateTime(int32_t Index, TDateTime& Into) const {
    return Unread(Index) && FCursor->AssignDateTime(static_cast<std::size_t>(Index), Into);
}

void TDataset::AssignText(int32_t Index, std::string& Into) const {
    // A text not yet converted goes straight from the cursor's row.
    if (Unread(Index) && FCursor->AssignText(static_cast<std::size_t>(Index), Into))
        return;
    const Variant& Value = ColumnValue(Index);
    if (Value.IsNull())
        Into.clear();
    else if (const std::string* Text = Value.HeldString())
        Into.assign(*Text);
    else
        Into = Value.AsString();
}

void TDataset::Append() { throw EReadOnlyDataset(); }
void TDataset::Insert() { throw EReadOnlyDataset(); }
void TDataset::Edit() { throw EReadOnlyDataset(); }
void TDataset::Post() { throw EReadOnlyDataset(); }
void TDataset::Delete() { throw EReadOnlyDataset(); }

// Queries and tables ------------------------------------------------------------------------------

std::string TReadOnlyQuery::SQLText() const {
    std::string Text;
    for (std::size_t i = 0; i < SQL.size(); ++i) {
        if (i)
            Text += "\n";
        Text += SQL[i];
    }
    return Text;
}

std::string TReadOnlyTable::SelectSQL() const { return "select * from " + FConnector.GetSQLID(TableName); }

} // namespace ombrel
