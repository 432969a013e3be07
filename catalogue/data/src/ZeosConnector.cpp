#include <ombrel/data/_yrq_ZeosConnector.h>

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
        return Variant(Currency{V.Integer});
    case TDbcType::Date:
    case TDbcType::Time:
    case TDbcType::DateTime:
        return Variant::FromDate(V.Float);
    default:
        return Variant(std::move(V.Bytes));
    }
}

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

// A driver's stored rows as the dataset layer's cursor.
class TZeosCursor : public TDatasetCursor {
public:
    explicit TZeosCursor(std::unique_ptr<TDbcResult> Result) : FResult(std::move(Result)) {}
    std::vector<TFieldDef> FieldDefs() override {
        std::vector<TFieldDef> Defs;
        for (const TDbcColumn& C : FResult->Columns())
            Defs.push_back(TFieldDef{C.Name, FieldTypeOf(C.Type), C.Size, {}});
        return Defs;
    }
    bool NextRow(std::vector<Variant>& Row) override {
        if (!FResult->Next(FRow))
            return false;
        if (Row.size() == FRow.size()) {
            for (std::size_t I = 0; I < Row.size(); ++I)
                Reuse(FRow[I], Row[I]);
            return true;
        }
        Row.clear();
        Row.reserve(FRow.size());
        for (TDbcValue& Value : FRow)
            Row.push_back(VariantOf(Value));
        return true;
    }
    bool ReadsOnDemand() const override { return FResult->ReadsColumns(); }
    bool Advance() override { return FResult->Fetch(); }
    void ReadValue(std::size_t I, Variant& Into) override {
        FResult->Column(I, FValue);
        Reuse(FValue, Into);
    }
    bool AssignText(std::size_t I, std::string& Into) override {
        std::string_view Bytes;
        if (!FResult->TextOrNull(I, Bytes))
            return false;
        // NULL and empty texts (many columns of a row) are cheaper cleared than assigned.
        if (Bytes.empty())
            Into.clear();
        else
            Into.assign(Bytes);
        return true;
    }
    bool AssignDateTime(std::size_t I, TDateTime& Into) override { return FResult->DateTimeOrNull(I, Into); }
    int64_t RowsAffected() const override { return FResult->RowsAffected(); }

private:
    // Value into Into, which holds the value before: a text swaps its bytes with the driver's
    // value, which the driver overwrites with the next value instead of allocating.
    static void Reuse(TDbcValue& Value, Variant& Into) {
        std::string* Held = Into.HeldString();
        if (Held && IsText(Value))
            std::swap(*Held, Value.Bytes);
        else
            Into = VariantOf(Value);
    }

    std::unique_ptr<TDbcResult> FResult;
    std::vector<TDbcValue> FRow;
    TDbcValue FValue; // the column read on demand
};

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
        TParam* P = Params.FindParam(Name);
        return TDbcParam{Name, P ? DbcValueOf(*P) : TDbcValue::Null(TDbcType::String)};
    };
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

TZConnection* TZeosServiceConnector::CreateZConnection() const { AbstractError(); }

void TZeosServiceConnector::DestroyZConnection(TZConnection*&) const { AbstractError(); }

