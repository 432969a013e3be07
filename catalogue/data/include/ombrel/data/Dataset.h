// The read-only dataset model the dataset-backed record set stands on: field definitions from a
// driver's cursor, fetched rows kept in a buffer with a current row, parameters holding a
// Variant, a read-only query (SQL lines and parameters) and a read-only table. Every write
// raises "Cannot modify a read-only dataset".
//
// Ownership: a dataset owns its fields, parameters, cursor and row buffer; a field keeps a plain
// pointer to its dataset and dies with it. Threads: one thread at a time per dataset.
#pragma once

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Variant.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TDatabaseServiceConnector;

// The field types, with the ordinals drivers and stored layouts know.
enum TFieldType : uint8_t {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
    ftFixedWideChar,
    ftWideMemo
};

// The field object class a type makes.
enum class TFieldClassKind : uint8_t { fkOther, fkNumeric, fkFloat, fkCurrency, fkDateTime, fkBlob };
TFieldClassKind FieldClassKindOf(TFieldType DataType);

// One column as a cursor describes it.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftString;
    int32_t Size = 0;
    std::string DisplayLabel; // empty: the name
};

// What a driver implements: the column descriptions, the rows one by one, rows affected.
class TDatasetCursor {
public:
    virtual ~TDatasetCursor() = default;
    virtual std::vector<TFieldDef> FieldDefs() = 0;
    // The next row, one Variant per column (null for SQL NULL); false after the last row.
    // Row may hold the values of the row before (a dataset read forward only hands its one row
    // back): a cursor may reuse their room.
    virtual bool NextRow(std::vector<Variant>& Row) = 0;
    virtual int64_t RowsAffected() const = 0;

    // Reading on demand, for a dataset read forward only, by cursors that can (ReadsOnDemand):
    // Advance moves to the next row without converting it (false after the last row); ReadValue
    // gives column I of that row as NextRow would, reusing Into's room; AssignText puts a text
    // column of that row into Into ("" for a NULL of any type) and AssignDateTime a date or time
    // column (0 for NULL); both answer false, Into untouched, for a column of another type. Others
    // raise EDatabaseError.
    virtual bool ReadsOnDemand() const { return false; }
    virtual bool Advance();
    virtual void ReadValue(std::size_t I, Variant& Into);
    virtual bool AssignText(std::size_t I, std::string& Into);
    virtual bool AssignDateTime(std::size_t I, TDateTime& Into);
};

// Any write to a read-only dataset.
class EReadOnlyDataset : public Exception {
public:
    EReadOnlyDataset() : Exception("Cannot modify a read-only dataset") {}
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

// Errors of the dataset itself (closed, unknown field, unknown parameter).
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EDatabaseError"; }
};

class TDataset;

// One field object: its definition and the current row's value. Reads of a null field give
// "", 0 or false; a value of another type converts or raises EConvertError/EVariantError.
class TDatasetField {
public:
    TDatasetField(TDataset& Owner, TFieldDef Def, int32_t Index);

    const std::string& FieldName() const { return FDef.Name; }
    const std::string& DisplayLabel() const { return FDef.DisplayLabel; }
    std::string DisplayName() const { return FDef.DisplayLabel.empty() ? FDef.Name : FDef.DisplayLabel; }
    TFieldType DataType() const { return FDef.DataType; }
    int32_t Size() const { return FDef.Size; }
    int32_t Index() const { return FIndex; }
    TFieldClassKind ClassKind() const { return FKind; }
    // Numeric covers float and currency fields; float covers currency fields.
    bool IsNumericField() const;
    bool IsFloatField() const { return FKind == TFieldClassKind::fkFloat || FKind == TFieldClassKind::fkCurrency; }
    bool IsCurrencyField() const { return FKind == TFieldClassKind::fkCurrency; }
    bool IsDateTimeField() const { return FKind == TFieldClassKind::fkDateTime; }
    bool IsBlob() const { return FKind == TFieldClassKind::fkBlob; }

    // The current row's value; raises EDatabaseError when there is no current row.
    const Variant& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    std::string AsString() const;
    // The text of the current row's value into Into's room ("" for null).
    void AssignText(std::string& Into) const;
    // The current row's date or time (0 for null) read straight from a cursor reading on demand;
    // false, Into untouched, when it cannot be read so (then read Value).
    bool AssignDateTime(TDateTime& Into) const;
    std::u16string AsWideString() const;
    int32_t AsInteger() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    // Every write raises EReadOnlyDataset.
    void SetValue(const Variant& Value);

private:
    TDataset& FOwner;
    TFieldDef FDef;
    int32_t FIndex;
    TFieldClassKind FKind;
};

// A parameter: a Variant and a null state; bytes bind as a blob.
class TParam {
public:
    explicit TParam(std::string AName) : Name(std::move(AName)) {}

    const Variant& Value() const { return FValue; }
    void SetValue(const Variant& Value);
    bool IsNull() const { return FNull; }
    // Null and no value.
    void Clear();
    void SetBlob(std::string Bytes);
    bool IsBlob() const { return FBlob; }

    std::string Name;

private:
    Variant FValue;
    bool FNull = true;
    bool FBlob = false;
};

