// Kept prepared statements on embedded databases: reuse per attachment and text by one user at
// a time, the bound, freeing with the attachment, DDL that frees them and keeps none until its
// transaction ends, a kept statement gone stale prepared again once, and a column added while
// 16 threads read through the connector.

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/firebird/SystemConnectorsIBO.h>

#include "AttachedDatabaseTest.h"
#include "IBOAttachmentPool.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOStatementCache.h"
#include "IBOTransaction.h"

using namespace ombrel;
using ::testing::HasSubstr;

namespace {

class IBOStatementCacheTest : public test::AttachedDatabaseTest {
protected:
    void SetUp() override {
        AttachedDatabaseTest::SetUp();
        Exec("create table T (A integer not null primary key, NAME varchar(20))");
        Exec("insert into T values (1, 'one')");
        Exec("insert into T values (2, 'two')");
        // An attachment made before a schema change does not go back to the pool: attach anew.
        Connection.Disconnect();
        Connection.Connect();
    }
    // The name of row A, read by a new cursor.
    std::string NameOf(int A) {
        TIB_Cursor Q(Session);
        Q.SetConnection(&Connection);
        Q.SetSQL(cByKey);
        Q.Prepare();
        Q.Param(0).SetAsInteger(A);
        Q.Open();
        return Q.Eof() ? "" : Q.Field(0).AsString();
    }

