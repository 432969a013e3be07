/*
 * Runs catalogue queries over the database drivers and presents the results as record sets. A
 * connector makes the driver connection, the service connection holds it and gives it back on
 * destruction, and record sets and transactions work through it. A record set parses its SQL for
 * parameters, binds them in RunStatement and reads rows into its own buffer, either all kept or
 * just the current one. Fields read that buffer through ColumnValue and refuse writes, while
 * parameter objects write through to the record set's TParam list. Opening must come before any
 * row is read.
 */
#include <ombrel/data/ZeosConnector.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/dbc/SQLParameters.h>
#include <ombrel/runtime/TextHelpers.h>
#include <ombrel/dbc/ZDbcPooled.h>
#include <ombrel/dbc/ZSqlLog.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TZeosServiceConnector)
OMBREL_DEFINE_CLASS(TZeosMySQLServiceConnector)
OMBREL_DEFINE_CLASS(TZeosOracleServiceConnector)
OMBREL_DEFINE_CLASS(TZeosMSSQLServiceConnector)
OMBREL_DEFINE_CLASS(TZeosDBField)
OMBREL_DEFINE_CLASS(TZeosDBParameter)

namespace {

// The result also decides the field's kind through FieldClassKindOf: an Integer becomes ftLargeint
// and so fkNumeric. String leaves the switch by break and shares the final return, so the function
// has a result for a value outside the listed ones too.
TFieldType FieldTypeOf(TDbcType Type) {
    switch (Type) {
    case TDbcType::Boolean:
        return ftBoolean;
    case TDbcType::Integer:
        return ftLargeint;
    case TDbcType::Float:
        return ftFloat;
    case TDbcType::Currency:
        return ftCurrency;
    case TDbcType::Date:
        return ftDate;
    case TDbcType::Time:
        return ftTime;
    case TDbcType::DateTime:
        return ftDateTime;
    case TDbcType::Memo:
        return ftMemo;
    case TDbcType::Blob:
        return ftBlob;
    case TDbcType::String:
        break;
    }
    return ftString;
}

// A value VariantOf gives as a string Variant.
bool IsText(const TDbcValue& V) {
    return !V.IsNull && (V.Type == TDbcType::String || V.Type == TDbcType::Memo || V.Type == TDbcType::Blob);
}

// The bytes of a text value are moved out of V, not copied.
Variant VariantOf(TDbcValue& V) {
    if (V.IsNull)
        return Variant::Null();
    switch (V.Type) {
    case TDbcType::Boolean:
        return Variant(V.Integer != 0);
    case TDbcType::Integer:
        return Variant(V.Integer);
    case TDbcType::Float:
        return Variant(V.Float);
    case TDbcType::Currency:
        // V.Integer already holds the scaled amount, so it is wrapped without arithmetic.
        // DbcValueOf passes Scaled back the same way, which keeps currency free of floating-point
        // rounding.
        return Variant(Currency{V.Integer});
    case TDbcType::Date:
    case TDbcType::Time:
    case TDbcType::DateTime:
        return Variant::FromDate(V.Float);
    default:
        return Variant(std::move(V.Bytes));
    }
}

// Null is tested first and still carries a type, Blob or String. The blob test must precede the
// switch because a blob's bytes sit in a string Variant and would otherwise be bound as text.
// Kinds not listed go out as integers: a vkSmallInt of 7 reaches the default and is bound as
// integer 7.
TDbcValue DbcValueOf(const TParam& P) {
    const Variant& V = P.Value();
    if (P.IsNull() || V.IsNull() || V.IsEmpty())
        return TDbcValue::Null(P.IsBlob() ? TDbcType::Blob : TDbcType::String);
    if (P.IsBlob())
        return TDbcValue::FromBlob(V.AsString());
    switch (V.Kind()) {
    case TVariantKind::vkBoolean:
        return TDbcValue::FromBoolean(V.AsBoolean());
    case TVariantKind::vkSingle:
    case TVariantKind::vkDouble:
        return TDbcValue::FromFloat(V.AsDouble());
    case TVariantKind::vkCurrency:
        return TDbcValue::FromCurrency(V.AsCurrency().Scaled);
    case TVariantKind::vkDate:
        return TDbcValue::FromDateTime(V.AsDateTime());
    case TVariantKind::vkString:
    case TVariantKind::vkOleStr:
        return TDbcValue::FromText(V.AsString());
    default:
        return TDbcValue::FromInteger(V.AsInt64());
    }
}

// Value into Into, which holds the value before: a text swaps its bytes with the driver's value,
// which the driver overwrites with the next value instead of allocating.
void Reuse(TDbcValue& Value, Variant& Into) {
    std::string* Held = Into.HeldString();
    // A NULL fails IsText, so it takes the other branch and replaces the held string by a null
    // Variant. Swapping there would leave the column looking like text.
    if (Held && IsText(Value))
        std::swap(*Held, Value.Bytes);
    else
        Into = VariantOf(Value);
}

// A null value reads as "", 0 or false.
const Variant& ValueOrEmpty(const TParam& Param) {
    // Static because a reference to it is returned and must outlive the call.
    static const Variant Empty;
    return Param.IsNull() ? Empty : Param.Value();
}

// The two unnamed numbers are unused here; they are present so that both functions fit
// TPlaceholderText like QuestionMarkPlaceholder.
std::string AtName(std::string_view Name, int32_t, int32_t) { return "@" + std::string(Name); }
std::string ColonName(std::string_view Name, int32_t, int32_t) { return ":" + std::string(Name); }

// Runs SQL with the query's parameters through the component's driver.
std::unique_ptr<TDbcResult> RunStatement(TZConnection& Connection, std::string_view SQL, TParams& Params) {
    TDbcPlaceholderStyle Style = Connection.PlaceholderStyle();
    TSQLDialect Dialect = Connection.Protocol() == "mysql"   ? TSQLDialect::sdMySQL
                          : Connection.Protocol() == "mssql" ? TSQLDialect::sdSQLServer
                                                             : TSQLDialect::sdStandard;
    TPlaceholderText Placeholder = Style == TDbcPlaceholderStyle::AtName      ? AtName
                                   : Style == TDbcPlaceholderStyle::ColonName ? ColonName
                                                                              : QuestionMarkPlaceholder;
    TSQLParameterScan Scan = ParseSQLParameters(SQL, Dialect, Placeholder);
    std::vector<TDbcParam> Bound;
    auto Value = [&](const std::string& Name) {
        // A name found in the SQL but not in Params is bound as a null text instead of raising.
        TParam* P = Params.FindParam(Name);
        return TDbcParam{Name, P ? DbcValueOf(*P) : TDbcValue::Null(TDbcType::String)};
    };
    // Question marks are matched by position, so a value is bound for each occurrence; named
    // styles need one per name. With Names X, Y and Placeholders 0, 1, 0, the first form binds X,
    // Y, X and the second binds X, Y.
    if (Style == TDbcPlaceholderStyle::QuestionMark)
        for (int32_t Index : Scan.Placeholders)
            Bound.push_back(Value(Scan.Names[static_cast<size_t>(Index)]));
    else
        for (const std::string& Name : Scan.Names)
            Bound.push_back(Value(Name));
    return Connection.DbcConnection().Execute(Scan.SQL, Bound);
}

} // namespace

