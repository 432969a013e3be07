// The Firebird data source on embedded databases: set-up from the template and a fixture
// script, then the cases every database runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>
#include <ombrel/api/_jrv_TransactionScope.h>

#include "DataConnectionCases.h"
#include "FirebirdTestSupport.h"
#include "SqlTestEntity.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ThrowsMessage;

// Each test gets a scratch root holding the template database and a table script, and a data
// source whose settings name a database file that isn't there yet. Tests that need the table call
// Initialize first, which builds the file from both parts. They then either run their own
// statements or hand the data source to a case shared with the other databases.
class FirebirdDataSource : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestLockFolder();
        fs::copy_file(FB_TEMPLATE, Root.PrivateFolder() / "FirebirdDbTemplate.fdb");
        // The script opens with a block comment, so the script runner has to get past one before
        // the first statement.
        Root.WriteScript("Firebird_CreateTables.sql",
                         "/* The test table */\n" +
                             test::TestPartTable("varchar", "double precision", "timestamp", "") + ";\n");
        // No DBLocation is given, so the database is embedded. The backslash is taken as a folder
        // separator: Data\test.fdb becomes Data/test.fdb under the root.
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDataSourceType=Firebird\nDatabaseFile=Data\\test.fdb\nUser=SYSDBA\n"),
            "DataSource");
    }
    // TearDown runs before the members are destroyed, so the attachments are released while Root
    // and DataSource still exist.
    void TearDown() override { ReleaseFirebirdAttachments(); }
    // A throw is recorded as a fatal failure, but ASSERT returns from this helper only, so the
    // calling test carries on with its next line.
    void Initialize() { ASSERT_NO_THROW(DataSource.Initialize()); }

    // Declared before DataSource, so the root is there first and goes last.
    test::TTestRoot Root;
    TDataSource_Firebird DataSource;
};

TEST_F(FirebirdDataSource, InitializeMakesTheDatabaseOnceUnderTheRoot) {
    EXPECT_EQ(DataSource.DatabasePath(), (Root.Root() / "Data/test.fdb").string());
    // The path resolves before the file exists, but a connection fails. If this probe created the
    // file, the Initialize below would stop with the "already exists" error.
    EXPECT_THAT([&] { DataSource.TestConnection(); }, ThrowsMessage<EActionFailed>("Invalid connection to Firebird."));
    Initialize();
    EXPECT_TRUE(fs::is_regular_file(Root.Root() / "Data/test.fdb"));
    EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 0);
    DataSource.TestConnection();
    auto Connection = DataSource.CreateConnection();
    EXPECT_EQ(Connection->DatabaseKind(), TDatabaseKind::dkFirebird);

    EXPECT_THAT(
        [&] { DataSource.Initialize(); },
        ThrowsMessage<EActionFailed>("Embedded Firebird database already exists at:\n" + DataSource.DatabasePath()));
    // The refused second run leaves the existing database usable, with its table still there and
    // empty.
    EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 0);
}

// With a DBLocation the settings are rearranged: host:port becomes host/port, the folder part of
// DatabaseFile is placed under the root and joined to the location, and the file name alone
// becomes DBName. DatabaseFile still returns the text as it was set. Nothing connects here, so the
// host needn't exist.
TEST_F(FirebirdDataSource, ServerLocationTakesTheRootsFolder) {
    TDataSource_Firebird OnServer;
    OnServer.ImportFromIni(
        TIniText::Parse("[DataSource]\nDBLocation=myhost:3050\nDatabaseFile=Data\\cat.fdb\nUser=SYSDBA\n"),
        "DataSource");
    EXPECT_EQ(OnServer.Connector().DBLocation, "myhost/3050:" + (Root.Root() / "Data").string());
    EXPECT_EQ(OnServer.Connector().DBName, "cat.fdb");
    EXPECT_EQ(OnServer.DatabaseFile(), "Data\\cat.fdb");
}

