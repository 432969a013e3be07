// The Firebird data source: an embedded database file under the catalogue root, or a server.
#include <ombrel/api/_jrv_DataSource_Firebird.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace fs = std::filesystem;

namespace {

// Copies Source to a new file Target; false when Target exists or any step fails (a partly
// written Target is removed).
bool CopyToNewFile(const std::string& Source, const std::string& Target) {
    // Opening the source first means that an unreadable Source fails before any Target is made.
    std::ifstream In(Source, std::ios::binary);
    if (!In)
        return false;
    // O_EXCL makes the open fail when the name exists, so the unlink further down can only remove
    // a file that this call created. Mode 0600 gives access to the owner alone.
    const int Fd = ::open(Target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (Fd < 0)
        return false;
    bool Ok = true;
    char Buffer[65536];
    // The read that reaches the end also fails the stream, but gcount still holds its bytes. A
    // source of 70000 bytes comes as 65536, then 4464, and the loop ends after those are written.
    while (Ok && In) {
        In.read(Buffer, sizeof Buffer);
        std::streamsize Left = In.gcount();
        const char* P = Buffer;
        while (Ok && Left > 0) {
            // One write may take fewer bytes than asked, so P and Left move on by what was
            // accepted until the block is used up.
            const ssize_t Written = ::write(Fd, P, static_cast<std::size_t>(Left));
            if (Written <= 0)
                Ok = false;
            else {
                P += Written;
                Left -= Written;
            }
        }
    }
    // eof tells a source read to its end from one broken off by a read error. The fsync makes
    // success mean that the data has reached the disk.
    Ok = Ok && In.eof() && ::fsync(Fd) == 0;
    // close stands before the && so that the descriptor is closed after a failure too.
    Ok = ::close(Fd) == 0 && Ok;
    if (!Ok)
        ::unlink(Target.c_str());
    return Ok;
}

} // namespace

// A Limit of 10 and an Offset of 20 on table T give "select first 10 skip 20 * from T;". Offset
// counts only together with a positive Limit.
std::string TDataConnection_Firebird::ConstructSelectStatement(std::string_view TableName, std::string_view Condition,
                                                               std::size_t, std::int32_t Limit,
                                                               std::int32_t Offset) const {
    std::string SQL = "select";
    if (Limit > 0) {
        SQL += " first " + std::to_string(Limit);
        if (Offset > 0)
            SQL += " skip " + std::to_string(Offset);
    }
    SQL += " * from " + std::string(TableName);
    if (!Condition.empty()) {
        // Condition is appended either way; FilterContainsCondition only decides whether "where"
        // goes before it.
        if (FilterContainsCondition(Condition))
            SQL += " where";
        SQL += " " + std::string(Condition);
    }
    return SQL + ";";
}

// While this connection holds a transaction, the new recordset is bound to it, so that its work
// belongs to that transaction.
std::unique_ptr<TAnyDBRecordset> TDataConnection_Firebird::CreateRecordSet(std::string_view SQL, bool ForUpdate) {
    std::unique_ptr<TAnyDBRecordset> Result = TDataConnection_AbstractDB::CreateRecordSet(SQL, ForUpdate);
    if (FTransaction)
        Result->SetProperty_Transaction(FTransaction.get());
    return Result;
}

// The wait for a locked row is bounded by TransactionLockWaitSeconds. A null result from the base
// class is passed on untouched.
std::unique_ptr<TAnyDBTransaction> TDataConnection_Firebird::DoCreateTransaction() {
    std::unique_ptr<TAnyDBTransaction> Result = TDataConnection_AbstractDB::DoCreateTransaction();
    if (Result)
        SetFirebirdReadCommittedLockWait(*Result, TransactionLockWaitSeconds());
    return Result;
}

// "with lock" makes Firebird hold the row until the transaction ends. The caller has to supply the
// pGUID parameter.
std::string TDataConnection_Firebird::LockRowStatement(std::string_view TableName) const {
    return "select GUID from " + std::string(TableName) + " where GUID = :pGUID with lock";
}

TDataSource_Firebird::TDataSource_Firebird() : TDataSource_AbstractDB(New<TIBOServiceConnector>()) {
    Connector().DBDriverID = "IBO-Firebird";
}

// Writes the name as it was configured, not the resolved FDatabasePath, so a relative name stays
// relative to the catalogue root.
void TDataSource_Firebird::ExportToIni(TIniText& Ini, std::string_view Section) const {
    Ini.WriteString(Section, "DataSourceType", "Firebird");
    Ini.WriteString(Section, "DatabaseFile", FDatabaseFile);
}

void TDataSource_Firebird::ImportFromIni(const TIniText& Ini, std::string_view Section) {
    // Firebird separates server and path by ":" and server and port by "/", hence "host:3050"
    // becomes "host/3050". FServer must be set before SetDatabaseFile, which builds the
    // connector's location from it.
    FServer = ReplaceString(Ini.ReadString(Section, "DBLocation", ""), ":", "/");
    SetDatabaseFile(Ini.ReadString(Section, "DatabaseFile", ""));
    Connector().DBUserID = Ini.ReadString(Section, "User", "");
    Connector().DBPassword = Ini.ReadString(Section, "Password", "");
}

// FDatabaseFile keeps the text as given, while FDatabasePath holds the path in use, with "/" as
// separator and relative names placed under the catalogue root. An empty name leaves both empty.
void TDataSource_Firebird::SetDatabaseFile(std::string_view FileName) {
    FDatabaseFile = std::string(FileName);
    const std::string Path = ReplaceString(FileName, "\\", "/");
    if (!Path.empty() && !fs::path(Path).is_absolute())
        FDatabasePath = JoinPaths(Catalog().GetProperty_RootDirectory(), Path, "/");
    else
        FDatabasePath = Path;
    ApplyLocation();
}

// With server "host/3050" and path "/db/a.fdb", DBName is "a.fdb" and DBLocation is
// "host/3050:/db". It must run again after a change to FServer or FDatabasePath.
void TDataSource_Firebird::ApplyLocation() {
    const fs::path Path(FDatabasePath);
    Connector().DBName = Path.filename().string();
    Connector().DBLocation = FServer + ":" + Path.parent_path().string();
}

bool TDataSource_Firebird::CheckConnectionParameters() const {
    if (FDatabasePath.empty())
        return false;
    // A server reads its own disk: the file need not exist here.
    std::error_code Error;
    return !FServer.empty() || fs::is_regular_file(FDatabasePath, Error);
}

std::unique_ptr<TDataConnection_AbstractDB>
TDataSource_Firebird::WrapConnection(std::unique_ptr<TDatabaseServiceConnection> Connection) const {
    return std::make_unique<TDataConnection_Firebird>(std::move(Connection));
}

// Copies the template to a partial file, connects to it and creates the tables there, and only
// then gives it the target's name. An existing target is an error and is left as it is.
void TDataSource_Firebird::Initialize() {
    if (FDatabasePath.empty())
        SetDatabaseFile("Data/EmbFirebirdDb.fdb");
    const std::string Exists = "Embedded Firebird database already exists at:\n" + FDatabasePath;
    const std::string Failed = "Failed to create embedded Firebird database.";
    std::error_code Error;
    if (fs::exists(FDatabasePath, Error))
        throw EActionFailed(Exists);
    // Made and filled under a name of this run beside the target, then linked to the target's
    // name: a server attaching meanwhile finds no file or the whole one, and a failure leaves none.
    const std::string Configured = FDatabaseFile, Target = FDatabasePath;
    // The process id keeps two processes apart: process 4711 works on a name ending in
    // ".partial-4711". Being in the target's folder also keeps both names on one file system,
    // which a hard link needs.
    const std::string Partial = Target + ".partial-" + std::to_string(::getpid());
    const std::string Template = GetPrivateFolder() + "/FirebirdDbTemplate.fdb";
    const fs::path Folder = fs::path(Target).parent_path();
    // The template is checked before any folder is made. create_directories returns false for a
    // folder that already exists, so is_directory settles that case.
    const bool Made = fs::is_regular_file(Template, Error) &&
                      (Folder.empty() || fs::create_directories(Folder, Error) || fs::is_directory(Folder, Error)) &&
                      CopyToNewFile(Template, Partial);
    if (!Made)
        throw EActionFailed(Failed);
    // This process lets go of the file before it takes its name, so a server can open it at once.
    const auto LetGo = [&] {
        ReleaseFirebirdAttachments();
        // Puts back both the configured name and the path resolved from it, since pointing the
        // data source at Partial replaces them.
        SetDatabaseFile(Configured);
    };
    // From here until LetGo, connections and scripts of this data source work on the partial file.
    SetDatabaseFile(Partial);
    try {
        TestConnection();
        InitializeTables(ScriptPath("Firebird_CreateTables.sql"), false);
        RecordSchemaVersion("Firebird_UpgradeTables.sql");
    } catch (const std::exception&) {
        // Attachments are released before the file is removed, and the data source names its
        // configured file again before the error goes on to the caller.
        LetGo();
        ::unlink(Partial.c_str());
        throw;
    }
    LetGo();
    // Unlike a rename, link never replaces an existing file, so a database that appeared at Target
    // since the first check survives.
    const bool Linked = ::link(Partial.c_str(), Target.c_str()) == 0;
    // errno is read before the unlink, which could overwrite it.
    const bool Taken = !Linked && errno == EEXIST;
    ::unlink(Partial.c_str());
    if (!Linked)
        throw EActionFailed(Taken ? Exists : Failed);
}

std::string TDataSource_Firebird::Upgrade(std::string_view CurrentVersion) {
    return RunUpgrade("Firebird_UpgradeTables.sql", CurrentVersion, true);
}

} // namespace ombrel
