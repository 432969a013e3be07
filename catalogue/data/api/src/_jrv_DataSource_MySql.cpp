// The MySQL (MariaDB) data source.
#include <ombrel/api/_jrv_DataSource_MySql.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/data/ZeosConnector.h>

namespace ombrel {

// Column names go through the connector's own quoting rules, which NewMySQLConnector sets to back
// quotes.
std::string TDataConnection_MySql::ColumnSQLName(std::string_view Column) const {
    return Connection().GetProperty_ServiceConnector().GetSQLID(Column);
}

// The InnoDB lock wait, in seconds, is a session setting, so it is sent over this same connection,
// ahead of the transaction it is meant for. It stays in force for the session afterwards.
std::unique_ptr<TAnyDBTransaction> TDataConnection_MySql::DoCreateTransaction() {
    ExecuteStatement("SET SESSION innodb_lock_wait_timeout = " + std::to_string(TransactionLockWaitSeconds()));
    return TServerDataConnection::DoCreateTransaction();
}

namespace {

TOwned<TDatabaseServiceConnector> NewMySQLConnector() {
    TOwned<TZeosMySQLServiceConnector> Connector = New<TZeosMySQLServiceConnector>();
    // MySQL quotes identifiers with back quotes in its default mode, on the left and on the right
    // alike.
    Connector->DBIdentifierLeftQuote = Connector->DBIdentifierRightQuote = "`";
    Connector->DBParameterLeftQuote = Connector->DBParameterRightQuote = "`";
    Connector->DBCharSet = "UTF8";
    return Connector;
}

// A data source on the same server and account without a database: creates the database.
class TMySQLServerSource : public TDataSource_MySql {
public:
    // DBName is left unset on purpose: connecting with the name of a database that does not exist
    // yet would fail.
    explicit TMySQLServerSource(const TDatabaseServiceConnector& From) {
        Connector().DBLocation = From.DBLocation;
        Connector().DBUserID = From.DBUserID;
        Connector().DBPassword = From.DBPassword;
    }
};

} // namespace

TDataSource_MySql::TDataSource_MySql() : TServerDataSource(NewMySQLConnector()) {}

void TDataSource_MySql::ExportToIni(TIniText& Ini, std::string_view Section) const {
    Ini.WriteString(Section, "DataSourceType", "MySQL");
    Ini.WriteString(Section, "DBLocation", Connector().DBLocation);
    Ini.WriteString(Section, "User", Connector().DBUserID);
    Ini.WriteString(Section, "Password", Connector().DBPassword);
    Ini.WriteString(Section, "DatabaseName", Connector().DBName);
}

void TDataSource_MySql::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    ImportServerSettings(Ini, Section);
}

bool TDataSource_MySql::CheckConnectionParameters() const {
    const TDatabaseServiceConnector& C = Connector();
    return !C.DBLocation.empty() && !C.DBUserID.empty() && !C.DBPassword.empty() && !C.DBName.empty();
}

// Creates the database over a connection that names none, then the tables over this data source's
// own settings, and records the schema version last, so a failed table script leaves no version
// recorded by this call.
void TDataSource_MySql::Initialize() {
    if (!CheckConnectionParameters())
        throw EActionFailed(InvalidConnectionText());
    // Only the creation of the database is covered here; errors from the table script or the
    // version step reach the caller unchanged.
    try {
        const TMySQLServerSource Server(Connector());
        std::unique_ptr<TDataConnection_AbstractDB> Connection = Server.CreateDBConnection();
        // IF NOT EXISTS lets this step pass over a database that is already there. The name is
        // quoted because it comes from the settings.
        Connection->ExecuteStatement("CREATE DATABASE IF NOT EXISTS " + Connector().GetSQLID(Connector().DBName) + ";");
    } catch (const std::exception& E) {
        // An exception without text is reported as "unknown error", so the message never ends in a
        // blank line.
        const std::string Reason = E.what();
        throw EDataAccessError("Failed to create MySQL database.\n" + (Reason.empty() ? "unknown error" : Reason));
    }
    InitializeTables(ScriptPath("MySQL_CreateTables.sql"), true);
    RecordSchemaVersion("MySQL_UpgradeTables.sql");
}

std::string TDataSource_MySql::Upgrade(std::string_view CurrentVersion) {
    return RunUpgrade("MySQL_UpgradeTables.sql", CurrentVersion, true);
}

} // namespace ombrel