TZeosServiceConnector::TZeosServiceConnector() {
    ConnectionClass = ConnectionClassOf<TZeosServiceConnection, TZeosServiceConnector>("TZeosServiceConnection");
}

TDatabaseCapabilities TZeosServiceConnector::Capabilities() const { return 39; }

// A concrete connector must override this together with DestroyZConnection, as the two must agree
// on ownership: pooled connections go back to the pool, and others are deleted.
TZConnection* TZeosServiceConnector::CreateZConnection() const { AbstractError(); }

void TZeosServiceConnector::DestroyZConnection(TZConnection*&) const { AbstractError(); }

namespace {

// CONCAT over the parts; a single part stands alone, as CONCAT needs two arguments on some servers.
std::string ConcatFunction(const std::vector<std::string>& Parts) {
    // No parts give an empty string, and the parts "a", "b", "c" give "CONCAT(a, b, c)". Parts are
    // inserted as they are, so the caller supplies them as finished SQL expressions.
    if (Parts.size() < 2)
        return Parts.empty() ? std::string() : Parts[0];
    std::string Result = "CONCAT(";
    for (std::size_t i = 0; i < Parts.size(); ++i)
        Result += (i ? ", " : "") + Parts[i];
    return Result + ")";
}

} // namespace

std::string TZeosMySQLServiceConnector::SQLConcat(const std::vector<std::string>& Parts) const {
    return ConcatFunction(Parts);
}

std::string TZeosMSSQLServiceConnector::SQLConcat(const std::vector<std::string>& Parts) const {
    return ConcatFunction(Parts);
}