// Parameters by name without regard to ASCII case; the first of a name wins.
class TParams {
public:
    int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
    // Raises EDatabaseError outside 0 .. Count - 1.
    TParam& Items(int32_t Index);
    const TParam& Items(int32_t Index) const;
    TParam* FindParam(std::string_view Name);
    // Raises EDatabaseError "Parameter 'name' not found".
    TParam& ParamByName(std::string_view Name);
    TParam& Add(std::string Name);
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TParam>> FItems;
};

// Opens the driver's cursor for a dataset.
using TCursorOpener = std::function<std::unique_ptr<TDatasetCursor>(TDataset& Dataset)>;

// A read-only dataset over a cursor: rows are fetched on demand and buffered; RecNo counts from
// 1 (0 when there is no row). Moving to the last row fetches every row. A dataset read forward
// only keeps just its current row, and the cursor reads the next row into its room (a cursor
// that reads on demand converts each column of it when first asked for); after its last row it
// has no current row, and First past the first row, Last, Prior, moving back and FetchAll raise
// EDatabaseError.
class TDataset {
public:
    TDataset() = default;
    TDataset(const TDataset&) = delete;
    TDataset& operator=(const TDataset&) = delete;
    virtual ~TDataset() = default;

    TCursorOpener CursorOpener;
    // Read forward only (see above); set before Open.
    bool Unidirectional = false;

    bool Active() const { return FActive; }
    void SetActive(bool Value);
    // Opens the cursor, makes the fields and stands on the first row.
    void Open();
    void Close();
    // The column descriptions (from a cursor opened for them when the dataset is closed).
    void InitFieldDefs();
    const std::vector<TFieldDef>& FieldDefs() const { return FFieldDefs; }

    int32_t FieldCount() const { return static_cast<int32_t>(FFields.size()); }
    // Raises EDatabaseError outside 0 .. FieldCount - 1.
    TDatasetField& Fields(int32_t Index) const;
    TDatasetField* FindField(std::string_view Name) const;
    // Raises EDatabaseError "Field 'name' not found".
    TDatasetField& FieldByName(std::string_view Name) const;

    void First();
    void Last();
    void Next();
    void Prior();
    // Moves up to Count rows (back when negative); returns the rows moved.
    int32_t MoveBy(int32_t Count);
    bool Bof() const { return FBof; }
    bool Eof() const { return FEof; }
    int32_t RecNo() const { return FRows.empty() ? 0 : FPassed + FCurrent + 1; }
    // The rows fetched so far.
    int32_t RecordCount() const { return FPassed + static_cast<int32_t>(FRows.size()); }
    // Fetches every remaining row; the current row stays.
    void FetchAll();
    int64_t RowsAffected() const { return FCursor ? FCursor->RowsAffected() : 0; }

    // Every write raises EReadOnlyDataset; Cancel has nothing to undo.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Delete();
    void Cancel() {}

    // The current row; raises EDatabaseError when the dataset is closed or has no row.
    const std::vector<Variant>& CurrentRow() const;
    // Column Index of the current row, raising as CurrentRow and, past the row's columns, with
    // "Field 'name' has no value in the current row".
    const Variant& ColumnValue(int32_t Index) const;
    // Column Index of the current row as text ("" for null) into Into's room; raises as ColumnValue.
    void AssignText(int32_t Index, std::string& Into) const;
    // As TDatasetField::AssignDateTime.
    bool AssignDateTime(int32_t Index, TDateTime& Into) const;

private:
    bool FetchOne();
    // Converts column I of the row read on demand, once per row.
    void ReadColumn(std::size_t I) const;
    // Column Index of a row read on demand is not converted yet: the cursor reads it straight.
    bool Unread(int32_t Index) const {
        return FOnDemand && !FRows.empty() && Index >= 0 && static_cast<std::size_t>(Index) < FRead.size() &&
               !FRead[static_cast<std::size_t>(Index)];
    }
    void CheckActive() const;
    // Raises for a move a dataset read forward only cannot make.
    void CheckBackward(bool MovesBack) const;

    bool FActive = false;
    std::unique_ptr<TDatasetCursor> FCursor;
    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::unique_ptr<TDatasetField>> FFields;
    // A row read on demand fills its columns as they are asked for (FRead: read already).
    mutable std::vector<std::vector<Variant>> FRows;
    bool FOnDemand = false;
    mutable std::vector<uint8_t> FRead;
    bool FFetchedAll = false;
    int32_t FCurrent = 0;
    // Read forward only: the rows read before the one kept.
    int32_t FPassed = 0;
    bool FBof = true, FEof = true;
};

// A read-only query: SQL lines and the parameters found in them.
class TReadOnlyQuery : public TDataset {
public:
    std::vector<std::string> SQL;
    TParams Params;

    // The lines joined by line breaks.
    std::string SQLText() const;
};

// A read-only table: "select * from " and the table name quoted by the connector's GetSQLID.
class TReadOnlyTable : public TDataset {
public:
    explicit TReadOnlyTable(const TDatabaseServiceConnector& Connector) : FConnector(Connector) {}

    std::string TableName;
    std::string SelectSQL() const;

private:
    const TDatabaseServiceConnector& FConnector;
};

} // namespace ombrel
