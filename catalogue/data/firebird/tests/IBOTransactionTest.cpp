// Transactions on embedded databases: isolation levels, lock wait, the messages of lock and
// update conflicts that the data sources' deadlock rule searches, and the connection's own
// transactions for statements that have none.

#include <chrono>
#include <future>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FirebirdTestSupport.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

using namespace ombrel;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// One attachment with its session, a transaction and a statement in it.
struct TAttachment {
    // The session stands first because the connection and the transaction are built on it; members
    // are destroyed in reverse order, so it also goes last.
    TIB_Session Session;
    TIB_Connection Connection{Session};
    TIB_Transaction Transaction{Session};

    // Sets isolation and lock wait before any statement runs. The transaction is not started here,
    // so its view of the data begins with the first statement executed in it.
    explicit TAttachment(const std::string& Database, TIB_Isolation Isolation, bool LockWait) {
        Connection.DatabaseName = Database;
        Connection.UserName = "SYSDBA";
        Connection.Connect();
        Transaction.SetConnection(&Connection);
        Transaction.Isolation = Isolation;
        Transaction.LockWait = LockWait;
    }
    // Runs the statement and leaves the transaction open, with its row locks held, until the
    // caller commits or rolls back.
    void Exec(const std::string& SQL) {
        TIB_DSQL S(Session);
        S.SetConnection(&Connection);
        S.SetTransaction(&Transaction);
        S.SetSQL(SQL);
        S.Execute();
    }
    // Returns the first column of the first row as text. The cursor goes at the return but the
    // transaction stays open, so a second call can show whether its view has moved on.
    std::string Value(const std::string& SQL) {
        TIB_Cursor C(Session);
        C.SetConnection(&Connection);
        C.SetTransaction(&Transaction);
        C.SetSQL(SQL);
        C.Open();
        return C.Field(0).AsString();
    }
};

class IBOTransactionTest : public test::EmbeddedDatabaseTest {
protected:
    // Gives each test one committed row, ID 1 with V 0. The table is committed before the insert,
    // since Firebird lets a new table be used only after that.
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        TAttachment A(Database(), tiCommitted, false);
        A.Exec("create table T (ID integer primary key, V integer)");
        A.Transaction.Commit();
        A.Exec("insert into T values (1, 0)");
        A.Transaction.Commit();
    }
    // Attaches C, which has no transaction of its own.
    void Attach(TIB_Connection& C) {
        C.DatabaseName = Database();
        C.UserName = "SYSDBA";
        C.Connect();
    }
};

