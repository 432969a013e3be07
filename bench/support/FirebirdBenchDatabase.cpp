/*
 * Creates a benchmark's database file on first use and hands back the existing one afterwards. The
 * lock folder is set before either outcome, so it is in place for the caller's own attachments
 * too; the statements run in order over one connection.
 */
#include "FirebirdBenchDatabase.h"

#include <cstdlib>
#include <filesystem>

#include <ombrel/firebird/SystemConnectorsIBO.h>

#include "IBOConnection.h"
#include "IBOSession.h"
#include "IBOStatement.h"

namespace ombrel::bench {

void UseBenchFirebirdLocks() {
    const std::filesystem::path Locks = std::filesystem::path(OMBREL_BENCH_DATA_DIR) / "firebird-lock";
    std::filesystem::create_directories(Locks);
    setenv("FIREBIRD_LOCK", Locks.c_str(), 1);
}

void RunFirebirdStatements(const std::string& Path, const std::vector<std::string>& Statements) {
    TIB_Session S;
    TIB_Connection C(S);
    C.DatabaseName = Path;
    C.UserName = "SYSDBA";
    C.Connect();
    TIB_DSQL Q(S);
    Q.SetConnection(&C);
    for (const std::string& SQL : Statements) {
        Q.SetSQL(SQL);
        Q.Execute();
    }
    C.Disconnect();
    ReleaseFirebirdAttachments();
}

std::string FirebirdBenchDatabase(std::string_view FileName, const std::vector<std::string>& Statements) {
    UseBenchFirebirdLocks();
    const std::string Db = (std::filesystem::path(OMBREL_BENCH_DATA_DIR) / FileName).string();
    // Only the file's presence is checked, so changed Statements have no effect until the old file
    // is deleted or FileName changes.
    if (std::filesystem::exists(Db))
        return Db;
    CreateFirebirdDatabase(Db);
    RunFirebirdStatements(Db, Statements);
    return Db;
}

} // namespace ombrel::bench
