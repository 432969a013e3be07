/*
 * Adapts a dataset, its fields and its parameters to the generic database interface. The field and
 * parameter wrappers hold no values of their own: each call casts Handle back to the underlying
 * object and forwards to it, with conversions where the types differ. The record set owns its
 * dataset, which has to be adopted before other calls reach it. Opening opens the dataset and then
 * builds one wrapper per field; closing undoes this in the opposite order.
 */
#include <ombrel/data/_SystemConnectorsDB.h>

#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/TextHelpers.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TDatasetDBField)
OMBREL_DEFINE_CLASS(TDatasetDBParameter)

// Fields ------------------------------------------------------------------------------------------

TDatasetField& TDatasetDBField::Field() const { return *static_cast<TDatasetField*>(Handle); }

Variant TDatasetDBField::GetProperty_Value() const { return Field().Value(); }
void TDatasetDBField::SetProperty_Value(const Variant& Value) { Field().SetValue(Value); }
std::string TDatasetDBField::GetProperty_AsString() const { return Field().AsString(); }
void TDatasetDBField::AssignText(std::string& Into) const { Field().AssignText(Into); }
bool TDatasetDBField::AssignDateTime(TDateTime& Into) const { return Field().AssignDateTime(Into); }
// The view is copied into an owned string, as a view neither ends in a terminator nor keeps its
// characters alive.
void TDatasetDBField::SetProperty_AsString(std::string_view Value) { Field().SetValue(std::string(Value)); }
std::u16string TDatasetDBField::GetProperty_AsWideString() const { return Field().AsWideString(); }
void TDatasetDBField::SetProperty_AsWideString(std::u16string_view Value) { Field().SetValue(std::u16string(Value)); }
double TDatasetDBField::GetProperty_AsFloat() const { return Field().AsFloat(); }
void TDatasetDBField::SetProperty_AsFloat(double Value) { Field().SetValue(Value); }
double TDatasetDBField::GetProperty_AsDouble() const { return Field().AsFloat(); }
void TDatasetDBField::SetProperty_AsDouble(double Value) { Field().SetValue(Value); }
Currency TDatasetDBField::GetProperty_AsCurrency() const { return Field().AsCurrency(); }
void TDatasetDBField::SetProperty_AsCurrency(Currency Value) { Field().SetValue(Value); }
long double TDatasetDBField::GetProperty_AsExtended() const { return Field().AsFloat(); }
// Narrowed to double, so digits beyond double precision are dropped; the getter reads through
// AsFloat as well.
void TDatasetDBField::SetProperty_AsExtended(long double Value) { Field().SetValue(static_cast<double>(Value)); }
TDateTime TDatasetDBField::GetProperty_AsDateTime() const { return Field().AsDateTime(); }
void TDatasetDBField::SetProperty_AsDateTime(TDateTime Value) { Field().SetValue(Variant::FromDate(Value)); }
// Returns the same value as GetProperty_AsDateTime; a time of day is not cut off here.
TDateTime TDatasetDBField::GetProperty_AsDate() const { return Field().AsDateTime(); }
void TDatasetDBField::SetProperty_AsDate(TDateTime Value) { Field().SetValue(Variant::FromDate(Value)); }
int32_t TDatasetDBField::GetProperty_AsInteger() const { return Field().AsInteger(); }
void TDatasetDBField::SetProperty_AsInteger(int32_t Value) { Field().SetValue(Value); }
int16_t TDatasetDBField::GetProperty_AsSmallInt() const {
    // This getter goes through the raw Value, so null is tested first and reads as 0.
    return Field().IsNull() ? int16_t{0} : Field().Value().AsSmallInt();
}
// Widened to int32_t before it is stored, unlike the parameter's setter, which keeps the small
// integer kind.
void TDatasetDBField::SetProperty_AsSmallInt(int16_t Value) { Field().SetValue(int32_t{Value}); }
bool TDatasetDBField::GetProperty_AsBoolean() const { return Field().AsBoolean(); }
void TDatasetDBField::SetProperty_AsBoolean(bool Value) { Field().SetValue(Value); }
bool TDatasetDBField::GetProperty_IsNull() const { return Field().IsNull(); }

