#pragma once
// The request pipeline's tests on a real database, one backend per test program (embedded
// Firebird, MariaDB): a data source on a new database holding the test tables, the server's own
// count of statements waiting for a row lock, and the fixture that installs the data source in
// the global configuration with the test handlers and adapters.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

#include "TestEntities.h"

namespace ombrel::test {

class TDatabaseBackend {
public:
    virtual ~TDatabaseBackend() = default;
    // A data source on a new database with TEST_FAMILY and TEST_PART; null with the reason in
    // Why when the database cannot be had (the test is skipped).
    virtual std::unique_ptr<TDataSource_Abstract> MakeDataSource(std::string& Why) = 0;
    // Statements of other sessions now waiting for a row lock of TEST_PART, as the server
    // reports them.
    virtual int LockWaits(TDataSource_Abstract& Source) = 0;
};

// The backend of this test program.
std::unique_ptr<TDatabaseBackend> MakeDatabaseBackend();

// Runs the statement on Connection (a data connection of the SQL kinds); fails the test on error.
void Execute(TDataConnection_Abstract& Connection, const std::string& SQL);

class DatabasePipeline : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A request context with the permissive access control.
    static TOwned<TActionRequest> NewRequest();
    static TOwned<TTestPart> Part(const std::string& GUID, const std::string& Name = "Part");
    // Adds the parts through the pipeline; every one must succeed. The GUIDs written, in order.
    std::vector<std::string> AddParts(std::vector<TOwned<TTestPart>> Parts);
    // The stored part with that GUID, read through a new data connection, or null.
    TOwned<TTestPart> Stored(const std::string& GUID);
    int StoredCount();
    // Waits (at most 10 s) until the server reports a statement waiting for a row lock.
    void WaitForLockWait();

    std::unique_ptr<TDatabaseBackend> Backend;
    std::shared_ptr<TDataSource_Abstract> Source;
    TOwned<TActionRequest> Request;
};

} // namespace ombrel::test
