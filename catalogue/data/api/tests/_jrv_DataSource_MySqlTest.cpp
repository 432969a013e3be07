// The MySQL data source on the MariaDB server of scripts/services (a database per run): set-up,
// the cases every database runs, a wrong password. Skipped with the reason without the server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>
#include <ombrel/api/_jrv_TransactionScope.h>

#include "DataConnectionCases.h"
#include "MariaDbServer.h"
#include "SqlTestEntity.h"

#include <chrono>
#include <thread>

namespace ombrel {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using ::testing::ThrowsMessage;

std::string Settings(const test::TMariaDbServer& Server, const std::string& Database, const std::string& Password) {
    return "[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server.Location() + "\nUser=" + Server.User() +
           "\nPassword=" + Password + "\nDatabaseName=" + Database + "\n";
}

class MySqlDataSource : public test::MariaDbTest {
protected:
    void SetUp() override {
        test::MariaDbTest::SetUp();
        if (!Server)
            return;
        Root = std::make_unique<test::TTestRoot>();
        DataSource.ImportFromIni(TIniText::Parse(Settings(*Server, Server->Database(), Server->Password())),
                                 "DataSource");
        Server->Run(test::TestPartTable("varchar", "double", "datetime", "`"));
    }

    std::unique_ptr<test::TTestRoot> Root;
    TDataSource_MySql DataSource;
};

TEST_F(MySqlDataSource, ReadsWritesAndDeletes) { test::ReadsWritesAndDeletes(DataSource); }

TEST_F(MySqlDataSource, PagesComeFullThenShort) { test::PagesComeFullThenShort(DataSource); }

TEST_F(MySqlDataSource, TransactionsCommitAndRollBack) { test::TransactionsCommitAndRollBack(DataSource); }

TEST_F(MySqlDataSource, ARowHeldPastTheLockWaitFailsOnlyItsEntity) {
    test::ARowHeldPastTheLockWaitFailsOnlyItsEntity(DataSource, *Root);
}

TEST_F(MySqlDataSource, ServerErrorsReachTheLogUnderAReference) {
    // MySQL compares an integer with a text without an error.
    test::ServerErrorsReachTheLogUnderAReference(DataSource, {"Unknown column", ""});
}

TEST_F(MySqlDataSource, FiltersMeanTheSameOnEveryDatabase) { test::FiltersMeanTheSameOnEveryDatabase(DataSource); }
TEST_F(MySqlDataSource, PrefixPatternsSelectWhatLikeSelects) { test::PrefixPatternsSelectWhatLikeSelects(DataSource); }

TEST_F(MySqlDataSource, InjectionsLeaveTheTableIntact) { test::InjectionsLeaveTheTableIntact(DataSource); }

TEST_F(MySqlDataSource, BoundLiteralsSelectWhatTheyName) { test::BoundLiteralsSelectWhatTheyName(DataSource); }

TEST_F(MySqlDataSource, ScriptRunnerStopsAndRollsBack) { test::ScriptRunnerStopsAndRollsBack(DataSource, *Root); }

TEST_F(MySqlDataSource, UpgradeRunsOnlyNewerPartsInOneTransaction) {
    test::UpgradeRunsOnlyNewerParts(DataSource, *Root, "MySQL_UpgradeTables.sql");
}

// A commit on a connection the server dropped fails: the scope still ends the transaction on the
// client, the server holds no transaction of it, nothing of it is stored, and the data source's
// next connection writes as usual.
TEST_F(MySqlDataSource, ACommitOnADroppedConnectionLeavesNoTransactionOpen) {
    auto Connection = DataSource.CreateDBConnection();
    const std::string Id = [&] {
        auto Query = Connection->GetRecordSet("select CONNECTION_ID()");
        Query->Open();
        return Query->GetProperty_Field(0).GetProperty_AsString();
    }();
    const std::string Insert = "insert into TEST_PART (GUID, Name) values ('" + test::TestGUID(1) + "', 'a')";
    EXPECT_THROW(
        {
            TTransactionScope Transaction(*Connection);
            ASSERT_NO_THROW(Connection->ExecuteStatement(Insert));
            Server->Run("KILL " + Id);
            Transaction.Commit();
        },
        Exception);
    EXPECT_FALSE(Connection->IsInTransaction());
    // The server rolls a killed session's transaction back on its own thread, a moment after the
    // kill: wait for that (at most 30 s), then nothing of the session may be left.
    const std::string OpenTransactions =
        "select count(*) from information_schema.INNODB_TRX where trx_mysql_thread_id = " + Id;
    for (int Look = 0; Look < 300 && test::CountOf(DataSource, OpenTransactions) != 0; ++Look)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(test::CountOf(DataSource, OpenTransactions), 0);
    EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 0);
    test::Run(DataSource, Insert);
    EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 1);
}

TEST_F(MySqlDataSource, WrongPasswordReportsTheServersMessage) {
    TDataSource_MySql Wrong;
    Wrong.ImportFromIni(TIniText::Parse(Settings(*Server, Server->Database(), "not-the-password")), "DataSource");
    EXPECT_THAT([&] { Wrong.TestConnection(); },
                ThrowsMessage<EActionFailed>(AllOf(HasSubstr("Access denied"), Not(HasSubstr("not-the-password")))));
    try {
        Wrong.CreateConnection();
        ADD_FAILURE() << "a refused connection was handed out";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "Invalid connection to MySQL.");
    }
    DataSource.TestConnection();
}

TEST_F(MySqlDataSource, InitializeCreatesTheDatabaseAndItsTables) {
    const std::string Database = Server->Database() + "_init";
    TDataSource_MySql Fresh;
    Fresh.ImportFromIni(TIniText::Parse(Settings(*Server, Database, Server->Password())), "DataSource");
    Root->WriteScript("MySQL_CreateTables.sql",
                      "/* The test table */\n" + test::TestPartTable("varchar", "double", "datetime", "`") + ";\n");
    Fresh.Initialize();
    EXPECT_EQ(test::CountOf(Fresh, "select count(*) from TEST_PART"), 0);
    // Running it again finds the database and fails on the existing table.
    EXPECT_THAT([&] { Fresh.Initialize(); },
                ThrowsMessage<EActionFailed>(StartsWith("Database initialization script failed.\n")));
    Server->Run("drop database if exists `" + Database + "`");

    TDataSource_MySql Incomplete;
    Incomplete.ImportFromIni(TIniText::Parse(Settings(*Server, Database, "")), "DataSource");
    EXPECT_THAT([&] { Incomplete.Initialize(); }, ThrowsMessage<EActionFailed>("Invalid connection to MySQL."));
}

} // namespace
} // namespace ombrel