TZConnection* TZeosMySQLServiceConnector::CreateZConnection() const {
    return CreateZeosPooledConnection("mysql", DBLocation, DBUserID, DBName, DBPassword);
}

void TZeosMySQLServiceConnector::DestroyZConnection(TZConnection*& Connection) const {
    ConnectionPool().ReturnToPool(Connection);
    // The argument is the caller's own pointer, taken by reference. Clearing it keeps the caller
    // from using a connection that the pool may hand to someone else.
    Connection = nullptr;
}

TZConnection* TZeosOracleServiceConnector::CreateZConnection() const {
    return CreateZeosPooledConnection("oracle", DBLocation, DBUserID, DBName, DBPassword);
}

void TZeosOracleServiceConnector::DestroyZConnection(TZConnection*& Connection) const {
    ConnectionPool().ReturnToPool(Connection);
    Connection = nullptr;
}

TDatabaseCapabilities TZeosMSSQLServiceConnector::Capabilities() const { return 167; }

TZConnection* TZeosMSSQLServiceConnector::CreateZConnection() const {
    // release() hands ownership to the caller as a raw pointer. This connection does not come from
    // the pool, so DestroyZConnection ends it with delete.
    return CreateZeosConnection("mssql", DBLocation, DBUserID, DBName, DBPassword).release();
}

void TZeosMSSQLServiceConnector::DestroyZConnection(TZConnection*& Connection) const {
    delete Connection;
    Connection = nullptr;
}

TZeosServiceConnection::TZeosServiceConnection(TZeosServiceConnector& Connector)
    : TDatabaseServiceConnection(Connector), Connection(Connector.CreateZConnection()) {}

TZeosServiceConnection::~TZeosServiceConnection() {
    // The cast holds because the constructor accepts only a TZeosServiceConnector. The connector
    // must still be alive here, since it alone knows how its connection is to be given up.
    if (Connection)
        static_cast<TZeosServiceConnector&>(GetProperty_ServiceConnector()).DestroyZConnection(Connection);
}

bool TZeosServiceConnection::GetProperty_Connected() const { return Connection && Connection->Connected(); }

void TZeosServiceConnection::SetProperty_Connected(bool Value) {
    // Only a change of state reaches the driver, so asking for the current state again neither
    // reconnects nor raises.
    if (Value == GetProperty_Connected())
        return;
    if (Value)
        Connection->Connect();
    else
        Connection->Disconnect();
}

std::unique_ptr<TAnyDBRecordset> TZeosServiceConnection::CreateDBRecordset(std::string_view SQL,
                                                                           std::string_view DatasourceName,
                                                                           bool ForUpdate, TObject* Provider) {
    // If ValidateSQL gives back an empty text, the record set treats DatasourceName as a table and
    // reads all of it.
    return std::make_unique<TZeosRecordSet>(this, ForUpdate, DatasourceName, ValidateSQL(SQL), Provider);
}

std::unique_ptr<TAnyDBTransaction> TZeosServiceConnection::CreateDBTransaction() {
    return std::make_unique<TZeosTransaction>(this);
}

std::string TZeosServiceConnection::EscapeString(std::string_view Text) const { return Connection->EscapeString(Text); }

// Fields ------------------------------------------------------------------------------------------

const TZeosRecordSet& TZeosDBField::RecordSet() const { return *static_cast<const TZeosRecordSet*>(Recordset); }
// The reference points into the record set's row buffer. It must not be kept across a move or a
// close.
const Variant& TZeosDBField::Value() const { return RecordSet().ColumnValue(Column().Index); }

