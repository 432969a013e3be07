// Databases for the tests: a SQLite file made per fixture, and a fresh database on the MariaDB
// server that scripts/services starts. Drivers are named by their library path, so nothing in
// /etc is needed.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "odbcsupplier/OdbcQuery.h"

namespace quillon::test {

// A database the tests create tables in; removed on destruction.
class TestDatabase {
public:
    virtual ~TestDatabase() = default;
    // The ODBC connection string of the database.
    virtual std::string ConnectionString() const = 0;
    // The password in the connection string ("" when there is none).
    virtual std::string Password() const { return {}; }
    virtual std::string Kind() const = 0;
    // Runs statements that answer no rows, separated by ";" at line ends.
    void Run(const std::string& script);
};

class SqliteDatabase : public TestDatabase {
public:
    SqliteDatabase();
    ~SqliteDatabase() override;
    std::string ConnectionString() const override;
    std::string Kind() const override { return "SQLite"; }
    const std::string& Path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

class MariaDbDatabase : public TestDatabase {
public:
    // A new empty database, or nothing (with the reason in *why) when the server is not running.
    static std::unique_ptr<MariaDbDatabase> Create(std::string* why);
    ~MariaDbDatabase() override;
    std::string ConnectionString() const override;
    std::string Password() const override { return password_; }
    std::string Kind() const override { return "MariaDB"; }

private:
    std::string ServerConnectionString() const;
    std::string host_, port_, user_, password_, name_;
};

std::string SqliteDriverPath();
std::string MariaDbDriverPath();

} // namespace quillon::test