TEST_F(FirebirdDataSource, InitializeWithoutTemplateOrScriptFails) {
    fs::remove(Root.PrivateFolder() / "FirebirdDbTemplate.fdb");
    EXPECT_THAT([&] { DataSource.Initialize(); },
                ThrowsMessage<EActionFailed>("Failed to create embedded Firebird database."));
    // A missing template must not leave a file at the database path.
    EXPECT_FALSE(fs::exists(DataSource.DatabasePath()));

    // With the template back, the failure moves on to the missing script, which is found only
    // after the template's step.
    fs::copy_file(FB_TEMPLATE, Root.PrivateFolder() / "FirebirdDbTemplate.fdb");
    fs::remove(Root.PrivateFolder() / "Init/Firebird_CreateTables.sql");
    EXPECT_THAT([&] { DataSource.Initialize(); },
                ThrowsMessage<EActionFailed>("Database initialization script missing."));
    // Nothing half made stays behind to be taken for the database, so the next run makes it.
    EXPECT_EQ(DataSource.DatabasePath(), (Root.Root() / "Data/test.fdb").string());
    // is_empty throws for a folder that doesn't exist, so Data must be there and hold nothing.
    // Looking at the whole folder also catches a leftover under another name.
    EXPECT_TRUE(fs::is_empty(Root.Root() / "Data"));
    Root.WriteScript("Firebird_CreateTables.sql",
                     test::TestPartTable("varchar", "double precision", "timestamp", "") + ";\n");
    Initialize();
    EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 0);
}

// Empty gets no settings at all, yet Initialize picks a file name of its own. The path is read
// after Initialize, and the fixture's template and script serve this database too.
TEST_F(FirebirdDataSource, DefaultFileLiesUnderTheRootsDataFolder) {
    TDataSource_Firebird Empty;
    Empty.Initialize();
    EXPECT_EQ(Empty.DatabasePath(), (Root.Root() / "Data/EmbFirebirdDb.fdb").string());
    EXPECT_TRUE(fs::is_regular_file(Empty.DatabasePath()));
}

TEST_F(FirebirdDataSource, ReadsWritesAndDeletes) {
    // The shared cases work on TEST_PART, which exists only once Initialize has run the script.
    Initialize();
    test::ReadsWritesAndDeletes(DataSource);
}

TEST_F(FirebirdDataSource, PagesComeFullThenShort) {
    Initialize();
    test::PagesComeFullThenShort(DataSource);
}

TEST_F(FirebirdDataSource, TransactionsCommitAndRollBack) {
    Initialize();
    test::TransactionsCommitAndRollBack(DataSource);
}

// A second writer of the same row waits for the first transaction instead of failing at once,
// then takes the row as the first committed it and writes over it: no conflict. Reads inside a
// transaction see what others committed meanwhile.
TEST_F(FirebirdDataSource, TransactionsWaitOnLocksAndReadCommitted) {
    Initialize();
    test::Run(DataSource, "insert into TEST_PART (GUID, Name) values ('" + test::TestGUID(1) + "', 'a')");
    auto First = DataSource.CreateDBConnection();
    auto Second = DataSource.CreateDBConnection();
    First->StartTransaction();
    // This update locks the row and stays uncommitted until First commits further down.
    ASSERT_NO_THROW(First->ExecuteStatement("update TEST_PART set Name = 'first'"));
    // Second's transaction starts before First commits. With a snapshot taken here, its update
    // would end in a conflict rather than succeed.
    Second->StartTransaction();
    // Opens a new query on each call, so it shows what the given connection sees at that moment,
    // inside its own transaction if it has one.
    auto NameSeenBy = [](TDataConnection_AbstractDB& Connection) {
        auto Reader = Connection.GetRecordSet("select Name from TEST_PART");
        Reader->Open();
        return Reader->GetProperty_Field(0).GetProperty_AsString();
    };
    // The reader neither waits for First's lock nor sees its uncommitted 'first'.
    EXPECT_EQ(NameSeenBy(*Second), "a");

    test::TSqlTestPart Part;
    Part.GUID = test::TestGUID(1);
    Part.Name = "second";
    TListView<_JRV_ObjectList> Items;
    Items.Add(Part);
    // The writer thread fills Edit and WriterDone, and they are read only after join, so they need
    // no lock.
    std::vector<TWriteOutcome> Edit;
    std::chrono::steady_clock::time_point WriterDone;
    // The update blocks until First commits, and that commit is made by this thread, so the update
    // needs a thread of its own.
    std::thread Writer([&] {
        Edit = Second->UpdateObjects(Items, false);
        WriterDone = std::chrono::steady_clock::now();
    });
    // Gives the writer time to reach the lock. If it starts later than that, the checks still
    // hold, but the wait isn't exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Taken before the commit: a writer that didn't wait would normally have finished earlier than
    // this and fail the comparison below.
    const auto Committing = std::chrono::steady_clock::now();
    First->CommitTransaction();
    Writer.join();
    EXPECT_GE(WriterDone, Committing);
    ASSERT_EQ(Edit.size(), 1u);
    EXPECT_TRUE(Edit[0].Success) << Edit[0].Message;
    EXPECT_EQ(NameSeenBy(*Second), "second");
    Second->CommitTransaction();
    // First's transaction has ended, so this read shows what Second committed.
    EXPECT_EQ(NameSeenBy(*First), "second");
}