// Works one way only: true stores null, while false leaves the present value alone, as there is no
// other value to put in its place.
void TDatasetDBField::SetProperty_IsNull(bool Value) {
    if (Value)
        Field().SetValue(Variant::Null());
}

// For a blob field the whole of Stream is replaced. For other fields Stream is left untouched, so
// the caller still sees whatever it held before.
void TDatasetDBField::SaveToStream(std::string& Stream) const {
    if (Field().IsBlob())
        Stream = Field().AsString();
}

// Ignored for a field that is not a blob, which keeps its value without an error.
void TDatasetDBField::LoadFromStream(std::string_view Stream) {
    if (Field().IsBlob())
        Field().SetValue(std::string(Stream));
}

std::string TDatasetDBField::DisplayName() const { return Field().DisplayName(); }
bool TDatasetDBField::IsNumeric() const { return Field().IsNumericField(); }
bool TDatasetDBField::IsDateTime() const { return Field().IsDateTimeField(); }
// Answers whether the field is a floating-point one; IsCurrencyDataType is the test for the
// currency type itself.
bool TDatasetDBField::IsCurrency() const { return Field().IsFloatField(); }
bool TDatasetDBField::IsCurrencyDataType() const { return Field().IsCurrencyField(); }
bool TDatasetDBField::IsBlob() const { return Field().IsBlob(); }

// Memo types count as text alongside the fixed and variable strings. A data type not listed here
// is reported as not text, so a new text type has to be added to the cases.
bool TDatasetDBField::IsText() const {
    switch (Field().DataType()) {
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
        return true;
    default:
        return false;
    }
}

// Covers the types that carry both a date and a time; plain dates and plain times have their own
// tests below.
bool TDatasetDBField::IsTimeStamp() const {
    return Field().DataType() == ftDateTime || Field().DataType() == ftTimeStamp;
}
bool TDatasetDBField::IsTime() const { return Field().DataType() == ftTime; }
bool TDatasetDBField::IsDate() const { return Field().DataType() == ftDate; }

// Parameters --------------------------------------------------------------------------------------

TParam& TDatasetDBParameter::Param() const { return *static_cast<TParam*>(Handle); }

namespace {

// A null parameter reads as "", 0 or false.
const Variant& ValueOrEmpty(const TParam& Param) {
    // Static because the function returns a reference: a local variable would be gone before the
    // caller could convert it.
    static const Variant Empty;
    return Param.IsNull() ? Empty : Param.Value();
}

} // namespace

