#pragma once
// The MySQL (MariaDB) data source and its data connection. Threads and ownership as for
// every data source (_jrv_DataSource_Abstract.h).

#include <ombrel/api/_jrv_ServerDataSources.h>

namespace ombrel {

class TDataConnection_MySql : public TServerDataConnection<TDatabaseKind::dkMySQL> {
public:
    using TServerDataConnection::TServerDataConnection;

protected:
    std::span<const std::string_view> DeadlockMarkers() const override {
        static constexpr std::string_view Markers[] = {"Deadlock found"};
        return Markers;
    }
    std::span<const std::string_view> LockTimeoutMarkers() const override {
        static constexpr std::string_view Markers[] = {"Lock wait timeout exceeded"};
        return Markers;
    }
    std::span<const std::string_view> DuplicateKeyMarkers() const override {
        static constexpr std::string_view Markers[] = {"Duplicate entry"};
        return Markers;
    }
    // Sets the session's innodb_lock_wait_timeout to the transaction's bound first.
    std::unique_ptr<TAnyDBTransaction> DoCreateTransaction() override;
    // Back-quoted: some column names are reserved words on MySQL.
    std::string ColumnSQLName(std::string_view Column) const override;
};

// Settings: server (DBLocation), user, password and database name, in section keys
// "DBLocation", "User", "Password", "DatabaseName".
class TDataSource_MySql : public TServerDataSource<TDatabaseKind::dkMySQL, TDataConnection_MySql> {
public:
    TDataSource_MySql();

    void ExportToIni(TIniText& Ini, std::string_view Section) const override;
    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    // Creates the database when missing, then runs "MySQL_CreateTables.sql" in one transaction
    // and records the schema version. Settings that allow no connection raise EActionFailed
    // "Invalid connection to MySQL."; a database that cannot be made EDataAccessError "Failed to
    // create MySQL database.\n" and the reason; a failed script what InitializeTables raises.
    void Initialize() override;
    // Runs the steps of "MySQL_UpgradeTables.sql" the database lacks (MariaDB commits each change
    // of the schema at once; the rows each step writes and its version are one transaction).
    std::string Upgrade(std::string_view CurrentVersion) override;

    // Server, user, password and database name all set.
    bool CheckConnectionParameters() const override;

protected:
    std::string_view ClassName() const override { return "TDataSource_MySql"; }
    std::string_view ServerName() const override { return "MySQL"; }
};

} // namespace ombrel