Variant TZeosDBField::GetProperty_Value() const { return Value(); }
std::string TZeosDBField::GetProperty_AsString() const {
    const Variant& V = Value();
    // NULL is caught before conversion here and in the typed getters below, so it reads as an
    // empty text, 0 or false. Callers that must tell NULL from a real zero use GetProperty_IsNull.
    return V.IsNull() ? std::string() : V.AsString();
}
void TZeosDBField::AssignText(std::string& Into) const { RecordSet().AssignText(Column().Index, Into); }
bool TZeosDBField::AssignDateTime(TDateTime& Into) const { return RecordSet().AssignDateTime(Column().Index, Into); }
std::u16string TZeosDBField::GetProperty_AsWideString() const {
    const Variant& V = Value();
    return V.IsNull() ? std::u16string() : V.AsWideString();
}
double TZeosDBField::GetProperty_AsFloat() const {
    const Variant& V = Value();
    return V.IsNull() ? 0 : V.AsDouble();
}
double TZeosDBField::GetProperty_AsDouble() const { return GetProperty_AsFloat(); }
Currency TZeosDBField::GetProperty_AsCurrency() const {
    const Variant& V = Value();
    return V.IsNull() ? Currency{} : V.AsCurrency();
}
// The value passes through double, so the wider type brings no extra precision.
long double TZeosDBField::GetProperty_AsExtended() const { return GetProperty_AsFloat(); }
TDateTime TZeosDBField::GetProperty_AsDateTime() const {
    const Variant& V = Value();
    return V.IsNull() ? 0 : V.AsDateTime();
}
TDateTime TZeosDBField::GetProperty_AsDate() const { return GetProperty_AsDateTime(); }
int32_t TZeosDBField::GetProperty_AsInteger() const {
    const Variant& V = Value();
    return V.IsNull() ? 0 : V.AsInteger();
}
int16_t TZeosDBField::GetProperty_AsSmallInt() const {
    const Variant& V = Value();
    return V.IsNull() ? int16_t{0} : V.AsSmallInt();
}
bool TZeosDBField::GetProperty_AsBoolean() const {
    const Variant& V = Value();
    return V.IsNull() ? false : V.AsBoolean();
}
bool TZeosDBField::GetProperty_IsNull() const { return Value().IsNull(); }

void TZeosDBField::SetProperty_Value(const Variant&) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsString(std::string_view) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsWideString(std::u16string_view) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsFloat(double) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsDouble(double) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsCurrency(Currency) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsExtended(long double) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsDateTime(TDateTime) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsDate(TDateTime) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsInteger(int32_t) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsSmallInt(int16_t) { throw EReadOnlyDataset(); }
void TZeosDBField::SetProperty_AsBoolean(bool) { throw EReadOnlyDataset(); }

void TZeosDBField::SetProperty_IsNull(bool Value) {
    // Asking for "not null" changes nothing and is let through; only setting NULL would be a
    // write.
    if (Value)
        throw EReadOnlyDataset();
}

void TZeosDBField::SaveToStream(std::string& Stream) const {
    // Replaces what Stream held. For a field that is not a blob, Stream is left untouched.
    if (IsBlob())
        Stream = GetProperty_AsString();
}

void TZeosDBField::LoadFromStream(std::string_view) {
    if (IsBlob())
        throw EReadOnlyDataset();
}

bool TZeosDBField::IsNumeric() const {
    const TFieldClassKind Kind = Column().Kind;
    return Kind == TFieldClassKind::fkNumeric || Kind == TFieldClassKind::fkFloat ||
           Kind == TFieldClassKind::fkCurrency;
}
bool TZeosDBField::IsDateTime() const { return Column().Kind == TFieldClassKind::fkDateTime; }
bool TZeosDBField::IsCurrency() const {
    // Floats count as currency here. IsCurrencyDataType is the strict test, true for fkCurrency
    // alone.
    return Column().Kind == TFieldClassKind::fkFloat || Column().Kind == TFieldClassKind::fkCurrency;
}
bool TZeosDBField::IsCurrencyDataType() const { return Column().Kind == TFieldClassKind::fkCurrency; }