// Null is handed back as an explicit Variant::Null(), not as the empty variant that the typed
// getters use, so the caller can still tell null from "" or 0.
Variant TDatasetDBParameter::GetProperty_Value() const { return Param().IsNull() ? Variant::Null() : Param().Value(); }
void TDatasetDBParameter::SetProperty_Value(const Variant& Value) { Param().SetValue(Value); }
std::string TDatasetDBParameter::GetProperty_AsString() const { return ValueOrEmpty(Param()).AsString(); }
void TDatasetDBParameter::SetProperty_AsString(std::string_view Value) { Param().SetValue(std::string(Value)); }
std::u16string TDatasetDBParameter::GetProperty_AsWideString() const { return ValueOrEmpty(Param()).AsWideString(); }
void TDatasetDBParameter::SetProperty_AsWideString(std::u16string_view Value) {
    Param().SetValue(std::u16string(Value));
}
double TDatasetDBParameter::GetProperty_AsFloat() const { return ValueOrEmpty(Param()).AsDouble(); }
void TDatasetDBParameter::SetProperty_AsFloat(double Value) { Param().SetValue(Value); }
double TDatasetDBParameter::GetProperty_AsDouble() const { return GetProperty_AsFloat(); }
void TDatasetDBParameter::SetProperty_AsDouble(double Value) { Param().SetValue(Value); }
Currency TDatasetDBParameter::GetProperty_AsCurrency() const { return ValueOrEmpty(Param()).AsCurrency(); }
void TDatasetDBParameter::SetProperty_AsCurrency(Currency Value) { Param().SetValue(Value); }
long double TDatasetDBParameter::GetProperty_AsExtended() const { return GetProperty_AsFloat(); }
void TDatasetDBParameter::SetProperty_AsExtended(long double Value) { Param().SetValue(static_cast<double>(Value)); }
TDateTime TDatasetDBParameter::GetProperty_AsDateTime() const { return ValueOrEmpty(Param()).AsDateTime(); }
void TDatasetDBParameter::SetProperty_AsDateTime(TDateTime Value) { Param().SetValue(Variant::FromDate(Value)); }
TDateTime TDatasetDBParameter::GetProperty_AsDate() const { return GetProperty_AsDateTime(); }
void TDatasetDBParameter::SetProperty_AsDate(TDateTime Value) { Param().SetValue(Variant::FromDate(Value)); }
int32_t TDatasetDBParameter::GetProperty_AsInteger() const { return ValueOrEmpty(Param()).AsInteger(); }
void TDatasetDBParameter::SetProperty_AsInteger(int32_t Value) { Param().SetValue(Value); }
int16_t TDatasetDBParameter::GetProperty_AsSmallInt() const { return ValueOrEmpty(Param()).AsSmallInt(); }
void TDatasetDBParameter::SetProperty_AsSmallInt(int16_t Value) {
    // The kind is given explicitly so that the parameter carries vkSmallInt and not a wider
    // integer.
    Param().SetValue(Variant::FromInteger(TVariantKind::vkSmallInt, Value));
}
bool TDatasetDBParameter::GetProperty_AsBoolean() const { return ValueOrEmpty(Param()).AsBoolean(); }
void TDatasetDBParameter::SetProperty_AsBoolean(bool Value) { Param().SetValue(Value); }
bool TDatasetDBParameter::GetProperty_IsNull() const { return Param().IsNull(); }

// As with fields, only true has an effect; a parameter is made null by Clear and regains a value
// through one of the setters.
void TDatasetDBParameter::SetProperty_IsNull(bool Value) {
    if (Value)
        Param().Clear();
}

// Appends to Stream, where the field's version replaces it. A null parameter adds nothing, since
// it reads as "".
void TDatasetDBParameter::SaveToStream(std::string& Stream) const { Stream += GetProperty_AsString(); }

void TDatasetDBParameter::LoadFromStream(std::string_view Stream) { SetProperty_AsString(Stream); }

// Record sets -------------------------------------------------------------------------------------

TDatasetDBRecordSet::TDatasetDBRecordSet(TDatabaseServiceConnection* AConnection, bool ForUpdate,
                                         std::string_view ADatasourceName, std::string_view SQL, TObject* AProvider)
    : TNativeDBRecordset(AConnection, ForUpdate, ADatasourceName, SQL, AProvider) {}

// The handle is released in this destructor because FDataset is destroyed right after it, and from
// the base destructor a virtual call would no longer reach this class's overrides. A null Handle
// means there is nothing left to release.
TDatasetDBRecordSet::~TDatasetDBRecordSet() {
    if (Handle)
        ReleaseHandle();
}

// Dereferences without a check: valid only between AdoptDataset and DestroyHandle.
TDataset& TDatasetDBRecordSet::Dataset() const { return *FDataset; }

// Takes ownership and returns a borrowed pointer that is good for as long as FDataset holds the
// dataset. Adopting another one destroys the first, and with it the fields that wrappers point to.
void* TDatasetDBRecordSet::AdoptDataset(std::unique_ptr<TDataset> Dataset) {
    FDataset = std::move(Dataset);
    return FDataset.get();
}

bool TDatasetDBRecordSet::GetProperty_Active() const { return Dataset().Active(); }

