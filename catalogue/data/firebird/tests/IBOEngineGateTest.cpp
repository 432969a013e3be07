// The embedded engine's gates: their bound, the order they let waiting requests in, a thread's own
// passes, places stepped out of, requests that hold or wait for a row while others wait for the
// gate, and web requests' places (on embedded databases).

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FirebirdTestSupport.h"
#include "IBOConnection.h"
#include "IBOEngineGate.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

#include <ombrel/runtime/RequestWork.h>
#include <ombrel/runtime/StatementWatch.h>

using namespace ombrel;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

namespace {

// Waits (at most 60 s) until Ready holds; false when it never did.
template <class TReady>
bool Eventually(TReady Ready) {
    const auto Until = std::chrono::steady_clock::now() + 60s;
    while (!Ready()) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(EngineGate, NoMoreThanItsSizeWorkAtOnceAndEveryoneGetsIn) {
    TIB_EngineGate Gate(3);
    std::atomic<int> Inside{0}, Most{0}, Done{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 12; ++T)
        Threads.emplace_back([&] {
            for (int I = 0; I < 200; ++I) {
                TIB_EngineGate::TPass Pass = Gate.Enter();
                const int Now = ++Inside;
                int Seen = Most.load();
                while (Now > Seen && !Most.compare_exchange_weak(Seen, Now)) {
                }
                std::this_thread::yield();
                --Inside;
            }
            ++Done;
        });
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Done, 12);
    EXPECT_LE(Most, 3);
    EXPECT_EQ(Gate.Inside(), 0u);
    EXPECT_EQ(Gate.Waiting(), 0u);
}

TEST(EngineGate, WaitingRequestsGetInInTheOrderTheyCame) {
    TIB_EngineGate Gate(1);
    TIB_EngineGate::TPass Holder = Gate.Enter();
    std::mutex Lock;
    std::vector<int> Order;
    std::vector<std::thread> Threads;
    for (int T = 0; T < 6; ++T) {
        Threads.emplace_back([&, T] {
            TIB_EngineGate::TPass Pass = Gate.Enter();
            std::lock_guard Guard(Lock);
            Order.push_back(T);
        });
        // The next one comes only once this one waits.
        ASSERT_TRUE(Eventually([&] { return Gate.Waiting() == static_cast<std::size_t>(T) + 1; }));
    }
    Holder.Leave();
    for (std::thread& T : Threads)
        T.join();
    EXPECT_EQ(Order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(EngineGate, AThreadHoldingAPassPassesAgainAndLeavesWithItsLast) {
    TIB_EngineGate Gate(1);
    TIB_EngineGate::TPass First = Gate.Enter();
    auto Other = std::async(std::launch::async, [&] { TIB_EngineGate::TPass Pass = Gate.Enter(); });
    ASSERT_TRUE(Eventually([&] { return Gate.Waiting() == 1; }));
    // A cursor of this thread is open: its next statement must not wait behind the other thread.
    TIB_EngineGate::TPass Second = Gate.Enter();
    EXPECT_TRUE(Second.Held());
    First.Leave();
    EXPECT_EQ(Other.wait_for(50ms), std::future_status::timeout) << "the thread's place is still in use";
    EXPECT_EQ(Gate.Inside(), 1u);
    Second.Leave();
    Other.get();
    EXPECT_EQ(Gate.Inside(), 0u);
}

// A statement closed by the next user of its connection leaves its pass on another thread: the
// place it held is given back all the same, and the thread it came from enters afresh.
TEST(EngineGate, APassLeftOnAnotherThreadGivesItsPlaceBack) {
    TIB_EngineGate Gate(1);
    TIB_EngineGate::TPass Carried;
    std::thread([&] { Carried = Gate.Enter(); }).join();
    Carried.Leave();
    EXPECT_EQ(Gate.Inside(), 0u);
    TIB_EngineGate::TPass Here = Gate.Enter();
    auto Other = std::async(std::launch::async, [&] { TIB_EngineGate::TPass Pass = Gate.Enter(); });
    EXPECT_EQ(Other.wait_for(50ms), std::future_status::timeout) << "the gate holds one";
    Here.Leave();
    EXPECT_EQ(Other.wait_for(60s), std::future_status::ready) << "a place was lost";
    EXPECT_EQ(Gate.Inside(), 0u);

    // Carried away while its thread goes on: the thread's next pass still waits its turn once the
    // carried one has gone.
    TIB_EngineGate::TPass Mine = Gate.Enter();
    TIB_EngineGate::TPass Away = std::move(Mine);
    std::thread([&] { Away.Leave(); }).join();
    EXPECT_EQ(Gate.Inside(), 0u);
}

TEST(EngineGate, AGateMadeWiderLetsWaitingRequestsIn) {
    TIB_EngineGate Gate(1);
    TIB_EngineGate::TPass Holder = Gate.Enter();
    auto A = std::async(std::launch::async, [&] { TIB_EngineGate::TPass Pass = Gate.Enter(); });
    auto B = std::async(std::launch::async, [&] { TIB_EngineGate::TPass Pass = Gate.Enter(); });
    ASSERT_TRUE(Eventually([&] { return Gate.Waiting() == 2; }));
    Gate.SetSize(3);
    A.get();
    B.get();
    EXPECT_EQ(Gate.Inside(), 1u);
    Gate.SetSize(0);
    EXPECT_EQ(Gate.Size(), 1u) << "a gate lets one in at least";
}

// A place of its own: waited for in order, given to the next in line while its holder steps out
// and taken back at once, over the size if need be; a waiter goes in over the size once its time
// is up; every place is given back once.
TEST(EngineGate, APlaceOfItsOwnStepsOutAndComesBackWithoutWaiting) {
    TIB_EngineGate Gate(1);
    TIB_EngineGate::TPass Holder = Gate.EnterBy(std::chrono::steady_clock::now() + 60s);
    auto Next = std::async(std::launch::async, [&] {
        TIB_EngineGate::TPass Pass = Gate.EnterBy(std::chrono::steady_clock::now() + 60s);
        EXPECT_EQ(Gate.Inside(), 1u);
        return Pass;
    });
    ASSERT_TRUE(Eventually([&] { return Gate.Waiting() == 1; }));
    Holder.StepOut();
    TIB_EngineGate::TPass NextPass = Next.get();
    Holder.StepIn();
    EXPECT_EQ(Gate.Inside(), 2u) << "coming back goes in over the size";
    Holder.StepOut();
    Holder.Leave();
    EXPECT_EQ(Gate.Inside(), 1u) << "a pass stepped out leaves no second place";
    NextPass.Leave();
    EXPECT_EQ(Gate.Inside(), 0u);

    TIB_EngineGate::TPass Full = Gate.EnterBy(std::chrono::steady_clock::now() + 60s);
    const auto Before = std::chrono::steady_clock::now();
    TIB_EngineGate::TPass Late = Gate.EnterBy(Before + 100ms);
    EXPECT_GE(std::chrono::steady_clock::now() - Before, 100ms);
    EXPECT_TRUE(Late.Held());
    EXPECT_EQ(Gate.Inside(), 2u);
    EXPECT_EQ(Gate.Waiting(), 0u);
    EXPECT_EQ(Gate.GaveUp(), 1u);
    Late.Leave();
    Full.Leave();
    EXPECT_EQ(Gate.Inside(), 0u);
}

// One attachment of its own with a transaction that waits on row locks for at most LockSeconds.
struct TRequest {
    TIB_Session Session;
    TIB_Connection Connection{Session};
    TIB_Transaction Writes{Session};

    TRequest(const std::string& Database, int LockSeconds) {
        Connection.DatabaseName = Database;
        Connection.UserName = "SYSDBA";
        Connection.Connect();
        Writes.SetConnection(&Connection);
        Writes.Isolation = tiCommitted;
        Writes.LockWait = true;
        Writes.LockTimeout = LockSeconds;
    }
    // Takes row ID in the transaction, waiting for its holder: the locking select the data
    // connections run before an update.
    void Take(int ID) {
        TIB_Cursor C(Session);
        C.SetConnection(&Connection);
        C.SetTransaction(&Writes);
        C.SetSQL("select V from T where ID = " + std::to_string(ID) + " with lock");
        C.Open();
    }
    void Write(const std::string& SQL) {
        TIB_DSQL S(Session);
        S.SetConnection(&Connection);
        S.SetTransaction(&Writes);
        S.SetSQL(SQL);
        S.Execute();
    }
    // A read without a transaction of its own (the connection's read-only one).
    std::string Read(const std::string& SQL) {
        TIB_Cursor C(Session);
        C.SetConnection(&Connection);
        C.SetSQL(SQL);
        C.Open();
        return C.Field(0).AsString();
    }
};

class EngineGateOnADatabase : public test::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        FSize = IBEngineGate().Size();
        FRequestSize = IBRequestGate().Size();
        TRequest R(Database(), 0);
        R.Write("create table T (ID integer primary key, V integer)");
        R.Writes.Commit();
        R.Write("insert into T values (1, 0)");
        R.Write("insert into T values (2, 0)");
        R.Writes.Commit();
    }
    void TearDown() override {
        IBEngineGate().SetSize(FSize);
        IBRequestGate().SetSize(FRequestSize);
        EmbeddedDatabaseTest::TearDown();
    }
    // Waits until Count statements wait on a row lock (mon$statements of every attachment).
    bool WaitingOnRows(int Count) {
        TRequest Watcher(Database(), 0);
        return Eventually([&] {
            return Watcher.Read("select count(*) from mon$statements where mon$state = 1 and "
                                "mon$sql_text starting with 'select V from T where ID = 1 with lock'") ==
                   std::to_string(Count);
        });
    }

private:
    std::size_t FSize = 1, FRequestSize = 1;
};

// A cursor holds its pass until its rows are all read. In a read-only transaction it reads them
// ahead, so a short result gives its place back at Open, before the caller has read a row, and a
// result longer than the read-ahead keeps it until the last rows are read; in a transaction that
// writes, it reads a row at a time and keeps the place until the end. Either way every row comes
// in order.
TEST_F(EngineGateOnADatabase, ACursorHoldsItsPassUntilItsRowsAreAllRead) {
    IBEngineGate().SetSize(4);
    TRequest R(Database(), 0);
    // Rows of some 1 KB, half as many bytes again as one read-ahead.
    const int Long = static_cast<int>(TIB_Cursor::ReadAheadBytes * 3 / 2 / 1000);
    R.Write("create table W (ID integer, V varchar(1000))");
    R.Writes.Commit();
    R.Write("execute block as declare i integer = 1; begin while (i <= " + std::to_string(Long) +
            ") do begin insert into W values (:i, lpad('', 1000, 'x')); i = i + 1; end end");
    R.Writes.Commit();
    struct Case {
        std::string Table;
        bool Writes, Unidirectional;
        int Rows;
        // The place free once Open returns; else, read-only, free from a row past the first.
        bool FreeAtOpen;
    };
    for (const Case& C :
         {Case{"T", false, false, 2, true}, Case{"T", false, true, 2, true}, Case{"T", true, false, 2, false},
          Case{"T", true, true, 2, false}, Case{"W", false, false, Long, false}, Case{"W", false, true, Long, false}}) {
        const std::string Name = C.Table + (C.Writes ? " writes" : " read-only") + (C.Unidirectional ? " forward" : "");
        TIB_Transaction Writes(R.Session);
        Writes.SetConnection(&R.Connection);
        Writes.Isolation = tiCommitted;
        TIB_Cursor Cursor(R.Session);
        Cursor.SetConnection(&R.Connection);
        if (C.Writes)
            Cursor.SetTransaction(&Writes);
        Cursor.Unidirectional = C.Unidirectional;
        Cursor.SetSQL("select ID, V from " + C.Table + " order by ID");
        Cursor.Open();
        EXPECT_EQ(IBEngineGate().Inside(), C.FreeAtOpen ? 0u : 1u) << Name;
        int FreedAt = IBEngineGate().Inside() == 0 ? 0 : -1;
        int Rows = 0;
        for (; !Cursor.Eof(); Cursor.Next()) {
            ++Rows;
            ASSERT_EQ(Cursor.Field(0).AsInteger(), Rows) << Name;
            ASSERT_EQ(Cursor.RecNo(), Rows) << Name;
            if (FreedAt < 0 && IBEngineGate().Inside() == 0)
                FreedAt = Rows;
        }
        EXPECT_EQ(Rows, C.Rows) << Name;
        EXPECT_EQ(IBEngineGate().Inside(), 0u) << Name;
        if (!C.FreeAtOpen && C.Writes) {
            EXPECT_EQ(FreedAt, -1) << Name << ": a row at a time, the place is kept until the end";
        } else if (!C.FreeAtOpen) {
            EXPECT_THAT(FreedAt, ::testing::AllOf(::testing::Gt(1), ::testing::Lt(C.Rows))) << Name;
        }
        Cursor.Close();
        Writes.Commit();
    }
    R.Write("update T set V = 5 where ID = 1");
    EXPECT_EQ(IBEngineGate().Inside(), 0u) << "a transaction that waits on rows takes no pass";
    R.Writes.Commit();
}

// The gate lets one request in at a time. A request holds a row; four wait for it in their
// transactions and two read on. The holder's read and commit go through the gate at once, so the
// waiters get the row as soon as it is committed, long before their lock wait would end.
TEST_F(EngineGateOnADatabase, ARequestHoldingARowNeverWaitsBehindTheRequestsWaitingForIt) {
    IBEngineGate().SetSize(1);
    TRequest Holder(Database(), 60);
    Holder.Take(1);
    Holder.Write("update T set V = V + 1 where ID = 1");
    std::vector<std::future<std::string>> Writers;
    for (int I = 0; I < 4; ++I)
        Writers.push_back(std::async(std::launch::async, [&] {
            try {
                TRequest W(Database(), 60);
                W.Take(1);
                W.Write("update T set V = V + 1 where ID = 1");
                W.Writes.Commit();
                return std::string("written");
            } catch (const EIB_ISCError& E) {
                return E.Message();
            }
        }));
    std::atomic<bool> Stop{false};
    std::vector<std::future<int>> Readers;
    for (int I = 0; I < 2; ++I)
        Readers.push_back(std::async(std::launch::async, [&] {
            TRequest R(Database(), 0);
            int Reads = 0;
            for (; !Stop; ++Reads)
                R.Read("select V from T where ID = 2");
            return Reads;
        }));
    ASSERT_TRUE(WaitingOnRows(4));
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_EQ(Holder.Read("select V from T where ID = 2"), "0");
    Holder.Writes.Commit();
    for (auto& W : Writers)
        EXPECT_EQ(W.get(), "written");
    Stop = true;
    for (auto& R : Readers)
        EXPECT_GT(R.get(), 0);
    // The writers took turns on the row after the commit: their lock wait (60 s) never ran out.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 50s);
    EXPECT_EQ(Holder.Read("select V from T where ID = 1"), "5");
}

// The one way a request can wait for the gate while holding a row: another request holds the
// only pass with an open cursor while it waits for that row. Neither waits longer than the lock
// wait: the waiter's wait ends with the lock's time-out, which frees its pass.
TEST_F(EngineGateOnADatabase, APassHeldWhileWaitingForARowIsFreedByTheLockWait) {
    IBEngineGate().SetSize(1);
    TRequest Holder(Database(), 1);
    Holder.Take(1);
    auto Waiter = std::async(std::launch::async, [&] {
        // A lock wait of seconds, so that the check below sees the held pass even while a loaded
        // machine keeps this thread from running for a while.
        TRequest W(Database(), 5);
        TIB_Cursor Open(W.Session);
        Open.SetConnection(&W.Connection);
        Open.SetSQL("select ID from T order by ID");
        Open.Open(); // holds the pass: one of two rows fetched
        try {
            W.Take(1);
            return std::string("taken");
        } catch (const EIB_ISCError& E) {
            return E.Message();
        }
    });
    // The waiter's cursor is open; its locking select waits for the row (the pass is its thread's,
    // and nobody else can look at the monitoring tables meanwhile).
    ASSERT_TRUE(Eventually([] { return IBEngineGate().Inside() == 1; }));
    EXPECT_EQ(Holder.Read("select V from T where ID = 2"), "0");
    // The engine reports a locking select's lock time-out as an update conflict.
    EXPECT_THAT(Waiter.get(), HasSubstr("ISC ERROR CODE:335544336"));
    Holder.Writes.Commit();
    EXPECT_EQ(IBEngineGate().Inside(), 0u);
}

// A web request takes its place among the requests on the embedded engine with its first
// attachment and keeps it, over its later attachments, until it ends; it gives it to the next
// request while it waits for another party. Threads outside a request take none.
TEST_F(EngineGateOnADatabase, AWebRequestHoldsItsPlaceFromItsFirstAttachmentToItsEnd) {
    TIB_EngineGate& Gate = IBRequestGate();
    Gate.SetSize(1);
    {
        TRequest Outside(Database(), 0);
        EXPECT_EQ(Gate.Inside(), 0u);
    }
    std::promise<void> Waited, Go, Back;
    auto Request = std::async(std::launch::async, [&] {
        TRequestStatementScope Scope(nullptr);
        TRequest First(Database(), 0);
        EXPECT_EQ(Gate.Inside(), 1u);
        {
            TRequest Second(Database(), 0);
            EXPECT_EQ(Second.Read("select count(*) from T"), "2");
        }
        {
            TOutsideWait Waiting;
            EXPECT_EQ(Gate.Inside(), 0u);
            Waited.set_value();
            Go.get_future().wait();
        }
        EXPECT_EQ(Gate.Inside(), 2u) << "back over the size, beside the request that came meanwhile";
        Back.set_value();
    });
    Waited.get_future().wait();
    auto Other = std::async(std::launch::async, [&] {
        TRequestStatementScope Scope(nullptr);
        TRequest R(Database(), 0);
        EXPECT_EQ(Gate.Inside(), 1u);
        Go.set_value();
        Back.get_future().wait();
    });
    Other.get();
    Request.get();
    EXPECT_EQ(Gate.Inside(), 0u);
}

} // namespace