TEST_F(IBOTransactionTest, UpdateConflictInWaitFailsAfterTheFirstCommitsWithTheDeadlockCode) {
    TAttachment First(Database(), tiCommitted, true);
    TAttachment Second(Database(), tiCommitted, true);
    First.Exec("update T set V = 1 where ID = 1");
    // Needs a thread of its own, because the update blocks until First ends. With deferred launch
    // it would not start before get. The error is caught inside and returned as text for the main
    // thread to compare.
    auto Waiting = std::async(std::launch::async, [&] {
        try {
            Second.Exec("update T set V = 2 where ID = 1");
            return std::string("no error");
        } catch (const EIB_ISCError& E) {
            return E.Message();
        }
    });
    // The second update is running (waiting on the row lock) before the first commits.
    TAttachment Watcher(Database(), tiCommitted, false);
    bool Running = false;
    // At most 600 rounds with 50 ms between them, about 30 seconds, before the test gives up.
    for (int I = 0; I < 600 && !Running; ++I) {
        Running = Watcher.Value("select count(*) from mon$statements where mon$state = 1 and "
                                "mon$sql_text starting with 'update T set V = 2'") == "1";
        // Firebird's monitoring tables keep one picture per transaction, so each round must end
        // its transaction to see the present state in the next.
        Watcher.Transaction.Commit();
        if (!Running)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(Running);
    EXPECT_EQ(Waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "the second update waits for the first transaction";
    // The commit ends the wait. The second update then fails instead of overwriting the value it
    // had not seen.
    First.Transaction.Commit();
    const std::string Message = Waiting.get();
    EXPECT_THAT(Message, StartsWith("ISC ERROR CODE:335544336\r\n"));
    EXPECT_THAT(Message, HasSubstr("update conflicts with concurrent update"));
    Second.Transaction.Rollback();
    // Read in a new transaction after the rollback: the first update's 1 stands, not 2.
    EXPECT_EQ(Second.Value("select V from T"), "1");
}

// First never commits here, so the error can only come from the refusal to wait. The code in the
// message and the one from ErrorCode must agree.
TEST_F(IBOTransactionTest, LockConflictWithoutWaitFailsAtOnce) {
    TAttachment First(Database(), tiConcurrency, false);
    TAttachment Second(Database(), tiConcurrency, false);
    First.Exec("update T set V = 1 where ID = 1");
    try {
        Second.Exec("update T set V = 2 where ID = 1");
        ADD_FAILURE() << "no conflict";
    } catch (const EIB_ISCError& E) {
        EXPECT_THAT(E.Message(), StartsWith("ISC ERROR CODE:335544336\r\n"));
        EXPECT_THAT(E.Message(), HasSubstr("update conflicts with concurrent update"));
        EXPECT_EQ(E.ErrorCode(), 335544336);
    }
}

TEST_F(IBOTransactionTest, IsolationLevelsSeeWhatTheyShould) {
    TAttachment Writer(Database(), tiCommitted, false);
    TAttachment Snapshot(Database(), tiConcurrency, false);
    TAttachment Committed(Database(), tiCommitted, false);
    TAttachment Stable(Database(), tiConsistency, false);
    // These reads start the three transactions while V is still 0. Without the first one, the
    // snapshot would begin after the write and see 5.
    EXPECT_EQ(Snapshot.Value("select V from T"), "0");
    EXPECT_EQ(Committed.Value("select V from T"), "0");
    EXPECT_EQ(Stable.Value("select V from T"), "0");
    // A table-stability snapshot locks the tables it read against other writers.
    EXPECT_THROW(Writer.Exec("update T set V = 5 where ID = 1"), EIB_ISCError);
    // Ending the table-stability transaction gives up its lock, and Writer drops its failed
    // attempt, so the same update now goes through.
    Stable.Transaction.Commit();
    Writer.Transaction.Rollback();
    Writer.Exec("update T set V = 5 where ID = 1");
    Writer.Transaction.Commit();
    // After the commit the snapshot still shows the value from its start, while the read-committed
    // transaction, also never restarted, shows the new one.
    EXPECT_EQ(Snapshot.Value("select V from T"), "0");
    EXPECT_EQ(Committed.Value("select V from T"), "5");
}

TEST_F(IBOTransactionTest, StatementsWithoutATransactionCommitEachExecution) {
    TIB_Session Session;
    TIB_Connection C(Session);
    Attach(C);
    TIB_Cursor Open(Session);
    Open.SetConnection(&C);
    Open.SetSQL("select ID from T");
    Open.Open();
    TIB_DSQL S(Session);
    S.SetConnection(&C);
    S.SetSQL("update T set V = 7");
    // No commit follows: the execution commits by itself, which the read of 7 from another
    // attachment below proves.
    S.Execute();
    EXPECT_TRUE(Open.Active()) << "an automatic commit keeps open cursors";
    EXPECT_EQ(Open.Field(0).AsInteger(), 1);
    TAttachment Other(Database(), tiCommitted, false);
    EXPECT_EQ(Other.Value("select V from T"), "7");
    Open.Close();
    EXPECT_FALSE(C.DefaultTransaction().InTransaction());
}

// Without a transaction of its own, a plain select reads in the connection's read-only
// transaction, whose commit writes nothing; every other statement writes in the read-write one.
TEST_F(IBOTransactionTest, PlainSelectsWithoutATransactionReadInAReadOnlyOne) {
    TIB_Session Session;
    TIB_Connection C(Session);
    Attach(C);
    // The locking select and the update would be refused in a read-only transaction.
    struct TCase {
        const char* SQL;
        const char* Value;
    };
    // The first statement asks the server whether its own transaction is read-only, and 1 means
    // yes. The other two need a transaction that may write, so getting their value back shows that
    // they were given one.
    const TCase Cases[] = {
        {"select mon$read_only from mon$transactions where mon$transaction_id = current_transaction", "1"},
        {"select ID from T where ID = 1 for update with lock", "1"},
        {"update T set V = 8 where ID = 1 returning V", "8"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.SQL);
        TIB_Cursor Cursor(Session);
        Cursor.SetConnection(&C);
        Cursor.SetSQL(Case.SQL);
        Cursor.Open();
        EXPECT_EQ(Cursor.Field(0).AsString(), Case.Value);
        // The transaction lasts as long as the cursor; once this closes, neither of the
        // connection's own transactions may remain open.
        Cursor.Close();
        EXPECT_FALSE(C.DefaultReadTransaction().InTransaction());
        EXPECT_FALSE(C.DefaultTransaction().InTransaction());
    }
    TAttachment Other(Database(), tiCommitted, false);
    EXPECT_EQ(Other.Value("select V from T"), "8");
    // A write refused in the read-only transaction is no plain select.
    TIB_DSQL Insert(Session);
    Insert.SetConnection(&C);
    Insert.SetSQL("insert into T values (2, 0)");
    Insert.Execute();
    // Other is still in the transaction that read V above. As it is read committed, it sees the
    // row committed since, which makes two.
    EXPECT_EQ(Other.Value("select count(*) from T"), "2");
}

} // namespace
