// A test fixture run on one database kind: each test executable is built with QUILLON_TEST_DATABASE
// naming the kind its database suites run on (SqliteKind, or MariaDbKind, which skips with the
// reason when scripts/services has not started the server).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TestDatabases.h"

namespace quillon::test {

struct DatabaseKind {
    std::string name;
    std::function<std::unique_ptr<TestDatabase>(std::string* why)> create;
};

inline void PrintTo(const DatabaseKind& kind, std::ostream* out) { *out << kind.name; }

inline DatabaseKind SqliteKind() {
    return {"SQLite", [](std::string*) -> std::unique_ptr<TestDatabase> { return std::make_unique<SqliteDatabase>(); }};
}

inline DatabaseKind MariaDbKind() {
    return {"MariaDB", [](std::string* why) -> std::unique_ptr<TestDatabase> { return MariaDbDatabase::Create(why); }};
}

inline std::string KindName(const testing::TestParamInfo<DatabaseKind>& info) { return info.param.name; }

class DatabaseTest : public testing::TestWithParam<DatabaseKind> {
protected:
    void SetUp() override {
        std::string why;
        db_ = GetParam().create(&why);
        if (!db_)
            GTEST_SKIP() << why;
    }
    std::unique_ptr<TestDatabase> db_;
};

} // namespace quillon::test