    static constexpr const char* cByKey = "select NAME from T where A = ?";
};

TEST_F(IBOStatementCacheTest, AStatementIsKeptPerAttachmentAndTextAndUsedByOneAtATime) {
    const std::size_t Before = IBStatementCache().IdleCount();
    EXPECT_EQ(NameOf(1), "one");
    EXPECT_EQ(IBStatementCache().IdleCount(), Before + 1) << "kept after its cursor closed";
    {
        // Two cursors of one text at once: the kept statement goes to the first, the second
        // prepares its own; rows of both interleave.
        TIB_Cursor First(Session), Second(Session);
        for (TIB_Cursor* Q : {&First, &Second}) {
            Q->SetConnection(&Connection);
            Q->SetSQL("select A from T order by A");
            Q->Open();
        }
        EXPECT_EQ(First.Field(0).AsInteger(), 1);
        Second.Next();
        EXPECT_EQ(Second.Field(0).AsInteger(), 2);
        EXPECT_EQ(First.Field(0).AsInteger(), 1);
        EXPECT_EQ(NameOf(2), "two") << "the kept statement of another text is taken meanwhile";
    }
    EXPECT_EQ(IBStatementCache().IdleCount(), Before + 3) << "both statements of the one text kept";

    // The least recently used go beyond the bound.
    for (std::size_t I = 0; I < TIB_StatementCache::MaxPerAttachment + 10; ++I) {
        TIB_Cursor Q(Session);
        Q.SetConnection(&Connection);
        Q.SetSQL("select " + std::to_string(I) + " from RDB$DATABASE");
        Q.Open();
    }
    EXPECT_EQ(IBStatementCache().IdleCount(), TIB_StatementCache::MaxPerAttachment);

    // Handed to the pool the attachment keeps them; detached, they are freed.
    Connection.DisconnectToPool();
    EXPECT_EQ(IBStatementCache().IdleCount(), TIB_StatementCache::MaxPerAttachment);
    Connection.Connect();
    EXPECT_EQ(NameOf(2), "two");
    Connection.Disconnect();
    ReleaseFirebirdAttachments();
    EXPECT_EQ(IBStatementCache().IdleCount(), 0u);
}

// Long texts (callers' filters) are not kept, and the texts an attachment keeps stay within their
// bound whatever their number.
TEST_F(IBOStatementCacheTest, LongTextsAreNotKeptAndTheKeptTextsStayWithinTheirBound) {
    auto Run = [&](const std::string& SQL) {
        TIB_Cursor Q(Session);
        Q.SetConnection(&Connection);
        Q.SetSQL(SQL);
        Q.Open();
        EXPECT_FALSE(Q.Eof());
    };
    // A select of the one row, Size bytes long with a literal; Tag makes it distinct.
    auto Text = [](std::size_t Size, int Tag) {
        const std::string Head = "select " + std::to_string(Tag) + ", '", Tail = "' from RDB$DATABASE";
        return Head + std::string(Size - Head.size() - Tail.size(), 'x') + Tail;
    };
    const std::size_t Before = IBStatementCache().IdleCount();
    Run(Text(TIB_StatementCache::MaxKeptText + 10, 0));
    EXPECT_EQ(IBStatementCache().IdleCount(), Before) << "a text over the bound is freed";
    Run(Text(TIB_StatementCache::MaxKeptText, 1));
    EXPECT_EQ(IBStatementCache().IdleCount(), Before + 1);
    // Texts of the largest kept size: as many as the attachment's bound takes, the newest.
    const std::size_t Fit = TIB_StatementCache::MaxTextPerAttachment / TIB_StatementCache::MaxKeptText;
    for (std::size_t I = 0; I < Fit + 5; ++I)
        Run(Text(TIB_StatementCache::MaxKeptText, 100 + static_cast<int>(I)));
    EXPECT_EQ(IBStatementCache().IdleCount(), Before + Fit);
    Connection.Disconnect();
    ReleaseFirebirdAttachments();
    EXPECT_EQ(IBStatementCache().IdleCount(), 0u);
}

// The engine refuses to drop an index a prepared statement uses; kept statements of idle
// attachments are freed before DDL runs, and none is kept until its transaction ends.
TEST_F(IBOStatementCacheTest, DDLFreesKeptStatementsAndKeepsNoneUntilItsTransactionEnds) {
    Exec("create index IX_T_NAME on T (NAME)");
    TIB_Session OtherSession;
    TIB_Connection Other(OtherSession);
    Other.DatabaseName = Database();
    Other.UserName = "SYSDBA";
    Other.Connect();
    {
        TIB_Cursor Q(OtherSession);
        Q.SetConnection(&Other);
        Q.SetSQL("select A from T where NAME = 'two'");
        Q.Open();
        EXPECT_EQ(Q.Field(0).AsInteger(), 2);
    }
    Other.DisconnectToPool();
    ASSERT_GE(IBStatementCache().IdleCount(), 1u);

    TIB_Transaction Change(Session);
    Change.SetConnection(&Connection);
    Exec("drop index IX_T_NAME", &Change);
    EXPECT_EQ(IBStatementCache().IdleCount(), 0u);
    EXPECT_EQ(NameOf(1), "one");
    EXPECT_EQ(IBStatementCache().IdleCount(), 0u) << "nothing kept while the change runs";
    Change.Commit();
    EXPECT_EQ(NameOf(1), "one");
    EXPECT_EQ(IBStatementCache().IdleCount(), 1u) << "kept again once it ended";

    // A change that rolls back ends it too.
    TIB_Transaction Undone(Session);
    Undone.SetConnection(&Connection);
    Exec("create index IX_T_NAME on T (NAME)", &Undone);
    Undone.Rollback();
    EXPECT_EQ(NameOf(2), "two");
    EXPECT_EQ(IBStatementCache().IdleCount(), 1u);
}

// A kept statement whose server handle is gone fails once and is prepared again; when the
// new prepare fails too, that error is the caller's and nothing is kept.
TEST_F(IBOStatementCacheTest, AKeptStatementGoneStaleIsPreparedAgainOnce) {
    const auto Spoil = [&](const std::string& SQL) {
        std::unique_ptr<TIB_PreparedStatement> Kept = IBStatementCache().Take(*Connection.Handle(), SQL);
        ASSERT_NE(Kept, nullptr);
        isc_stmt_handle Gone = Kept->Handle;
        IBFreeStatement(Gone);
        IBStatementCache().Give(*Connection.Handle(), SQL, std::move(Kept));
    };
    EXPECT_EQ(NameOf(1), "one");
    Spoil(cByKey);
    EXPECT_EQ(NameOf(2), "two");
    EXPECT_EQ(NameOf(1), "one") << "the statement prepared again is kept";

    Exec("create table U (A integer)");
    const std::string FromU = "select A from U";
    {
        TIB_Cursor Q(Session);
        Q.SetConnection(&Connection);
        Q.SetSQL(FromU);
        Q.Open();
    }
    Spoil(FromU);
    // Dropped behind the cache's back, as another process would.
    ISC_STATUS_ARRAY Status;
    isc_tr_handle Tr = 0;
    static const char Tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                               isc_tpb_nowait};
    isc_start_transaction(Status, &Tr, 1, Connection.Handle(), sizeof Tpb, Tpb);
    ASSERT_EQ(Status[1], 0);
    isc_dsql_execute_immediate(Status, Connection.Handle(), &Tr, 0, "drop table U", SQL_DIALECT_V6, nullptr);
    ASSERT_EQ(Status[1], 0);
    isc_commit_transaction(Status, &Tr);
    ASSERT_EQ(Status[1], 0);
    TIB_Cursor Q(Session);
    Q.SetConnection(&Connection);
    Q.SetSQL(FromU);
    try {
        Q.Open();
        ADD_FAILURE() << "read a dropped table";
    } catch (const EIB_ISCError& E) {
        EXPECT_THAT(E.Message(), HasSubstr("Table unknown"));
    }
    EXPECT_FALSE(Q.Prepared());
    EXPECT_EQ(IBStatementCache().Take(*Connection.Handle(), FromU), nullptr);
}