// Works on an open or a closed dataset. When it is closed, the field definitions are set up
// without opening it, so that the loop below has fields to wrap.
void TDatasetDBRecordSet::Init() {
    TNativeDBRecordset::Init();
    // -1 means not counted yet; resetting it makes RecordCount count again after a reopening.
    fRecordCount = -1;
    if (!Dataset().Active())
        Dataset().InitFieldDefs();
    for (int32_t i = 0; i < Dataset().FieldCount(); ++i) {
        TDatasetField& Field = Dataset().Fields(i);
        // The wrapper gets the address of the dataset's own field, so it must not be used once
        // that field is gone. Quote marks are removed so that fields are known by their bare
        // names.
        CreateField(RemoveQuoteMark(Field.FieldName()), &Field);
    }
}

TAnyDBFieldClass TDatasetDBRecordSet::FieldClass() const { return FieldClassOf<TDatasetDBField>("TDatasetDBField"); }

TAnyDBParameterClass TDatasetDBRecordSet::ParameterClass() const {
    return ParameterClassOf<TDatasetDBParameter>("TDatasetDBParameter");
}

// Counting needs all rows fetched, so the result is kept until Init resets it. A closed dataset is
// opened just for the count and closed again afterwards. That uses the dataset's own Open, not
// this class's, so the field wrappers are not rebuilt.
int32_t TDatasetDBRecordSet::RecordCount() {
    if (fRecordCount != -1)
        return fRecordCount;
    TDataset& Data = Dataset();
    bool WasOpen = Data.Active();
    if (!WasOpen)
        Data.Open();
    try {
        Data.FetchAll();
        fRecordCount = Data.RecordCount();
    } catch (...) {
        // A failed fetch must not leave open a dataset that was closed before the call. The count
        // is still -1 at this point unless it was obtained, so a later call tries again.
        if (!WasOpen)
            Data.Close();
        throw;
    }
    if (!WasOpen)
        Data.Close();
    return fRecordCount;
}

int32_t TDatasetDBRecordSet::RecordNo() const { return Dataset().RecNo(); }

void TDatasetDBRecordSet::SetProperty_Unidirectional(bool Value) { Dataset().Unidirectional = Value; }

// The dataset is opened first, so that Init finds it active and wraps the fields of the open
// result instead of setting up definitions for a closed one.
void TDatasetDBRecordSet::Open() {
    Dataset().Open();
    Init();
}

void TDatasetDBRecordSet::Close() {
    // Runs before the dataset is closed, mirroring Open, where Init comes after the opening.
    Done();
    Dataset().Close();
}

void TDatasetDBRecordSet::First() { Dataset().First(); }
void TDatasetDBRecordSet::Last() { Dataset().Last(); }
void TDatasetDBRecordSet::Next() { Dataset().Next(); }
void TDatasetDBRecordSet::Prev() { Dataset().Prior(); }
int32_t TDatasetDBRecordSet::MoveBy(int32_t Count) { return Dataset().MoveBy(Count); }
// The trailing underscore avoids the EOF macro of the C standard library.
bool TDatasetDBRecordSet::EOF_() const { return Dataset().Eof(); }
bool TDatasetDBRecordSet::BOF() const { return Dataset().Bof(); }
void TDatasetDBRecordSet::Append() { Dataset().Append(); }
void TDatasetDBRecordSet::Delete() { Dataset().Delete(); }
void TDatasetDBRecordSet::Edit() { Dataset().Edit(); }
void TDatasetDBRecordSet::Insert() { Dataset().Insert(); }
void TDatasetDBRecordSet::Cancel() { Dataset().Cancel(); }
void TDatasetDBRecordSet::Post() { Dataset().Post(); }

void TDatasetDBRecordSet::DestroyHandle() {
    // Cleared before the dataset is destroyed, so Handle does not point at a freed object while
    // the destructor runs.
    Handle = nullptr;
    FDataset.reset();
}

} // namespace ombrel
