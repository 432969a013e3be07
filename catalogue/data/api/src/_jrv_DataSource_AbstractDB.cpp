// The data-source base: connections of the kind, the connection test and the script runner.
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

#include <ombrel/dbc/DbcDriver.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/api/_jrv_TransactionScope.h>
#include <ombrel/api/_jrv_Utilities.h>

#include "StoredKeys.h"

namespace ombrel {

namespace {

bool IsVersionMarker(std::string_view Line) { return Line.size() >= 8 && StringsEqual(Line.substr(0, 8), "[Version"); }

// The version of a marker line: from the ninth character, less a final "]", trimmed.
std::string MarkerVersion(std::string_view Line) {
    std::string_view Text = Line.substr(8);
    if (Text.ends_with(']'))
        Text.remove_suffix(1);
    return Trim(Text);
}

bool IsNewerMarker(std::string_view Line, std::string_view CurrentVersion) {
    try {
        return CompareVersionNumbers(MarkerVersion(Line), CurrentVersion) == 1;
    } catch (const std::exception&) {
        return false;
    }
}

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

// Refuses, before anything runs, a step that would put a unique index on a key the database
// already holds more than once: each such key is named so its rows can be merged first.
void RefuseDuplicateKeys(const TDataSource_AbstractDB& Source, const std::deque<std::string>& Lines,
                         JRV_Result& Result) {
    std::unique_ptr<TDataConnection_AbstractDB> Connection;
    std::string Refused;
    for (const TUniqueKey& Key : UniqueKeysOf(Lines)) {
        if (!Connection)
            Connection = Source.CreateDBConnection();
        if (const std::int32_t Count = DuplicateKeyCount(*Connection, Key.Table, Key.ColumnList); Count > 0)
            Refused +=
                "\n" + Key.Table + " (" + Key.ColumnList + "): " + IntToStr(Count) + " key(s) on more than one row";
    }
    if (!Refused.empty())
        Result.SetError("The database holds rows with the same key; merge them before the upgrade." + Refused);
}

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

void TDataSource_AbstractDB::TestConnection(JRV_Result& Result) const {
    Result.Clear();
    if (!CheckConnectionParameters()) {
        Result.Message = InvalidConnectionText();
        return;
    }
    try {
        std::unique_ptr<TDatabaseServiceConnection> Connection = FConnector->CreateConnection();
        Connection->SetProperty_Connected(true);
        Result.Success = true;
    } catch (const std::exception& E) {
        Result.Message = E.what();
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

void TDataSource_AbstractDB::RunSQLScript(std::deque<std::string>& Lines, bool UseTransaction,
                                          JRV_Result& Result) const {
    Result.Clear();
    try {
        const std::unique_ptr<TDataConnection_AbstractDB> Connection = CreateDBConnection();
        std::optional<TTransactionScope> Transaction;
        if (UseTransaction)
            Transaction.emplace(*Connection);
        for (std::string Command = GetNextSQLCommand(Lines); !Command.empty(); Command = GetNextSQLCommand(Lines)) {
            if (IsVersionMarker(Command))
                continue;
            std::string Error;
            if (!Connection->ExecuteStatement(Command, Error)) {
                Result.SetError(Error);
                LogMessage(Command);
                return;
            }
        }
        if (Transaction)
            Transaction->Commit();
        Result.Success = true;
    } catch (const std::exception& E) {
        Result.SetError(E.what());
    }
}

void TDataSource_AbstractDB::InitializeTables(const std::string& ScriptPath, bool UseTransaction,
                                              JRV_Result& Result) const {
    Result.Clear();
    std::error_code Error;
    if (!std::filesystem::is_regular_file(ScriptPath, Error)) {
        Result.SetError("Database initialization script missing.");
        return;
    }
    try {
        std::deque<std::string> Lines = LoadScriptLines(ScriptPath);
        RunSQLScript(Lines, UseTransaction, Result);
        if (!Result.Success)
            Result.Message = "Database initialization script failed.\n" + Result.Message;
    } catch (const std::exception& E) {
        Result.SetError("Database initialization script failed.\n" + std::string(E.what()));
    }
}

void TDataSource_AbstractDB::UpgradeTables(const std::string& ScriptPath, std::string_view CurrentVersion,
                                           JRV_Result& Result, bool UseTransaction) const {
    Result.Clear();
    std::error_code Error;
    if (!std::filesystem::is_regular_file(ScriptPath, Error)) {
        Result.SetError("Database upgrade script missing.");
        return;
    }
    std::int32_t Major = 0, Minor = 0, Revision = 0;
    if (!ParseVersionNumber(CurrentVersion, Major, Minor, Revision)) {
        // Every marker would count as not newer and the upgrade would pass without running.
        Result.SetError("Invalid version number: " + std::string(CurrentVersion));
        return;
    }
    try {
        std::deque<std::string> Lines = LoadScriptLines(ScriptPath);
        const std::vector<TUniqueKey> Keys = UniqueKeysOf(Lines);
        bool Newer = false;
        while (!Newer) {
            const std::string Command = GetNextSQLCommand(Lines);
            if (Command.empty())
                break;
            Newer = IsVersionMarker(Command) && IsNewerMarker(Command, CurrentVersion);
        }
        if (Newer) {
            RefuseDuplicateKeys(*this, Lines, Result);
            if (Result.Message.empty())
                RunSQLScript(Lines, UseTransaction, Result);
            if (!Result.Success) {
                Result.Message = "Database upgrade script failed.\n" + Result.Message;
                return;
            }
        }
        // Every upgrade, also one with no newer step, brings the stored keys under the key rule.
        NormalizeStoredKeys(*CreateDBConnection(), Keys, Result);
        if (!Result.Success)
            Result.Message = "Database upgrade script failed.\n" + Result.Message;
    } catch (const std::exception& E) {
        Result.SetError("Database upgrade script failed.\n" + std::string(E.what()));
    }
}

std::string TDataSource_AbstractDB::ScriptPath(std::string_view FileName) {
    return GetPrivateFolder() + "/Init/" + std::string(FileName);
}

void TDataSource_AbstractDB::RunUpgrade(std::string_view ScriptFileName, std::string_view CurrentVersion,
                                        bool UseTransaction, JRV_Result& Result) {
    Result.Clear();
    TestConnection(Result);
    if (!Result.Success)
        return;
    const std::string Path = ScriptPath(ScriptFileName);
    std::error_code Error;
    if (!std::filesystem::exists(Path, Error)) {
        LogMessage("WARNING: Upgrade table script is missing");
        Result.Clear();
        Result.Success = true;
        return;
    }
    UpgradeTables(Path, CurrentVersion, Result, UseTransaction);
}

} // namespace ombrel