// 16 threads read through the connector, a connection per request from the pool, and a column
// is added between their requests: no request fails, and every reader sees the new column once the
// attachment it was using when the change was made has gone (the engine keeps describing the
// former columns to an attachment made before the change); each reads on until it sees it, within
// a time limit. The readers pause while the column is added: Firebird 3.0 can end the process
// ("invalid lock id") when a table is altered while another attachment of the process is
// rescanning it, an engine fault no client can work around.
TEST_F(IBOStatementCacheTest, AColumnAddedBetweenRequestsIsSeenByEveryReader) {
    TIBOServiceConnector Connector;
    Connector.DBLocation = ":" + Folder().Path().string();
    Connector.DBName = "test.fdb";
    Connector.DBUserID = "SYSDBA";
    std::atomic<bool> Added{false}, Paused{false};
    std::atomic<int> Failures{0}, Requests{0}, ReadersThatSawIt{0}, Inside{0};
    // Whether the request's record set has the new column.
    const auto Request = [&](int Key) {
        auto C = Connector.CreateConnection();
        C->SetProperty_Connected(true);
        auto R = C->CreateDBRecordset("select * from T where A = :A", "", false, nullptr);
        R->Prepare();
        R->ParamByName("A").SetProperty_AsInteger(Key);
        R->Open();
        if (R->EOF_() || R->FieldByName("NAME").GetProperty_AsString() != (Key == 1 ? "one" : "two"))
            ++Failures;
        ++Requests;
        return R->FindField("EXTRA") != nullptr;
    };
    std::vector<std::thread> Readers;
    const auto Limit = std::chrono::seconds(60);
    for (int T = 0; T < 16; ++T)
        Readers.emplace_back([&, T] {
            std::optional<std::chrono::steady_clock::time_point> Since;
            for (int I = 0;; ++I) {
                if (!Since && Added.load())
                    Since = std::chrono::steady_clock::now();
                while (Paused.load())
                    std::this_thread::yield();
                ++Inside;
                if (Paused.load()) {
                    --Inside;
                    continue;
                }
                bool Seen = false;
                try {
                    Seen = Request(1 + (T + I) % 2);
                } catch (const std::exception& E) {
                    ++Failures;
                    ADD_FAILURE() << E.what();
                }
                --Inside;
                if (Since && Seen && I >= 20) {
                    ++ReadersThatSawIt;
                    break;
                }
                if (Since && std::chrono::steady_clock::now() - *Since > Limit)
                    break;
            }
        });
    while (Requests.load() < 64)
        std::this_thread::yield();
    Paused = true;
    while (Inside.load() > 0)
        std::this_thread::yield();
    {
        auto C = Connector.CreateConnection();
        C->SetProperty_Connected(true);
        C->CreateDBRecordset("alter table T add EXTRA integer", "", true, nullptr)->Execute();
    }
    Added = true;
    Paused = false;
    for (std::thread& R : Readers)
        R.join();
    EXPECT_EQ(Failures.load(), 0);
    EXPECT_EQ(ReadersThatSawIt.load(), 16);
}

} // namespace