namespace {

// CONCAT over the parts; a single part stands alone, as CONCAT needs two arguments on some servers.
std::string ConcatFunction(const std::vector<std::string>& Parts) {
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
    return CreateZeosConnection("mssql", DBLocation, DBUserID, DBName, DBPassword).release();
}

void TZeosMSSQLServiceConnector::DestroyZConnection(TZConnection*& Connection) const {
    delete Connection;
    Connection = nullptr;
}

TZeosServiceConnection::TZeosServiceConnection(TZeosServiceConnector& Connector)
    : TDatabaseServiceConnection(Connector), Connection(Connector.CreateZConnection()) {}

TZeosServiceConnection::~TZeosServiceConnection() {
    if (Connection)
        static_cast<TZeosServiceConnector&>(GetProperty_ServiceConnector()).DestroyZConnection(Connection);
}

bool TZeosServiceConnection::GetProperty_Connected() const { return Connection && Connection->Connected(); }

void TZeosServiceConnection::SetProperty_Connected(bool Value) {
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
    return std::make_unique<TZeosRecordSet>(this, ForUpdate, DatasourceName, ValidateSQL(SQL), Provider);
}

std::unique_ptr<TAnyDBTransaction> TZeosServiceConnection::CreateDBTransaction() {
    return std::make_unique<TZeosTransaction>(this);
}

std::string TZeosServiceConnection::EscapeString(std::string_view Text) const { return Connection->EscapeString(Text); }

std::unique_ptr<TDataset> TZeosServiceConnection::CreateZeosDataset(std::string_view SQL,
                                                                    std::string_view DatasourceName, bool) {
    TZConnection* Component = Connection;
    if (SQL.empty()) {
        auto Table = std::make_unique<TReadOnlyTable>(GetProperty_ServiceConnector());
        Table->TableName = DatasourceName;
        TReadOnlyTable* T = Table.get();
        Table->CursorOpener = [Component, T](TDataset&) {
            TParams None;
            return std::make_unique<TZeosCursor>(RunStatement(*Component, T->SelectSQL(), None));
        };
        return Table;
    }
    auto Query = std::make_unique<TReadOnlyQuery>();
    Query->SQL.assign(1, std::string(SQL));
    for (const std::string& Name : ParseSQLParameters(SQL, TSQLDialect::sdMySQL).Names)
        Query->Params.Add(Name);
    TReadOnlyQuery* Q = Query.get();
    Query->CursorOpener = [Component, Q](TDataset&) {
        return std::make_unique<TZeosCursor>(RunStatement(*Component, Q->SQLText(), Q->Params));
    };
    return Query;
}

TZeosRecordSet::TZeosRecordSet(TZeosServiceConnection* AConnection, bool ForUpdate, std::string_view ADatasourceName,
                               std::string_view SQL, TObject* AProvider)
    : TDatasetDBRecordSet(AConnection, ForUpdate, ADatasourceName, SQL, AProvider) {
    InitHandle(SQL, ADatasourceName, ForUpdate);
}

TZeosRecordSet::~TZeosRecordSet() {
    if (Handle)
        ReleaseHandle();
}

void* TZeosRecordSet::CreateHandle(std::string_view SQL, std::string_view DatasourceName, bool ForUpdate) {
    return AdoptDataset(
        static_cast<TZeosServiceConnection*>(Connection)->CreateZeosDataset(SQL, DatasourceName, ForUpdate));
}

std::string TZeosRecordSet::GetProperty_SQL() const {
    auto* Query = dynamic_cast<TReadOnlyQuery*>(&Dataset());
    std::string Result;
    if (Query)
        for (const std::string& Line : Query->SQL)
            Result += Line + "\r\n";
    return Result;
}

void TZeosRecordSet::SetProperty_SQL(std::string_view Value) {
    if (auto* Query = dynamic_cast<TReadOnlyQuery*>(&Dataset())) {
        Query->SQL.assign(1, std::string(Value));
        Query->Params.Clear();
        for (const std::string& Name : ParseSQLParameters(Value, TSQLDialect::sdMySQL).Names)
            Query->Params.Add(Name);
    }
}

void TZeosRecordSet::Init() {
    TDatasetDBRecordSet::Init();
    InitParameters();
}

void TZeosRecordSet::InitParameters() {
    auto* Query = dynamic_cast<TReadOnlyQuery*>(&Dataset());
    if (!Query)
        return;
    for (int32_t I = 0; I < Query->Params.Count(); ++I)
        CreateParameter(RemoveQuoteMark(Query->Params.Items(I).Name), &Query->Params.Items(I));
}

void TZeosRecordSet::Prepare() { InitParameters(); }

void TZeosRecordSet::Open() {
    int32_t Fields = FieldCount();
    std::int64_t Start = MonotonicMilliseconds();
    Dataset().Open();
    LogSlowQuery(MonotonicMilliseconds() - Start);
    if (Fields == 0)
        Init();
}

void TZeosRecordSet::Execute() {
    std::int64_t Start = MonotonicMilliseconds();
    try {
        auto* Query = dynamic_cast<TReadOnlyQuery*>(&Dataset());
        TParams None;
        RunStatement(*static_cast<TZeosServiceConnection*>(Connection)->Connection, StatementText(),
                     Query ? Query->Params : None);
    } catch (const std::exception& E) {
        LogSqlError(E.what(), StatementText(), LogParams());
        throw;
    }
    LogSlowQuery(MonotonicMilliseconds() - Start);
}

TAnyDBFieldClass TZeosRecordSet::FieldClass() const { return FieldClassOf<TZeosDBField>("TZeosDBField"); }

TAnyDBParameterClass TZeosRecordSet::ParameterClass() const {
    return ParameterClassOf<TZeosDBParameter>("TZeosDBParameter");
}

std::string TZeosRecordSet::GetParamsValues() const { return ombrel::GetParamsValues(LogParams()); }

std::vector<TSqlLogParam> TZeosRecordSet::LogParams() const {
    std::vector<TSqlLogParam> Params;
    for (int32_t I = 0; I < ParamCount(); ++I) {
        const TAnyDBParameter& P = GetProperty_Param(I);
        Params.push_back({ParamName(I), P.GetProperty_IsNull() ? std::string() : P.GetProperty_AsString()});
    }
    return Params;
}

void TZeosRecordSet::LogSlowQuery(std::int64_t Milliseconds) const {
    ombrel::LogSlowQuery(Milliseconds, StatementText(), LogParams());
}

std::string TZeosRecordSet::StatementText() const {
    if (auto* Query = dynamic_cast<TReadOnlyQuery*>(&Dataset()))
        return Query->SQLText();
    if (auto* Table = dynamic_cast<TReadOnlyTable*>(&Dataset()))
        return Table->SelectSQL();
    return {};
}

TZeosTransaction::TZeosTransaction(TZeosServiceConnection* AConnection) : TNativeDBTransaction(AConnection) {
    InitHandle();
}

void* TZeosTransaction::CreateHandle() { return static_cast<TZeosServiceConnection*>(Connection)->Connection; }

void TZeosTransaction::StartTransaction() { static_cast<TZConnection*>(Handle)->StartTransaction(); }
void TZeosTransaction::Commit() { static_cast<TZConnection*>(Handle)->Commit(); }
void TZeosTransaction::RollBack() { static_cast<TZConnection*>(Handle)->Rollback(); }

} // namespace ombrel