// A commit the engine refuses (a commit trigger fails it while the transaction stays open on the
// attachment) and a statement that fails: the scope rolls back, no transaction of the connection
// is left in the monitoring tables, its rows are gone and the connection works on.
TEST_F(FirebirdDataSource, AFailedCommitLeavesNoTransactionOpen) {
    Initialize();
    // The trigger fires on every commit in this database but divides by zero only where the
    // transaction has set REFUSE, so the commits of the counting queries pass.
    test::Run(DataSource, "create trigger REFUSE_MARKED_COMMIT on transaction commit as declare X integer; begin if "
                          "(rdb$get_context('USER_TRANSACTION', 'REFUSE') is not null) then X = 1 / 0; end");
    auto Connection = DataSource.CreateDBConnection();
    // CURRENT_CONNECTION is the attachment's number, the same one MON$TRANSACTIONS lists as
    // MON$ATTACHMENT_ID. RDB$DATABASE has exactly one row.
    const int Id = [&] {
        auto Query = Connection->GetRecordSet("select CURRENT_CONNECTION from RDB$DATABASE");
        Query->Open();
        return Query->GetProperty_Field(0).GetProperty_AsInteger();
    }();
    const std::string Insert = "insert into TEST_PART (GUID, Name) values ('" + test::TestGUID(1) + "', 'a')";
    // Setting the variable succeeds by itself; the failure comes only when the transaction
    // commits.
    const std::string Refuse =
        "execute block as declare X integer; begin X = rdb$set_context('USER_TRANSACTION', 'REFUSE', 1); end";
    // In the first pass Commit throws. In the second, Insert runs twice with the same GUID, so the
    // second statement throws and Commit isn't reached.
    for (const std::string& Failing : {Refuse, Insert}) {
        SCOPED_TRACE(Failing);
        EXPECT_THROW(
            {
                TTransactionScope Transaction(*Connection);
                ASSERT_NO_THROW(Connection->ExecuteStatement(Insert));
                Connection->ExecuteStatement(Failing);
                Transaction.Commit();
            },
            EDataAccessError);
        // The scope's destructor has already run while the exception unwound, so the rollback must
        // be complete by now.
        EXPECT_FALSE(Connection->IsInTransaction());
        EXPECT_EQ(test::CountOf(DataSource, "select count(*) from MON$TRANSACTIONS where MON$ATTACHMENT_ID = " +
                                                std::to_string(Id)),
                  0);
        EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 0);
    }
    // Same connection and same GUID as before: the insert works only because the earlier rows were
    // rolled back and REFUSE ended with its transaction.
    TTransactionScope Transaction(*Connection);
    EXPECT_NO_THROW(Connection->ExecuteStatement(Insert));
    Transaction.Commit();
    EXPECT_EQ(test::CountOf(DataSource, "select count(*) from TEST_PART"), 1);
}

TEST_F(FirebirdDataSource, ARowHeldPastTheLockWaitFailsOnlyItsEntity) {
    Initialize();
    test::ARowHeldPastTheLockWaitFailsOnlyItsEntity(DataSource, Root);
}

TEST_F(FirebirdDataSource, ServerErrorsReachTheLogUnderAReference) {
    Initialize();
    // Parts of Firebird's own messages, for an unknown column and for a value that can't be
    // converted.
    test::ServerErrorsReachTheLogUnderAReference(DataSource, {"Column unknown", "conversion error"});
}

TEST_F(FirebirdDataSource, FiltersMeanTheSameOnEveryDatabase) {
    Initialize();
    test::FiltersMeanTheSameOnEveryDatabase(DataSource);
}

TEST_F(FirebirdDataSource, PrefixPatternsSelectWhatLikeSelects) {
    Initialize();
    test::PrefixPatternsSelectWhatLikeSelects(DataSource);
}

TEST_F(FirebirdDataSource, InjectionsLeaveTheTableIntact) {
    Initialize();
    test::InjectionsLeaveTheTableIntact(DataSource);
}

TEST_F(FirebirdDataSource, BoundLiteralsSelectWhatTheyName) {
    Initialize();
    test::BoundLiteralsSelectWhatTheyName(DataSource);
}

TEST_F(FirebirdDataSource, ScriptRunnerStopsAndRollsBack) {
    Initialize();
    test::ScriptRunnerStopsAndRollsBack(DataSource, Root);
}

TEST_F(FirebirdDataSource, UpgradeRunsOnlyNewerParts) {
    Initialize();
    test::UpgradeRunsOnlyNewerParts(DataSource, Root, "Firebird_UpgradeTables.sql");
}

} // namespace
} // namespace ombrel
