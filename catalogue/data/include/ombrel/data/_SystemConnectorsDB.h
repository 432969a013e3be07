// The connector model's record set, field and parameter over the read-only dataset model: a
// field forwards to one dataset field, a parameter to one dataset parameter, and the record set
// owns its dataset (its handle). Connectors built on a dataset derive from these and supply the
// dataset (CreateHandle, through AdoptDataset), the SQL and the parameters.
// Ownership and threads as for every record set: one thread at a time, freed before the connection.
#pragma once

#include <memory>

#include <ombrel/data/Dataset.h>
#include <ombrel/server/_SystemDatabase.h>

namespace ombrel {

class TDatasetDBField : public TNativeDBField {
    OMBREL_DECLARE_CLASS(TDatasetDBField, TNativeDBField)
public:
    using TNativeDBField::TNativeDBField;

    TDatasetField& Field() const;

    Variant GetProperty_Value() const override;
    void SetProperty_Value(const Variant& Value) override;
    std::string GetProperty_AsString() const override;
    void SetProperty_AsString(std::string_view Value) override;
    void AssignText(std::string& Into) const override;
    bool AssignDateTime(TDateTime& Into) const override;
    std::u16string GetProperty_AsWideString() const override;
    void SetProperty_AsWideString(std::u16string_view Value) override;
    double GetProperty_AsFloat() const override;
    void SetProperty_AsFloat(double Value) override;
    double GetProperty_AsDouble() const override;
    void SetProperty_AsDouble(double Value) override;
    Currency GetProperty_AsCurrency() const override;
    void SetProperty_AsCurrency(Currency Value) override;
    long double GetProperty_AsExtended() const override;
    void SetProperty_AsExtended(long double Value) override;
    TDateTime GetProperty_AsDateTime() const override;
    void SetProperty_AsDateTime(TDateTime Value) override;
    TDateTime GetProperty_AsDate() const override;
    void SetProperty_AsDate(TDateTime Value) override;
    int32_t GetProperty_AsInteger() const override;
    void SetProperty_AsInteger(int32_t Value) override;
    int16_t GetProperty_AsSmallInt() const override;
    void SetProperty_AsSmallInt(int16_t Value) override;
    bool GetProperty_AsBoolean() const override;
    void SetProperty_AsBoolean(bool Value) override;
    bool GetProperty_IsNull() const override;
    // True makes the value null; false does nothing.
    void SetProperty_IsNull(bool Value) override;

    // A blob field replaces Stream's bytes with the whole blob; other fields leave it alone.
    void SaveToStream(std::string& Stream) const override;
    // A blob field's content becomes Stream's bytes; other fields do nothing.
    void LoadFromStream(std::string_view Stream) override;
    // The display label, else the field name.
    std::string DisplayName() const override;
    bool IsNumeric() const override;
    bool IsDateTime() const override;
    // A floating-point field (currency fields included).
    bool IsCurrency() const override;
    bool IsCurrencyDataType() const override;
    bool IsBlob() const override;
    bool IsText() const override;
    bool IsYRQGUID() const override { return false; }
    bool IsTimeStamp() const override;
    bool IsTime() const override;
    bool IsDate() const override;
};

class TDatasetDBParameter : public TNativeDBParameter {
    OMBREL_DECLARE_CLASS(TDatasetDBParameter, TNativeDBParameter)
public:
    using TNativeDBParameter::TNativeDBParameter;

    TParam& Param() const;

    Variant GetProperty_Value() const override;
    void SetProperty_Value(const Variant& Value) override;
    std::string GetProperty_AsString() const override;
    void SetProperty_AsString(std::string_view Value) override;
    std::u16string GetProperty_AsWideString() const override;
    void SetProperty_AsWideString(std::u16string_view Value) override;
    double GetProperty_AsFloat() const override;
    void SetProperty_AsFloat(double Value) override;
    double GetProperty_AsDouble() const override;
    void SetProperty_AsDouble(double Value) override;
    Currency GetProperty_AsCurrency() const override;
    void SetProperty_AsCurrency(Currency Value) override;
    long double GetProperty_AsExtended() const override;
    void SetProperty_AsExtended(long double Value) override;
    TDateTime GetProperty_AsDateTime() const override;
    void SetProperty_AsDateTime(TDateTime Value) override;
    TDateTime GetProperty_AsDate() const override;
    void SetProperty_AsDate(TDateTime Value) override;
    int32_t GetProperty_AsInteger() const override;
    void SetProperty_AsInteger(int32_t Value) override;
    int16_t GetProperty_AsSmallInt() const override;
    void SetProperty_AsSmallInt(int16_t Value) override;
    bool GetProperty_AsBoolean() const override;
    void SetProperty_AsBoolean(bool Value) override;
    bool GetProperty_IsNull() const override;
    // True makes the parameter null; false does nothing.
    void SetProperty_IsNull(bool Value) override;

    // Appends the bytes of AsString.
    void SaveToStream(std::string& Stream) const override;
    // Binds Stream's bytes as the string value.
    void LoadFromStream(std::string_view Stream) override;
    bool IsBlob() const override { return true; }
};

class TDatasetDBRecordSet : public TNativeDBRecordset {
public:
    TDatasetDBRecordSet(TDatabaseServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                        std::string_view SQL, TObject* AProvider);
    // Closes and frees the dataset.
    ~TDatasetDBRecordSet() override;

    TDataset& Dataset() const;

    bool GetProperty_Active() const override;
    void SetProperty_Unidirectional(bool Value) override;
    // Clears fields and parameters, forgets the row count, and makes one field per dataset
    // field (its name without surrounding quote marks). Subclasses add the parameters.
    void Init() override;
    TAnyDBFieldClass FieldClass() const override;
    TAnyDBParameterClass ParameterClass() const override;
    // Every row counted once (a closed dataset is opened and closed again); the current row stays.
    int32_t RecordCount() override;
    int32_t RecordNo() const override;
    void Open() override;
    void Close() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prev() override;
    int32_t MoveBy(int32_t Count) override;
    bool EOF_() const override;
    bool BOF() const override;
    void Append() override;
    void Delete() override;
    void Edit() override;
    void Insert() override;
    void Cancel() override;
    void Post() override;
    void DestroyHandle() override;

protected:
    // What a subclass's CreateHandle returns: the record set keeps Dataset and answers it as the
    // handle.
    void* AdoptDataset(std::unique_ptr<TDataset> Dataset);

    int32_t fRecordCount = -1;

private:
    // The dataset Handle points at, owned here.
    std::unique_ptr<TDataset> FDataset;
};

} // namespace ombrel
