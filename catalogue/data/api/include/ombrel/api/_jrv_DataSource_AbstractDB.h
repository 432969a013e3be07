#pragma once
// The SQL implementation of data sources over the connector model; their connections are
// TDataConnection_AbstractDB (_jrv_DataConnection_AbstractDB.h).
//
// TDataSource_AbstractDB owns its connector. Its script runner reads set-up and upgrade scripts
// from the private resource folder's "Init" folder. For script authors:
//   - a statement ends with ";" at the end of a line (the end of the file also ends one);
//   - lines beginning with "/*" are skipped, but only between statements;
//   - no "--" comments: a statement's lines are joined with blanks, so one swallows the rest;
//   - no procedure or trigger bodies (their inner ";" would end the statement);
//   - "[Version x.y]" lines mark upgrade steps, in ascending order;
//   - a step cut short runs again: tables, indexes and columns it made or dropped are passed
//     over, so every other statement of a step (rows written) must be safe to run again.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/api/_jrv_DataConnection_AbstractDB.h>
#include <ombrel/api/_jrv_DataSource_Abstract.h>
#include <ombrel/server/ServiceConnector.h>

namespace ombrel {

class TDataSource_AbstractDB : public TDataSource_Abstract {
public:
    explicit TDataSource_AbstractDB(TOwned<TDatabaseServiceConnector> Connector);

    TDatabaseServiceConnector& Connector() const { return *FConnector; }

    // A new connected data connection of the kind; a failure is logged and raises
    // "Invalid connection to <server>.".
    std::unique_ptr<TDataConnection_Abstract> CreateConnection() const override;
    std::unique_ptr<TDataConnection_AbstractDB> CreateDBConnection() const;
    // The kind's settings check, then one connection made and connected: a wrong setting raises
    // EActionFailed "Invalid connection to <server>.", a refused connection EActionFailed with the
    // client's own message.
    void TestConnection() const override;
    // Whether the settings allow a connection attempt.
    virtual bool CheckConnectionParameters() const = 0;

    // The next command from the front of Lines (consumed), or "" at the end.
    static std::string GetNextSQLCommand(std::deque<std::string>& Lines);
    // Runs every command on one new data connection. A failing command stops the run and, with
    // UseTransaction, rolls everything back: it raises EDataAccessError with the database's text;
    // a connection that cannot be made raises as CreateDBConnection does.
    void RunSQLScript(std::deque<std::string>& Lines, bool UseTransaction) const;
    // Loads and runs a whole set-up script. Raises EActionFailed "Database initialization script
    // missing." or "Database initialization script failed.\n" and the reason.
    void InitializeTables(const std::string& ScriptPath, bool UseTransaction) const;
    // Runs the steps of an upgrade script (the commands after each "[Version x.y]" marker) that
    // the database does not hold yet, each recording its version in the database when it ends
    // (UpgradeSteps.h). The database's version is the one it records, else the one its tables
    // show (a database made before versions were recorded). CurrentVersion, when not "", may be
    // older (those steps are not run again) but not newer; one before the script's first step or
    // after its last is refused with the versions the script knows. A step cut short runs again to its end: each statement whose effect the
    // schema already holds is passed over; other statements (rows written) must be safe to run
    // again. With UseTransaction each step is one transaction but for the tables it makes. A
    // step that puts a unique index on a key stored more than once is refused before anything
    // runs. Then, also when no step is newer, puts the stored values of every unique key the
    // script declares in the natural-key rule's form (NormalizeStoredKeys): values the rule would
    // make equal are named in the error and nothing of that pass is written. AfterStatement, when
    // set, runs after each statement of a step (a test ends the upgrade there by raising).
    // Answers what it did ("Upgraded the database from version 1.0 to 1.2.", "The database is
    // current (version 1.2).", then what the key pass did). Every failure raises EActionFailed: a
    // missing script, a version refused or not known as worded above, any other with "Database
    // upgrade script failed.\n" before the reason (a failed step named: "In the step to version
    // x.y: ").
    std::string UpgradeTables(const std::string& ScriptPath, std::string_view CurrentVersion, bool UseTransaction,
                              const std::function<void()>& AfterStatement = {}) const;
    // The private resource folder + "/Init/" + FileName.
    static std::string ScriptPath(std::string_view FileName);

protected:
    // "TDataSource_MySql" and so on (log lines).
    virtual std::string_view ClassName() const = 0;
    // "MySQL", "Firebird", "Oracle", "MSSQL" (error texts).
    virtual std::string_view ServerName() const = 0;
    // The kind's data connection over Connection.
    virtual std::unique_ptr<TDataConnection_AbstractDB>
    WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const = 0;
    // "Invalid connection to <server>.".
    std::string InvalidConnectionText() const;
    // Reads "DBLocation", "User", "Password" and "DatabaseName" into the connector.
    void ImportServerSettings(const TIniText& Ini, std::string_view Section);

    // Records, after the set-up script ran, the version of the last step of the upgrade script
    // (in the Init folder) whose tables the database holds; nothing when that script is missing.
    // A failure raises EActionFailed "Database initialization script failed.\n" and the reason.
    void RecordSchemaVersion(std::string_view ScriptFileName) const;
    // Tests the connection and runs the upgrade script when it exists, answering what
    // UpgradeTables answers; a missing script is logged and answers "". Raises what they raise.
    std::string RunUpgrade(std::string_view ScriptFileName, std::string_view CurrentVersion, bool UseTransaction) const;

    TOwned<TDatabaseServiceConnector> FConnector;
};

} // namespace ombrel
