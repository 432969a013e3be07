#pragma once
// The Firebird data source (embedded file or server) and its data connection. Threads and
// ownership as for every data source (_jrv_DataSource_Abstract.h).

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel {

// Record sets join the open transaction; transactions wait on locks (at most LockWaitSeconds
// each) and read committed; an update takes its row with a locking select first.
class TDataConnection_Firebird : public TDataConnection_AbstractDB {
public:
    using TDataConnection_AbstractDB::TDataConnection_AbstractDB;
    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkFirebird; }

    // "select first L skip O * from T where C;".
    std::string ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                         std::size_t OrderByStart, std::int32_t Limit,
                                         std::int32_t Offset) const override;
    std::unique_ptr<TAnyDBRecordset> CreateRecordSet(std::string_view SQL, bool ForUpdate) override;
    std::unique_ptr<TAnyDBTransaction> DoCreateTransaction() override;

protected:
    // A deadlock or update conflict while waiting; a lock conflict without waiting.
    std::span<const std::string_view> DeadlockMarkers() const override {
        static constexpr std::string_view Markers[] = {"ISC ERROR CODE:335544336", "ISC ERROR CODE:335544345"};
        return Markers;
    }
    // A unique key's violation, or a duplicate value of a unique index.
    std::span<const std::string_view> DuplicateKeyMarkers() const override {
        static constexpr std::string_view Markers[] = {"ISC ERROR CODE:335544665", "ISC ERROR CODE:335544349"};
        return Markers;
    }
    // "select GUID from T where GUID = :pGUID with lock": in a read-committed transaction that
    // waits, the lock waits for the row's holder and then takes the row as it was committed,
    // where an update would fail on the holder's commit. A wait that reaches its bound fails as a
    // conflict.
    std::string LockRowStatement(std::string_view TableName) const override;
};

// Settings: "DatabaseFile" (relative to the catalogue root; "\" accepted as separator),
// "DBLocation" (the server, empty for the embedded engine), "User", "Password".
class TDataSource_Firebird : public TDataSource_AbstractDB {
public:
    TDataSource_Firebird();

    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkFirebird; }
    void ExportToIni(TIniText& Ini, std::string_view Section) const override;
    void ImportFromIni(const TIniText& Ini, std::string_view Section) override;
    // Creates the embedded database from the template and runs "Firebird_CreateTables.sql" under
    // a name beside the file's, releases this process's attachments, then gives it the file's name
    // unless a file took it meanwhile; a failure leaves no file. The schema version is recorded.
    // Raises EActionFailed "Embedded Firebird database already exists at:\n<path>", "Failed to
    // create embedded Firebird database." or what the connection test and the script raise.
    void Initialize() override;
    // Runs the steps of "Firebird_UpgradeTables.sql" the database lacks, each in a transaction.
    std::string Upgrade(std::string_view CurrentVersion) override;
    // The database path is set and, without a server, the file exists.
    bool CheckConnectionParameters() const override;

    // Stores the file as configured and derives the absolute path, the connector's DBName (the
    // file name) and its folder.
    void SetDatabaseFile(std::string_view FileName);
    const std::string& DatabaseFile() const { return FDatabaseFile; }
    const std::string& DatabasePath() const { return FDatabasePath; }
    // The configured server ("host/port"); empty for the embedded engine.
    const std::string& Server() const { return FServer; }

protected:
    std::string_view ClassName() const override { return "TDataSource_Firebird"; }
    std::string_view ServerName() const override { return "Firebird"; }
    std::unique_ptr<TDataConnection_AbstractDB>
    WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const override;

private:
    void ApplyLocation();

    std::string FDatabaseFile, FDatabasePath, FServer;
};

} // namespace ombrel
