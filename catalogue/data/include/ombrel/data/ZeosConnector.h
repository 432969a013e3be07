#pragma once
// The MySQL, Oracle and SQL Server connectors over the connection component: connections made
// from them hold one component (pooled for MySQL and Oracle, a new one for SQL Server), record
// sets run read-only queries and tables through the protocol's driver and read its rows, and
// transactions start, commit and roll back on the component. Open and Execute write the
// slow-query line; a failing Execute writes the "Sql Error:" line (ZSqlLog.h).
//
// Connectors are shared by all threads and only read; a connection, its record sets and
// transactions belong to one thread at a time, and record sets and transactions are freed
// before their connection, which hands its component back when it is freed.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/dbc/ZConnection.h>
#include <ombrel/dbc/ZSqlLog.h>
#include <ombrel/data/Dataset.h>
#include <ombrel/server/_SystemDatabase.h>

namespace ombrel {

class TZeosServiceConnector : public TRemoteDatabaseServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosServiceConnector, TRemoteDatabaseServiceConnector)
public:
    TZeosServiceConnector();
    // dcSupportsRecordset, dcSupportsSQL, dcSupportsTransaction, dcLimitParameters (39).
    TDatabaseCapabilities Capabilities() const override;
    // A connected component for this connector's server; raises EAbstractError here.
    virtual TZConnection* CreateZConnection() const;
    // Gives the component back and clears the reference; raises EAbstractError here.
    virtual void DestroyZConnection(TZConnection*& Connection) const;
};

// "mysql", pooled.
class TZeosMySQLServiceConnector : public TZeosServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosMySQLServiceConnector, TZeosServiceConnector)
public:
    // CONCAT(...): MySQL reads "||" as a logical OR.
    std::string SQLConcat(const std::vector<std::string>& Parts) const override;
    TZConnection* CreateZConnection() const override;
    void DestroyZConnection(TZConnection*& Connection) const override;
};

// "oracle", pooled.
class TZeosOracleServiceConnector : public TZeosServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosOracleServiceConnector, TZeosServiceConnector)
public:
    TZConnection* CreateZConnection() const override;
    void DestroyZConnection(TZConnection*& Connection) const override;
};

// "mssql", a new connection each time. Keeps dcSupportsCOM (167); there is no COM to start here.
class TZeosMSSQLServiceConnector : public TZeosServiceConnector {
    OMBREL_DECLARE_CLASS(TZeosMSSQLServiceConnector, TZeosServiceConnector)
public:
    // CONCAT(...): SQL Server has no "||".
    std::string SQLConcat(const std::vector<std::string>& Parts) const override;
    TDatabaseCapabilities Capabilities() const override;
    TZConnection* CreateZConnection() const override;
    void DestroyZConnection(TZConnection*& Connection) const override;
};

class TZeosServiceConnection : public TDatabaseServiceConnection {
public:
    explicit TZeosServiceConnection(TZeosServiceConnector& Connector);
    ~TZeosServiceConnection() override;
    std::string_view ClassName() const override { return "TZeosServiceConnection"; }

    bool GetProperty_Connected() const override;
    void SetProperty_Connected(bool Value) override;
    std::unique_ptr<TAnyDBRecordset> CreateDBRecordset(std::string_view SQL, std::string_view DatasourceName,
                                                       bool ForUpdate, TObject* Provider) override;
    std::unique_ptr<TAnyDBTransaction> CreateDBTransaction() override;
    std::string EscapeString(std::string_view Text) const override;

    TZConnection* Connection = nullptr; // the connector's; handed back when this goes
};

// One column of a record set's statement, as the driver describes it.
struct TZeosColumn {
    std::string Name;
    TFieldType DataType = ftString;
    int32_t Size = 0;
    TFieldClassKind Kind = TFieldClassKind::fkOther;
    int32_t Index = 0;
};

class TZeosRecordSet;

// A field: its column of the record set's current row. Reads of a null field give "", 0 or
// false; a value of another type converts or raises EConvertError/EVariantError; every write
// raises EReadOnlyDataset.
class TZeosDBField : public TNativeDBField {
    OMBREL_DECLARE_CLASS(TZeosDBField, TNativeDBField)
public:
    using TNativeDBField::TNativeDBField;

    const TZeosColumn& Column() const { return *static_cast<const TZeosColumn*>(Handle); }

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
    // True raises as every write; false does nothing.
    void SetProperty_IsNull(bool Value) override;

    // A blob field replaces Stream's bytes with the whole blob; other fields leave it alone.
    void SaveToStream(std::string& Stream) const override;
    // A blob field raises as every write; other fields do nothing.
    void LoadFromStream(std::string_view Stream) override;
    // The column's name as the driver gives it.
    std::string DisplayName() const override { return Column().Name; }
    bool IsNumeric() const override;
    bool IsDateTime() const override;
    // A floating-point field (currency fields included).
    bool IsCurrency() const override;
    bool IsCurrencyDataType() const override;
    bool IsBlob() const override { return Column().Kind == TFieldClassKind::fkBlob; }
    bool IsText() const override;
    bool IsYRQGUID() const override { return false; }
    bool IsTimeStamp() const override;
    bool IsTime() const override { return Column().DataType == ftTime; }
    bool IsDate() const override { return Column().DataType == ftDate; }

private:
    const TZeosRecordSet& RecordSet() const;
    // The current row's value; raises EDatabaseError when there is no current row.
    const Variant& Value() const;
};

// A parameter: one of the record set's statement parameters. A null parameter reads as "", 0
// or false; bytes bound through the parameter itself bind as a blob.
class TZeosDBParameter : public TNativeDBParameter {
    OMBREL_DECLARE_CLASS(TZeosDBParameter, TNativeDBParameter)
public:
    using TNativeDBParameter::TNativeDBParameter;

