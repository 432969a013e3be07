/*
 * Creates throwaway databases for the tests and removes them again. A SQLite database is a file in
 * its own temporary directory; a MariaDB one is created under a unique name on a server whose
 * address and login are read from an env file. Both supply a connection string, through which the
 * shared script runner opens a fresh connection for each script. Removal happens in the
 * destructors, which ignore ODBC and file system errors so that cleanup cannot end the test run.
 */
#include "TestDatabases.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace quillon::test {

namespace {

// A variable that is set but empty counts as unset and falls back to the compiled-in directory.
std::string ServicesDir() {
    const char* dir = std::getenv("OMBREL_SERVICES_DIR");
    return dir != nullptr && *dir != '\0' ? dir : QUILLON_SERVICES_DIR;
}

// Splits each line at its first "=", so "A=b=c" gives A the value "b=c"; nothing is trimmed or
// unquoted. Lines without "=" are skipped, and a later duplicate wins. A file that cannot be
// opened gives an empty map, which Create takes as no running server.
std::map<std::string, std::string> ReadEnvFile(const std::string& path) {
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

// The process id keeps parallel test processes apart and the counter separates databases within
// one process: process 4120 gets "4120_0", then "4120_1".
std::string UniqueSuffix() {
    static std::atomic<int> counter{0};
    return std::to_string(getpid()) + "_" + std::to_string(counter++);
}

} // namespace

std::string SqliteDriverPath() { return QUILLON_SQLITE_ODBC_DRIVER; }
std::string MariaDbDriverPath() { return QUILLON_MARIADB_ODBC_DRIVER; }

void TestDatabase::Run(const std::string& script) {
    OdbcConnection connection(ConnectionString());
    size_t pos = 0;
    while (pos < script.size()) {
        // Only a semicolon directly before a newline splits, so one inside a line stays in its
        // statement. For "A;\nB", A ends at 1, the next search starts at 3, and B runs to the end
        // of the script.
        size_t end = script.find(";\n", pos);
        if (end == std::string::npos)
            end = script.size();
        std::string statement = script.substr(pos, end - pos);
        if (statement.find_first_not_of(" \n\t") != std::string::npos)
            connection.Execute(statement);
        pos = end + 2;
    }
}

SqliteDatabase::SqliteDatabase() {
    char pattern[] = "/tmp/quillon-sqlite-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
    dir_ = mkdtemp(pattern);
    path_ = dir_ + "/parts.db";
    // An empty file is an empty database; the driver is never asked to make one.
    std::ofstream(path_).close();
}

SqliteDatabase::~SqliteDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string SqliteDatabase::ConnectionString() const {
    return "DRIVER=" + SqliteDriverPath() + ";Database=" + path_ + ";Timeout=5000";
}

std::unique_ptr<MariaDbDatabase> MariaDbDatabase::Create(std::string* why) {
    std::string envFile = ServicesDir() + "/mariadb.env";
    auto values = ReadEnvFile(envFile);
    if (values.count("MARIADB_PORT") == 0) {
        *why = "MariaDB is not running (no " + envFile + "); start it with scripts/services start";
        return nullptr;
    }
    std::unique_ptr<MariaDbDatabase> db(new MariaDbDatabase);
    db->host_ = values["MARIADB_HOST"];
    db->port_ = values["MARIADB_PORT"];
    db->user_ = values["MARIADB_USER"];
    db->password_ = values["MARIADB_PASSWORD"];
    db->name_ = "quillon_test_" + UniqueSuffix();
    try {
        // Connects without naming a database, since the one to be used does not exist yet.
        OdbcConnection server(db->ServerConnectionString(), OdbcTimeouts{5, 30});
        server.Execute("CREATE DATABASE " + db->name_ + " CHARACTER SET utf8mb4");
    } catch (const OdbcError& e) {
        *why = std::string("MariaDB is not answering: ") + e.what();
        // An empty name tells the destructor, which runs on this return, that there is no database
        // to drop.
        db->name_.clear();
        return nullptr;
    }
    return db;
}

MariaDbDatabase::~MariaDbDatabase() {
    if (name_.empty())
        return;
    try {
        OdbcConnection server(ServerConnectionString(), OdbcTimeouts{5, 30});
        server.Execute("DROP DATABASE " + name_);
    } catch (const OdbcError&) {
    }
}

std::string MariaDbDatabase::ServerConnectionString() const {
    return "DRIVER=" + MariaDbDriverPath() + ";SERVER=" + host_ + ";PORT=" + port_ + ";UID=" + user_ +
           ";PWD=" + password_ + ";CHARSET=utf8mb4";
}

std::string MariaDbDatabase::ConnectionString() const { return ServerConnectionString() + ";DATABASE=" + name_; }

} // namespace quillon::test