bool TZeosDBField::IsText() const {
    // Goes by DataType because Kind cannot answer this: a memo shares fkBlob with binary blobs,
    // and a string shares fkOther with booleans.
    switch (Column().DataType) {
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

bool TZeosDBField::IsTimeStamp() const { return Column().DataType == ftDateTime || Column().DataType == ftTimeStamp; }

// Parameters --------------------------------------------------------------------------------------

Variant TZeosDBParameter::GetProperty_Value() const { return Param().IsNull() ? Variant::Null() : Param().Value(); }
void TZeosDBParameter::SetProperty_Value(const Variant& Value) { Param().SetValue(Value); }
std::string TZeosDBParameter::GetProperty_AsString() const { return ValueOrEmpty(Param()).AsString(); }
void TZeosDBParameter::SetProperty_AsString(std::string_view Value) { Param().SetValue(std::string(Value)); }
std::u16string TZeosDBParameter::GetProperty_AsWideString() const { return ValueOrEmpty(Param()).AsWideString(); }
void TZeosDBParameter::SetProperty_AsWideString(std::u16string_view Value) { Param().SetValue(std::u16string(Value)); }
double TZeosDBParameter::GetProperty_AsFloat() const { return ValueOrEmpty(Param()).AsDouble(); }
void TZeosDBParameter::SetProperty_AsFloat(double Value) { Param().SetValue(Value); }
double TZeosDBParameter::GetProperty_AsDouble() const { return GetProperty_AsFloat(); }
void TZeosDBParameter::SetProperty_AsDouble(double Value) { Param().SetValue(Value); }
Currency TZeosDBParameter::GetProperty_AsCurrency() const { return ValueOrEmpty(Param()).AsCurrency(); }
void TZeosDBParameter::SetProperty_AsCurrency(Currency Value) { Param().SetValue(Value); }
long double TZeosDBParameter::GetProperty_AsExtended() const { return GetProperty_AsFloat(); }
// Narrowed to double before it is stored, so digits beyond double precision are lost.
void TZeosDBParameter::SetProperty_AsExtended(long double Value) { Param().SetValue(static_cast<double>(Value)); }
TDateTime TZeosDBParameter::GetProperty_AsDateTime() const { return ValueOrEmpty(Param()).AsDateTime(); }
void TZeosDBParameter::SetProperty_AsDateTime(TDateTime Value) { Param().SetValue(Variant::FromDate(Value)); }
TDateTime TZeosDBParameter::GetProperty_AsDate() const { return GetProperty_AsDateTime(); }
void TZeosDBParameter::SetProperty_AsDate(TDateTime Value) { Param().SetValue(Variant::FromDate(Value)); }
int32_t TZeosDBParameter::GetProperty_AsInteger() const { return ValueOrEmpty(Param()).AsInteger(); }
void TZeosDBParameter::SetProperty_AsInteger(int32_t Value) { Param().SetValue(Value); }
int16_t TZeosDBParameter::GetProperty_AsSmallInt() const { return ValueOrEmpty(Param()).AsSmallInt(); }
void TZeosDBParameter::SetProperty_AsSmallInt(int16_t Value) {
    // The kind is named explicitly so that the Variant stays a small integer.
    Param().SetValue(Variant::FromInteger(TVariantKind::vkSmallInt, Value));
}
bool TZeosDBParameter::GetProperty_AsBoolean() const { return ValueOrEmpty(Param()).AsBoolean(); }
void TZeosDBParameter::SetProperty_AsBoolean(bool Value) { Param().SetValue(Value); }
bool TZeosDBParameter::GetProperty_IsNull() const { return Param().IsNull(); }

void TZeosDBParameter::SetProperty_IsNull(bool Value) {
    // Setting false keeps the present value, and a null parameter stays null until a value is
    // assigned.
    if (Value)
        Param().Clear();
}

void TZeosDBParameter::SaveToStream(std::string& Stream) const { Stream += GetProperty_AsString(); }

void TZeosDBParameter::LoadFromStream(std::string_view Stream) { SetProperty_AsString(Stream); }

// Record set --------------------------------------------------------------------------------------

TZeosRecordSet::TZeosRecordSet(TZeosServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                               std::string_view SQL, TObject* AProvider)
    : TNativeDBRecordset(AConnection, ForUpdate, ADatasourceName, SQL, AProvider), FTable(SQL.empty()) {
    // An empty SQL text makes this a table record set, whose statement is built from the name when
    // it runs. Otherwise the text is copied and scanned for parameters at once, before anything is
    // opened.
    if (FTable) {
        FTableName = ADatasourceName;
    } else {
        FSQL = SQL;
        ParseParams();
    }
}

TZeosRecordSet::~TZeosRecordSet() { Close(); }

// The line break is added on reading only: FSQL "select 1" is returned as "select 1\r\n".
std::string TZeosRecordSet::GetProperty_SQL() const { return IsTable() ? std::string() : FSQL + "\r\n"; }

void TZeosRecordSet::SetProperty_SQL(std::string_view Value) {
    if (IsTable())
        return;
    FSQL = Value;
    // ParseParams replaces the TParam objects that the existing parameter objects point to.
    // ClearParams and InitParameters must therefore follow before any parameter is touched. Values
    // set for the old text are lost, even where a name occurs in both.
    ParseParams();
    ClearParams();
    InitParameters();
}

void TZeosRecordSet::ParseParams() {
    FParams.Clear();
    for (const std::string& Name : ParseSQLParameters(FSQL, TSQLDialect::sdMySQL).Names)
        FParams.Add(Name);
}

void TZeosRecordSet::Init() {
    TNativeDBRecordset::Init();
    // -1 stands for "not counted yet" and makes RecordCount work the number out.
    FRecordCount = -1;
    // Each field receives a pointer to an element of FColumns, so that vector must not grow or be
    // cleared while the fields are in use.
    if (FActive)
        for (TZeosColumn& Column : FColumns)
            CreateField(RemoveQuoteMark(Column.Name), &Column);
    InitParameters();
}

void TZeosRecordSet::InitParameters() {
    for (int32_t I = 0; I < FParams.Count(); ++I)
        CreateParameter(RemoveQuoteMark(FParams.Items(I).Name), &FParams.Items(I));
}

TAnyDBFieldClass TZeosRecordSet::FieldClass() const { return FieldClassOf<TZeosDBField>("TZeosDBField"); }

TAnyDBParameterClass TZeosRecordSet::ParameterClass() const {
    return ParameterClassOf<TZeosDBParameter>("TZeosDBParameter");
}

int32_t TZeosRecordSet::RecordCount() {
    // Once counted, the number is returned from here until Init resets it.
    if (FRecordCount != -1)
        return FRecordCount;
    // A closed dataset is opened just for the count and closed again, also when fetching raises.
    // An open one stays open with its current row unchanged, though all its rows are now in
    // memory.
    const bool WasOpen = FActive;
    if (!WasOpen)
        OpenStatement();
    try {
        // Raises on a forward-only dataset, since counting would use up the rows.
        FetchAll();
        FRecordCount = FPassed + static_cast<int32_t>(FRows.size());
    } catch (...) {
        if (!WasOpen)
            CloseStatement();
        throw;
    }
    if (!WasOpen)
        CloseStatement();
    return FRecordCount;
}

// Counts from 1, and gives 0 when no row is held. On the fifth row a buffered dataset has FPassed
// 0 and FCurrent 4, while a forward-only one has FPassed 4 and FCurrent 0; both give 5.
int32_t TZeosRecordSet::RecordNo() const { return FRows.empty() ? 0 : FPassed + FCurrent + 1; }

void TZeosRecordSet::Prepare() { InitParameters(); }

void TZeosRecordSet::Open() {
    const int32_t Fields = FieldCount();
    const std::int64_t Start = MonotonicMilliseconds();
    // The time measured includes fetching the first row, because OpenStatement ends with First.
    OpenStatement();
    LogSlowQuery(MonotonicMilliseconds() - Start);
    // Fields are built only if there were none before. Calling Open on an open dataset keeps its
    // fields, as OpenStatement then returns at once.
    if (Fields == 0)
        Init();
}

void TZeosRecordSet::Close() {
    // Done comes before CloseStatement because the latter clears FColumns, to which the fields
    // hold pointers.
    Done();
    CloseStatement();
}

void TZeosRecordSet::Execute() {
    const std::int64_t Start = MonotonicMilliseconds();
    try {
        // Any result is dropped at once. A failure is logged with its statement and parameters and
        // then raised again, so the caller still sees it; the slow-query check is reached only on
        // success.
        RunStatement(*static_cast<TZeosServiceConnection*>(Connection)->Connection, StatementText(), FParams);
    } catch (const std::exception& E) {
        LogSqlError(E.what(), StatementText(), LogParams());
        throw;
    }
    LogSlowQuery(MonotonicMilliseconds() - Start);
}

void TZeosRecordSet::OpenStatement() {
    if (FActive)
        return;
    FResult = RunStatement(*static_cast<TZeosServiceConnection*>(Connection)->Connection, StatementText(), FParams);
    // A statement that yields no cursor belongs in Execute. FActive is still false at this point,
    // so the dataset remains closed.
    if (!FResult)
        throw EDatabaseError("The driver opened no cursor");
    FColumns.clear();
    for (const TDbcColumn& C : FResult->Columns()) {
        const TFieldType Type = FieldTypeOf(C.Type);
        // The size before the insertion becomes the column's index, so Index equals the position
        // in both FColumns and the driver's row.
        FColumns.push_back(
            TZeosColumn{C.Name, Type, C.Size, FieldClassKindOf(Type), static_cast<int32_t>(FColumns.size())});
    }
    FRows.clear();
    // Late conversion needs both conditions: the driver must read single columns, and only its
    // current row may be wanted, as earlier rows can no longer be asked for.
    FOnDemand = FUnidirectional && FResult->ReadsColumns();
    FFetchedAll = false;
    FCurrent = FPassed = 0;
    // Must be set before First, which refuses to run on a closed dataset.
    FActive = true;
    First();
}

void TZeosRecordSet::CloseStatement() {
    FActive = false;
    FResult.reset();
    FColumns.clear();
    FRows.clear();
    FRead.clear();
    FOnDemand = false;
    FFetchedAll = false;
    FCurrent = FPassed = 0;
    // Both ends are reported at once, so a loop that runs until the end stops immediately on a
    // closed dataset.
    FBof = FEof = true;
}

void TZeosRecordSet::CheckActive() const {
    if (!FActive)
        throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TZeosRecordSet::CheckBackward(bool MovesBack) const {
    if (FUnidirectional && MovesBack)
        throw EDatabaseError("A dataset read forward only cannot go back");
}

bool TZeosRecordSet::NextRow(std::vector<Variant>& Row) {
    if (!FResult->Next(FDriverRow))
        return false;
    // A row of matching width is overwritten in place, which lets its texts trade buffers with the
    // driver's. A new, empty row takes the path below, where text bytes are moved out of the
    // driver's values.
    if (Row.size() == FDriverRow.size()) {
        for (std::size_t I = 0; I < Row.size(); ++I)
            Reuse(FDriverRow[I], Row[I]);
        return true;
    }
    Row.clear();
    Row.reserve(FDriverRow.size());
    for (TDbcValue& Value : FDriverRow)
        Row.push_back(VariantOf(Value));
    return true;
}

bool TZeosRecordSet::FetchOne() {
    // After the end has been met the driver is not asked again.
    if (FFetchedAll)
        return false;
    if (FOnDemand) {
        if (!FResult->Fetch()) {
            FFetchedAll = true;
            // At the end the last row is counted as passed and dropped. With three rows, FPassed
            // is 2 and one row is held on the third; the failed fetch makes it 3 and 0, so the
            // total remains right.
            FPassed += static_cast<int32_t>(FRows.size());
            FRows.clear();
            return false;
        }
        // The columns are converted as they are asked for, into the room of the row before.
        FRead.assign(FColumns.size(), 0);
        // The first fetch creates the single row slot. Later ones keep it and only count the row
        // they replace.
        if (FRows.empty())
            FRows.emplace_back(FColumns.size());
        else
            ++FPassed;
        return true;
    }
    // A forward-only dataset overwrites its one row. Its first row is not handled here, as there
    // is nothing to overwrite yet, and goes through the general path below.
    if (FUnidirectional && !FRows.empty()) {
        if (!NextRow(FRows.front())) {
            FFetchedAll = true;
            FPassed += static_cast<int32_t>(FRows.size());
            FRows.clear();
            return false;
        }
        ++FPassed;
        return true;
    }
    std::vector<Variant> Row;
    if (!NextRow(Row)) {
        FFetchedAll = true;
        return false;
    }
    FRows.push_back(std::move(Row));
    return true;
}

void TZeosRecordSet::First() {
    CheckActive();
    // A forward-only dataset may still call First while on its first row; once a second row has
    // been fetched, this raises.
    CheckBackward(FPassed > 0);
    if (FRows.empty())
        FetchOne();
    FCurrent = 0;
    FBof = true;
    FEof = FRows.empty();
}

void TZeosRecordSet::Last() {
    CheckActive();
    // Refused on a forward-only dataset, even from its first row.
    CheckBackward(true);
    FetchAll();
    FCurrent = FRows.empty() ? 0 : static_cast<int32_t>(FRows.size()) - 1;
    FBof = FRows.empty();
    FEof = true;
}

void TZeosRecordSet::Next() { MoveBy(1); }

void TZeosRecordSet::Prev() { MoveBy(-1); }

// Returns the rows really moved, negative when going back. In a buffered dataset of three rows,
// MoveBy(5) from the first ends on FCurrent 2, sets FEof and returns 2. Arriving at the last row
// does not set FEof; only trying to go past it does.
int32_t TZeosRecordSet::MoveBy(int32_t Count) {
    CheckActive();
    int32_t Moved = 0;
    if (Count > 0) {
        FBof = false;
        while (Moved < Count) {
            if (FCurrent + 1 >= static_cast<int32_t>(FRows.size()) && !FetchOne()) {
                FEof = true;
                break;
            }
            // In a forward-only dataset FetchOne has already put the new row in slot 0, so the
            // index must stay there.
            if (!FUnidirectional)
                ++FCurrent;
            ++Moved;
        }
    } else if (Count < 0) {
        CheckBackward(true);
        FEof = false;
        while (Moved > Count) {
            // FBof is set by trying to go before row 0, not by arriving there: from row 1,
            // MoveBy(-1) returns -1 and leaves FBof false.
            if (FCurrent == 0) {
                FBof = true;
                break;
            }
            --FCurrent;
            --Moved;
        }
        // An empty dataset stays at its end even after a move back.
        FEof = FRows.empty();
    }
    return Moved;
}

void TZeosRecordSet::FetchAll() {
    CheckActive();
    CheckBackward(true);
    while (FetchOne()) {
    }
}

void TZeosRecordSet::ReadColumn(std::size_t I) const {
    // Each column is taken from the driver at most once per row, then served from the buffer. The
    // mark is set last, so a read that raises leaves the column unread.
    if (!FRead[I]) {
        FResult->Column(I, FDriverValue);
        Reuse(FDriverValue, FRows.front()[I]);
        FRead[I] = 1;
    }
}

// Raises on a closed dataset, on a missing row and on a bad index. The reference returned is good
// only until the row changes.
const Variant& TZeosRecordSet::ColumnValue(int32_t Index) const {
    CheckActive();
    if (FRows.empty())
        throw EDatabaseError("The dataset has no current row");
    const std::vector<Variant>& Row = FRows[static_cast<std::size_t>(FCurrent)];
    const std::size_t I = static_cast<std::size_t>(Index);
    if (Index < 0 || I >= FColumns.size())
        throw EDatabaseError("Field index out of range: " + std::to_string(Index));
    if (I >= Row.size())
        throw EDatabaseError("Field '" + FColumns[I].Name + "' has no value in the current row");
    // With late conversion the buffer may still hold the previous row's value. ReadColumn
    // refreshes the very element that is returned, since FCurrent is 0 in this mode.
    if (FOnDemand)
        ReadColumn(I);
    return Row[I];
}

bool TZeosRecordSet::AssignDateTime(int32_t Index, TDateTime& Into) const {
    // When Unread gives false, the driver is not asked and the result is false.
    return Unread(Index) && FResult->DateTimeOrNull(static_cast<std::size_t>(Index), Into);
}

void TZeosRecordSet::AssignText(int32_t Index, std::string& Into) const {
    // A text not yet converted goes straight from the driver's row.
    if (Unread(Index)) {
        std::string_view Bytes;
        // This path leaves FRead alone, so a later read of the same column goes to the driver
        // again. If the driver gives no text, the general path below converts the value.
        if (FResult->TextOrNull(static_cast<std::size_t>(Index), Bytes)) {
            // NULL and empty texts (many columns of a row) are cheaper cleared than assigned.
            if (Bytes.empty())
                Into.clear();
            else
                Into.assign(Bytes);
            return;
        }
    }
    const Variant& Value = ColumnValue(Index);
    if (Value.IsNull())
        Into.clear();
    else if (const std::string* Text = Value.HeldString())
        Into.assign(*Text);
    else
        Into = Value.AsString();
}

void TZeosRecordSet::Append() { throw EReadOnlyDataset(); }
void TZeosRecordSet::Delete() { throw EReadOnlyDataset(); }
void TZeosRecordSet::Edit() { throw EReadOnlyDataset(); }
void TZeosRecordSet::Insert() { throw EReadOnlyDataset(); }
void TZeosRecordSet::Post() { throw EReadOnlyDataset(); }

std::string TZeosRecordSet::GetParamsValues() const { return ombrel::GetParamsValues(LogParams()); }

std::vector<TSqlLogParam> TZeosRecordSet::LogParams() const {
    std::vector<TSqlLogParam> Params;
    for (int32_t I = 0; I < ParamCount(); ++I) {
        const TAnyDBParameter& P = GetProperty_Param(I);
        // NULL is logged as an empty text, so the log does not tell the two apart.
        Params.push_back({ParamName(I), P.GetProperty_IsNull() ? std::string() : P.GetProperty_AsString()});
    }
    return Params;
}

void TZeosRecordSet::LogSlowQuery(std::int64_t Milliseconds) const {
    ombrel::LogSlowQuery(Milliseconds, StatementText(), LogParams());
}

std::string TZeosRecordSet::StatementText() const {
    // The table name goes through the connector's GetSQLID, so each database gets its own form of
    // identifier.
    if (IsTable())
        return "select * from " + Connection->GetProperty_ServiceConnector().GetSQLID(FTableName);
    return FSQL;
}

TZeosTransaction::TZeosTransaction(TZeosServiceConnection* AConnection)
    : TNativeDBTransaction(AConnection), FConnection(*AConnection->Connection) {}

void TZeosTransaction::StartTransaction() { FConnection.StartTransaction(); }
void TZeosTransaction::Commit() { FConnection.Commit(); }
void TZeosTransaction::RollBack() { FConnection.Rollback(); }

} // namespace ombrel