    TParam& Param() const { return *static_cast<TParam*>(Handle); }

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

// A read-only statement on the connection's component: a query of SQL with its ":name"
// parameters, or with an empty SQL the table named DatasourceName. Open runs it through the
// driver and reads the rows as they are moved to; RecNo counts from 1 (0 when there is no row),
// and moving to the last row reads every row. Read forward only (Unidirectional, set before
// Open) it keeps just its current row, read into the room of the row before (a driver that
// reads column by column converts each column when first asked for); after its last row it has
// no current row, and First past the first row, Last, Prev, moving back and counting raise
// EDatabaseError. The record set holds the driver's result by type.
class TZeosRecordSet : public TNativeDBRecordset {
public:
    TZeosRecordSet(TZeosServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                   std::string_view SQL, TObject* AProvider);
    ~TZeosRecordSet() override;

    // The query's SQL ended by CR LF; empty for a table.
    std::string GetProperty_SQL() const override;
    // A query takes the SQL and makes its parameters anew; a table does nothing.
    void SetProperty_SQL(std::string_view Value) override;
    bool GetProperty_Active() const override { return FActive; }
    void SetProperty_Unidirectional(bool Value) override { FUnidirectional = Value; }
    // Clears fields and parameters, forgets the row count, makes one field per column of an open
    // statement (its name without surrounding quote marks) and one parameter per query parameter.
    void Init() override;
    TAnyDBFieldClass FieldClass() const override;
    TAnyDBParameterClass ParameterClass() const override;
    // Every row counted once (a closed record set is opened and closed again); the current row stays.
    int32_t RecordCount() override;
    int32_t RecordNo() const override;
    void Prepare() override;
    // Runs the statement and stands on its first row; writes the slow-query line.
    void Open() override;
    void Close() override;
    // Runs the statement for no rows; writes the slow-query line, or the "Sql Error:" line and raises.
    void Execute() override;
    void First() override;
    void Last() override;
    void Next() override;
    void Prev() override;
    // Moves up to Count rows (back when negative); returns the rows moved.
    int32_t MoveBy(int32_t Count) override;
    bool EOF_() const override { return FEof; }
    bool BOF() const override { return FBof; }
    // Every write raises EReadOnlyDataset; Cancel has nothing to undo.
    void Append() override;
    void Delete() override;
    void Edit() override;
    void Insert() override;
    void Cancel() override {}
    void Post() override;
    // name " = " value CR LF for each parameter.
    std::string GetParamsValues() const;

    // Column Index of the current row, raising EDatabaseError when the record set is closed or has
    // no row, and past the row's columns with "Field 'name' has no value in the current row".
    const Variant& ColumnValue(int32_t Index) const;
    // Column Index of the current row as text ("" for null) into Into's room; raises as ColumnValue.
    void AssignText(int32_t Index, std::string& Into) const;
    // The current row's date or time (0 for null) read straight from a driver reading column by
    // column; false, Into untouched, when it cannot be read so (then read ColumnValue).
    bool AssignDateTime(int32_t Index, TDateTime& Into) const;

private:
    bool IsTable() const { return FTable; }
    // The statement's text: the query's SQL, or the table's select.
    std::string StatementText() const;
    // One parameter per ":name" of the SQL.
    void ParseParams();
    // One parameter object per statement parameter, appended.
    void InitParameters();
    // Runs the statement and reads its columns; nothing when open.
    void OpenStatement();
    void CloseStatement();
    // The driver's next row into Row, converting each value (a text into the room of the one
    // before); false after the last row.
    bool NextRow(std::vector<Variant>& Row);
    bool FetchOne();
    // Converts column I of the row read column by column, once per row.
    void ReadColumn(std::size_t I) const;
    // Column Index of a row read column by column is not converted yet: the driver reads it straight.
    bool Unread(int32_t Index) const {
        return FOnDemand && !FRows.empty() && Index >= 0 && static_cast<std::size_t>(Index) < FRead.size() &&
               !FRead[static_cast<std::size_t>(Index)];
    }
    void CheckActive() const;
    // Raises for a move a record set read forward only cannot make.
    void CheckBackward(bool MovesBack) const;
    void FetchAll();
    // The parameters as the log lines show them (null as empty).
    std::vector<TSqlLogParam> LogParams() const;
    void LogSlowQuery(std::int64_t Milliseconds) const;

    // A query of FSQL, or the table FTableName.
    bool FTable = false;
    std::string FSQL, FTableName;
    TParams FParams;
    bool FUnidirectional = false;
    int32_t FRecordCount = -1;

    bool FActive = false;
    std::unique_ptr<TDbcResult> FResult;
    std::vector<TZeosColumn> FColumns;
    // The rows read and kept; a row read column by column fills its columns as they are asked
    // for (FRead: read already).
    mutable std::vector<std::vector<Variant>> FRows;
    bool FOnDemand = false;
    mutable std::vector<uint8_t> FRead;
    // The driver's row, whose room the next row reuses.
    std::vector<TDbcValue> FDriverRow;
    mutable TDbcValue FDriverValue;
    bool FFetchedAll = false;
    int32_t FCurrent = 0;
    // Read forward only: the rows read before the one kept.
    int32_t FPassed = 0;
    bool FBof = true, FEof = true;
};

class TZeosTransaction : public TNativeDBTransaction {
public:
    explicit TZeosTransaction(TZeosServiceConnection* AConnection);
    void StartTransaction() override;
    void Commit() override;
    void RollBack() override;

private:
    // The connection's, which the transaction runs on.
    TZConnection& FConnection;
};

} // namespace ombrel
