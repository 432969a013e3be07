// The data-source base: connections of the kind, the connection test and the script runner.
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

#include <ombrel/dbc/DbcDriver.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <regex>
#include <span>
#include <sstream>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/api/_jrv_TransactionScope.h>
#include <ombrel/api/_jrv_Utilities.h>

#include "StoredKeys.h"
#include "UpgradeSteps.h"

namespace ombrel {

namespace {

std::deque<std::string> LoadScriptLines(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw Exception("Cannot open " + Path);
    std::ostringstream Text;
    Text << In.rdbuf();
    const std::string Bytes = Text.str();
    std::deque<std::string> Lines;
    for (std::string_view Line : TIniText::Lines(Bytes))
        Lines.emplace_back(Line);
    return Lines;
}

// How many keys Table holds more than once in Columns, as the engine's unique index compares
// them: Firebird takes NULLs as equal unless every column is NULL, the others ignore rows with
// any NULL. 0 when the table cannot be read, as for a table the same step makes.
std::int32_t DuplicateKeyCount(TDataConnection_AbstractDB& Connection, const std::string& Table,
                               const std::string& Columns) {
    static const std::regex Comma(R"(\s*,\s*)");
    const std::string Compared = Connection.DatabaseKind() == TDatabaseKind::dkFirebird
                                     ? "NOT (" + std::regex_replace(Columns, Comma, " IS NULL AND ") + " IS NULL)"
                                     : std::regex_replace(Columns, Comma, " IS NOT NULL AND ") + " IS NOT NULL";
    const std::string SQL = "SELECT COUNT(*) FROM (SELECT " + Columns + " FROM " + Table + " WHERE " + Compared +
                            " GROUP BY " + Columns + " HAVING COUNT(*) > 1) D";
    try {
        std::unique_ptr<TAnyDBRecordset> Count = Connection.GetRecordSet(SQL);
        Count->Open();
        return Count->GetProperty_Field(0).GetProperty_AsInteger();
    } catch (const std::exception&) {
        return 0;
    }
}

// Refuses, before anything runs, steps that would put a unique index on a key the database
// already holds more than once: EActionFailed names each such key so its rows can be merged first.
void RefuseDuplicateKeys(TDataConnection_AbstractDB& Connection, std::span<const TUpgradeStep> Steps) {
    std::deque<std::string> Statements;
    for (const TUpgradeStep& Step : Steps)
        for (const TUpgradeStatement& Statement : Step.Statements)
            Statements.push_back(Statement.SQL.ends_with(';') ? Statement.SQL : Statement.SQL + ";");
    std::string Refused;
    for (const TUniqueKey& Key : UniqueKeysOf(Statements))
        if (const std::int32_t Count = DuplicateKeyCount(Connection, Key.Table, Key.ColumnList); Count > 0)
            Refused +=
                "\n" + Key.Table + " (" + Key.ColumnList + "): " + IntToStr(Count) + " key(s) on more than one row";
    if (!Refused.empty())
        throw EActionFailed("The database holds rows with the same key; merge them before the upgrade." + Refused);
}

// "1.0, 1.1, 1.2".
std::string VersionList(const std::vector<TUpgradeStep>& Steps) {
    std::string List;
    for (const TUpgradeStep& Step : Steps)
        List += (List.empty() ? "" : ", ") + Step.Version;
    return List;
}

// The version of a database that holds the first Count steps.
std::string VersionHolding(const std::vector<TUpgradeStep>& Steps, std::size_t Count) {
    return Count == 0 ? "one older than " + Steps.front().Version : Steps[Count - 1].Version;
}

// How many of the script's steps the database holds: the version it records, else what its
// tables show. A Given version (not "") may be older (the steps between are not run again) but
// not newer: an upgrade from it would pass over steps the database lacks. Raises EActionFailed
// when the version is not known or Given is newer than the database's.
std::size_t HeldSteps(TDataConnection_AbstractDB& Connection, const std::vector<TUpgradeStep>& Steps,
                      const std::string& Given) {
    const std::string Recorded = RecordedSchemaVersion(Connection);
    TRecognisedSteps Found;
    if (!Recorded.empty()) {
        std::int32_t Major, Minor, Revision;
        if (!ParseVersionNumber(Recorded, Major, Minor, Revision) ||
            CompareVersionNumbers(Recorded, Steps.back().Version) == 1) {
            throw EActionFailed("The database holds version " + Recorded +
                                ", which the upgrade script does not know (" + VersionList(Steps) + ").");
        }
        Found.Least = Found.Most = StepsUpTo(Steps, Recorded);
    } else {
        Found = RecogniseSteps(Connection, Steps);
    }
    const std::string Holds =
        Found.Least == Found.Most
            ? "version " + (Recorded.empty() ? VersionHolding(Steps, Found.Most) : Recorded)
            : "a version from " + VersionHolding(Steps, Found.Least) + " to " + VersionHolding(Steps, Found.Most);
    if (Given.empty() && Found.Least != Found.Most)
        throw EActionFailed("The database records no version, and its tables show " + Holds +
                            "; give the version it holds.");
    const std::size_t Claimed = Given.empty() ? Found.Most : StepsUpTo(Steps, Given);
    if (Claimed > Found.Most) {
        const std::string Begun = Found.Begun ? " (its upgrade to " + Steps[Found.Most].Version +
                                                    " was begun; the upgrade from " +
                                                    VersionHolding(Steps, Found.Most) + " finishes it)"
                                              : "";
        throw EActionFailed("The database holds " + Holds + Begun + ", not " + Given + ".");
    }
    return std::max(Claimed, Found.Least);
}

// Runs one step on Connection and records its version: a statement whose effect the schema
// already holds is passed over, so a step cut short runs again to its end. With UseTransaction
// the step is one transaction, but for each table it makes (Firebird writes a table's rows only
// once the table is committed; MariaDB commits every change of the schema at once anyway).
// AfterStatement runs after each statement. A failure raises EActionFailed naming the step.
void RunStep(TDataConnection_AbstractDB& Connection, const TUpgradeStep& Step, bool UseTransaction,
             const std::function<void()>& AfterStatement) {
    try {
        std::optional<TTransactionScope> Transaction;
        if (UseTransaction)
            Transaction.emplace(Connection);
        for (const TUpgradeStatement& Statement : Step.Statements) {
            const TSchemaEffect& Effect = Statement.Effect;
            if (Effect.Kind == TSchemaEffect::TKind::None || !SchemaHolds(Connection, Effect)) {
                try {
                    Connection.ExecuteStatement(Statement.SQL);
                } catch (const EDataAccessError&) {
                    LogMessage(Statement.SQL);
                    throw;
                }
                if (Transaction && Effect.Kind == TSchemaEffect::TKind::Table && Effect.Present) {
                    Transaction->Commit();
                    Transaction.emplace(Connection);
                }
            }
            if (AfterStatement)
                AfterStatement();
        }
        WriteSchemaVersion(Connection, Step.Version);
        if (Transaction)
            Transaction->Commit();
    } catch (const std::exception& E) {
        throw EActionFailed("In the step to version " + Step.Version + ": " + E.what());
    }
}

// Refuses keys stored more than once, then runs the steps after the first Held on Connection and
// answers what it did; the version is recorded also when no step is newer. A failure raises.
std::string RunSteps(TDataConnection_AbstractDB& Connection, const std::vector<TUpgradeStep>& Steps, std::size_t Held,
                     bool UseTransaction, const std::function<void()>& AfterStatement) {
    RefuseDuplicateKeys(Connection, std::span(Steps).subspan(Held));
    MakeSchemaVersionTable(Connection);
    if (Held == Steps.size()) {
        // Recorded also when the database shows its version by its tables alone.
        TTransactionScope Transaction(Connection);
        WriteSchemaVersion(Connection, Steps.back().Version);
        Transaction.Commit();
        return "The database is current (version " + Steps.back().Version + ").";
    }
    for (std::size_t Step = Held; Step < Steps.size(); ++Step)
        RunStep(Connection, Steps[Step], UseTransaction, AfterStatement);
    return "Upgraded the database from version " + VersionHolding(Steps, Held) + " to " + Steps.back().Version + ".";
}

// What precedes the reason of an upgrade that failed after its versions were accepted.
constexpr std::string_view cUpgradeFailed = "Database upgrade script failed.\n";

} // namespace

TDataSource_AbstractDB::TDataSource_AbstractDB(TOwned<TDatabaseServiceConnector> Connector)
    : FConnector(std::move(Connector)) {}

std::string TDataSource_AbstractDB::InvalidConnectionText() const {
    return "Invalid connection to " + std::string(ServerName()) + ".";
}

void TDataSource_AbstractDB::ImportServerSettings(const TIniText& Ini, std::string_view Section) {
    FConnector->DBLocation = Ini.ReadString(Section, "DBLocation", "");
    FConnector->DBUserID = Ini.ReadString(Section, "User", "");
    FConnector->DBPassword = Ini.ReadString(Section, "Password", "");
    FConnector->DBName = Ini.ReadString(Section, "DatabaseName", "");
}

std::unique_ptr<TDataConnection_AbstractDB> TDataSource_AbstractDB::CreateDBConnection() const {
    try {
        std::unique_ptr<TDatabaseServiceConnection> Connection = FConnector->CreateConnection();
        Connection->SetProperty_Connected(true);
        return WrapConnection(std::move(Connection));
    } catch (const EDbcUnreachable&) {
        throw; // answered as it is: the pool logs the server's going and coming back, not each call
    } catch (const std::exception& E) {
        LogException(std::string(ClassName()) + ".CreateConnection", E);
        throw Exception(InvalidConnectionText());
    }
}

std::unique_ptr<TDataConnection_Abstract> TDataSource_AbstractDB::CreateConnection() const {
    return CreateDBConnection();
}

void TDataSource_AbstractDB::TestConnection() const {
    if (!CheckConnectionParameters())
        throw EActionFailed(InvalidConnectionText());
    try {
        std::unique_ptr<TDatabaseServiceConnection> Connection = FConnector->CreateConnection();
        Connection->SetProperty_Connected(true);
    } catch (const std::exception& E) {
        throw EActionFailed(E.what());
    }
}

std::string TDataSource_AbstractDB::GetNextSQLCommand(std::deque<std::string>& Lines) {
    std::string Command;
    while (!Lines.empty()) {
        const std::string Line = Trim(Lines.front());
        Lines.pop_front();
        if (Line.empty() || (Command.empty() && Line.starts_with("/*")))
            continue;
        if (!Command.empty())
            Command += ' ';
        Command += Line;
        if (Line.ends_with(';') || IsVersionMarker(Line))
            break;
    }
    return Trim(Command);
}

void TDataSource_AbstractDB::RunSQLScript(std::deque<std::string>& Lines, bool UseTransaction) const {
    const std::unique_ptr<TDataConnection_AbstractDB> Connection = CreateDBConnection();
    std::optional<TTransactionScope> Transaction;
    if (UseTransaction)
        Transaction.emplace(*Connection);
    for (std::string Command = GetNextSQLCommand(Lines); !Command.empty(); Command = GetNextSQLCommand(Lines)) {
        if (IsVersionMarker(Command))
            continue;
        try {
            Connection->ExecuteStatement(Command);
        } catch (const EDataAccessError&) {
            LogMessage(Command);
            throw;
        }
    }
    if (Transaction)
        Transaction->Commit();
}

void TDataSource_AbstractDB::InitializeTables(const std::string& ScriptPath, bool UseTransaction) const {
    std::error_code Error;
    if (!std::filesystem::is_regular_file(ScriptPath, Error))
        throw EActionFailed("Database initialization script missing.");
    try {
        std::deque<std::string> Lines = LoadScriptLines(ScriptPath);
        RunSQLScript(Lines, UseTransaction);
    } catch (const std::exception& E) {
        throw EActionFailed("Database initialization script failed.\n" + std::string(E.what()));
    }
}

std::string TDataSource_AbstractDB::UpgradeTables(const std::string& ScriptPath, std::string_view CurrentVersion,
                                                  bool UseTransaction,
                                                  const std::function<void()>& AfterStatement) const {
    std::error_code Error;
    if (!std::filesystem::is_regular_file(ScriptPath, Error))
        throw EActionFailed("Database upgrade script missing.");
    const std::string Given(CurrentVersion);
    std::int32_t Major = 0, Minor = 0, Revision = 0;
    if (!Given.empty() && !ParseVersionNumber(Given, Major, Minor, Revision))
        throw EActionFailed("Invalid version number: " + Given);
    std::deque<std::string> Lines;
    std::vector<TUpgradeStep> Steps;
    std::unique_ptr<TDataConnection_AbstractDB> Connection;
    std::size_t Held = 0;
    try {
        Lines = LoadScriptLines(ScriptPath);
        Steps = UpgradeStepsOf(Lines);
        if (!Steps.empty()) {
            if (!Given.empty() && (CompareVersionNumbers(Given, Steps.front().Version) == -1 ||
                                   CompareVersionNumbers(Given, Steps.back().Version) == 1))
                throw EActionFailed("Unknown version " + Given + "; the upgrade script knows " + VersionList(Steps) +
                                    ".");
            Connection = CreateDBConnection();
            Held = HeldSteps(*Connection, Steps, Given);
        }
    } catch (const EActionFailed&) {
        throw; // a version refused, worded for the caller
    } catch (const std::exception& E) {
        throw EActionFailed(std::string(cUpgradeFailed) + E.what());
    }
    try {
        const std::string Done = Connection ? RunSteps(*Connection, Steps, Held, UseTransaction, AfterStatement) : "";
        // Every upgrade, also one with no newer step, brings the stored keys under the key rule.
        const std::string Keys = NormalizeStoredKeys(*CreateDBConnection(), UniqueKeysOf(Lines));
        return Done + (Done.empty() || Keys.empty() ? "" : "\n") + Keys;
    } catch (const std::exception& E) {
        throw EActionFailed(std::string(cUpgradeFailed) + E.what());
    }
}

void TDataSource_AbstractDB::RecordSchemaVersion(std::string_view ScriptFileName) const {
    const std::string Path = ScriptPath(ScriptFileName);
    std::error_code Error;
    if (!std::filesystem::is_regular_file(Path, Error))
        return;
    try {
        const std::vector<TUpgradeStep> Steps = UpgradeStepsOf(LoadScriptLines(Path));
        const std::unique_ptr<TDataConnection_AbstractDB> Connection = CreateDBConnection();
        const std::size_t Held = RecogniseSteps(*Connection, Steps).Most;
        if (Held == 0)
            return;
        MakeSchemaVersionTable(*Connection);
        TTransactionScope Transaction(*Connection);
        WriteSchemaVersion(*Connection, Steps[Held - 1].Version);
        Transaction.Commit();
    } catch (const std::exception& E) {
        throw EActionFailed("Database initialization script failed.\n" + std::string(E.what()));
    }
}

std::string TDataSource_AbstractDB::ScriptPath(std::string_view FileName) {
    return GetPrivateFolder() + "/Init/" + std::string(FileName);
}

std::string TDataSource_AbstractDB::RunUpgrade(std::string_view ScriptFileName, std::string_view CurrentVersion,
                                               bool UseTransaction) const {
    TestConnection();
    const std::string Path = ScriptPath(ScriptFileName);
    std::error_code Error;
    if (!std::filesystem::exists(Path, Error)) {
        LogMessage("WARNING: Upgrade table script is missing");
        return "";
    }
    return UpgradeTables(Path, CurrentVersion, UseTransaction);
}

} // namespace ombrel
