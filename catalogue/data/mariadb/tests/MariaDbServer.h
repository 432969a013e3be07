#pragma once
// The MariaDB server of scripts/services for tests and benchmarks: its address and account
// from build/services/mariadb.env (or $OMBREL_SERVICES_DIR), and a database of its own made
// when created and dropped when destroyed.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <ombrel/dbc/DbcDriver.h>

namespace ombrel::test {

class TMariaDbServer {
public:
    // Null with the reason in Why when the server is not running or does not answer.
    static std::unique_ptr<TMariaDbServer> Create(std::string& Why);
    ~TMariaDbServer();

    // "127.0.0.1:<port>"
    const std::string& Location() const { return FLocation; }
    const std::string& User() const { return FUser; }
    const std::string& Password() const { return FPassword; }
    const std::string& Database() const { return FDatabase; }
    // Connect parameters for the test database (or the server alone with an empty Database).
    TDbcConnectParams Params(bool WithDatabase = true) const;
    // Runs statements without parameters on a connection of its own.
    void Run(std::string_view SQL) const;

private:
    TMariaDbServer() = default;
    std::string FLocation, FUser, FPassword, FDatabase;
};

// A fixture with a database of its own on the server; skips with the reason when there is none.
class MariaDbTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string Why;
        Server = TMariaDbServer::Create(Why);
        if (!Server)
            GTEST_SKIP() << Why;
    }

    std::unique_ptr<TMariaDbServer> Server;
};

} // namespace ombrel::test
