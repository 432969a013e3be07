/*
 * Reads the server's address and account from a file of KEY=VALUE lines and creates a database for
 * one test object. Each Run opens a connection of its own. FDatabase is set only once CREATE
 * DATABASE has succeeded: until then Run sends no USE, and the destructor has nothing to drop.
 */
#include "MariaDbServer.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>

#include <ombrel/mariadb/MySQLDriver.h>

namespace ombrel::test {

namespace {

std::string ServicesDir() {
    const char* Dir = std::getenv("OMBREL_SERVICES_DIR");
    return Dir != nullptr && *Dir != '\0' ? Dir : OMBREL_DATA_SERVICES_DIR;
}

std::map<std::string, std::string> ReadEnvFile(const std::string& Path) {
    std::map<std::string, std::string> Values;
    std::ifstream In(Path);
    std::string Line;
    while (std::getline(In, Line)) {
        // Splits at the first '=', so a value may contain more of them. A line without one is
        // skipped.
        size_t Eq = Line.find('=');
        if (Eq != std::string::npos)
            Values[Line.substr(0, Eq)] = Line.substr(Eq + 1);
    }
    return Values;
}

} // namespace

std::unique_ptr<TMariaDbServer> TMariaDbServer::Create(std::string& Why) {
    std::string EnvFile = ServicesDir() + "/mariadb.env";
    auto Values = ReadEnvFile(EnvFile);
    if (Values.count("MARIADB_PORT") == 0) {
        Why = "MariaDB is not running (no " + EnvFile + "); start it with scripts/services start";
        return nullptr;
    }
    RegisterMySQLDriver();
    std::unique_ptr<TMariaDbServer> Server(new TMariaDbServer);
    Server->FLocation = Values["MARIADB_HOST"] + ":" + Values["MARIADB_PORT"];
    Server->FUser = Values["MARIADB_USER"];
    Server->FPassword = Values["MARIADB_PASSWORD"];
    static std::atomic<int> Counter{0};
    // The process id keeps test processes running at the same time apart, and the counter does so
    // for the servers created within one process.
    std::string Name = "ombrel_data_test_" + std::to_string(getpid()) + "_" + std::to_string(Counter++);
    try {
        Server->Run("CREATE DATABASE " + Name + " CHARACTER SET utf8mb4");
    } catch (const EDbcError& E) {
        Why = std::string("MariaDB is not answering: ") + E.what();
        return nullptr;
    }
    Server->FDatabase = Name;
    return Server;
}

TMariaDbServer::~TMariaDbServer() {
    if (FDatabase.empty())
        return;
    // An exception leaving a destructor would end the process, so a failed drop is swallowed and
    // the database stays on the server.
    try {
        Run("DROP DATABASE " + FDatabase);
    } catch (const EDbcError&) {
    }
}

TDbcConnectParams TMariaDbServer::Params(bool WithDatabase) const {
    TDbcConnectParams Params;
    Params.Location = FLocation;
    Params.User = FUser;
    Params.Password = FPassword;
    if (WithDatabase)
        Params.Database = FDatabase;
    return Params;
}

void TMariaDbServer::Run(std::string_view SQL) const {
    auto Connection = FindDbcDriver("mysql")->Connect(Params(false));
    if (!FDatabase.empty())
        Connection->Execute("USE " + FDatabase, {});
    Connection->Execute(SQL, {});
}

} // namespace ombrel::test
