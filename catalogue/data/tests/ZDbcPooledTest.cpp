/*
 * Drives the connection pool through a fake driver registered as "pooltest" and a millisecond
 * counter moved by hand, so idle time-outs, ping intervals and probe waits are checked without
 * sleeping. The fixture installs the counter before a test and restores the old one after it; the
 * tests acquire and return connections, then read the driver's recorded states, steps and connect
 * attempts to see what the pool did. Waiting for a slot is tested with real threads in real time.
 * The last tests check the option defaults, the splitting of a location into host and port, and
 * the lookup of drivers by protocol.
 */
#include <ombrel/dbc/ZDbcPooled.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <ombrel/runtime/Clock.h>

#include "FakeDriver.h"
#include "LogCapture.h"

namespace ombrel {
namespace {

using namespace std::chrono_literals;
using test::TFakeDriver;
using test::TFakeDriverRegistration;

// The runtime's counter, moved by hand.
std::atomic<std::int64_t> FakeNow{1000000};
// FakeNow is atomic because waiting threads may read it while a test moves it. It is not reset
// between tests, so they rely on differences and not on its value.
std::int64_t FakeCounter() { return FakeNow.load(); }

class ZDbcPooledTest : public ::testing::Test {
protected:
    // As a member the registration outlives the pool, which is a local of the test body, so the
    // driver is still registered while the pool closes its connections.
    ZDbcPooledTest() : Registration("pooltest") {}
    // SetMillisecondCounter returns the counter it replaces, which TearDown needs.
    void SetUp() override { OldCounter = SetMillisecondCounter(FakeCounter); }
    void TearDown() override { SetMillisecondCounter(OldCounter); }

    // Everything but the password is fixed, so another password is the short way to a second set
    // of parameters. Note the order: the pool takes database and password before the user.
    TZConnection* Acquire(TZConnectionPool& Pool, std::string_view Password = "pw") {
        return Pool.Acquire("pooltest", "db.local:3306", "catalog", Password, "ombrel");
    }

    TFakeDriverRegistration Registration;
    TMillisecondCounter OldCounter = nullptr;
};

// Reusing the returned connection costs no slot, while the other password and the host in another
// case take one each: 100 - 3 leaves 97.
TEST_F(ZDbcPooledTest, SameParametersGetTheSameConnectionAndOthersANewOne) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* First = Acquire(Pool);
    EXPECT_EQ(First->HostName(), "db.local:3306");
    Pool.ReturnToPool(First);
    EXPECT_EQ(Acquire(Pool), First);
    TZConnection* Other = Acquire(Pool, "other");
    EXPECT_NE(Other, First);
    // The comparison is exact: a host differing in case is another server.
    TZConnection* Upper = Pool.Acquire("pooltest", "DB.local:3306", "catalog", "pw", "ombrel");
    EXPECT_NE(Upper, First);
    EXPECT_EQ(Pool.ConnectionCount(), 3);
    EXPECT_EQ(Pool.FreeSlots(), 97);
    // Each new connection connected with the five values, then set read committed.
    auto States = Registration.Driver().Connections();
    ASSERT_EQ(States.size(), 3u);
    EXPECT_EQ(States[0]->Params.Location, "db.local:3306");
    EXPECT_EQ(States[0]->Params.Database, "catalog");
    EXPECT_EQ(States[0]->Params.User, "ombrel");
    EXPECT_EQ(States[0]->Params.Password, "pw");
    // The test sets no connect time-out; the 10 seconds come from the pool.
    EXPECT_EQ(States[0]->Params.ConnectTimeoutSeconds, 10);
    EXPECT_EQ(States[0]->Steps, std::vector<std::string>{"read committed"});
}

// Trace with the idle one returned at T: at T + 600000 ms the return of Kept leaves it open, at T
// + 600001 the next Acquire closes it. Kept was returned just 1 ms earlier, so it survives and is
// handed out, leaving one connection and 99 free slots.
TEST_F(ZDbcPooledTest, ConnectionIdleLongerThanIdleTimeoutIsClosedByTheNextCall) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* Kept = Acquire(Pool);
    TZConnection* Idle = Acquire(Pool, "idle");
    Pool.ReturnToPool(Idle);
    // The driver lists connections in the order they connected, so index 1 is the "idle" one.
    auto IdleState = Registration.Driver().Connections()[1];
    FakeNow += 10 * 60000; // exactly ten minutes: kept
    Pool.ReturnToPool(Kept);
    EXPECT_EQ(Pool.ConnectionCount(), 2);
    EXPECT_FALSE(IdleState->Closed);
    FakeNow += 1; // the idle one is now more than ten minutes old
    TZConnection* Again = Acquire(Pool);
    EXPECT_EQ(Again, Kept);
    EXPECT_EQ(Pool.ConnectionCount(), 1);
    EXPECT_TRUE(IdleState->Closed);
    EXPECT_EQ(Pool.FreeSlots(), 99);
}

TEST_F(ZDbcPooledTest, PingAfterTheIntervalDropsADeadConnectionAndOpensANewOne) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* First = Acquire(Pool);
    Pool.ReturnToPool(First);
    auto State = Registration.Driver().Connections()[0];
    FakeNow += 1000; // not more than the interval: handed out unpinged
    EXPECT_EQ(Acquire(Pool), First);
    EXPECT_EQ(State->Pings, 0);
    Pool.ReturnToPool(First);
    // One millisecond over the interval of 1000 makes the ping due; it succeeds, so the same
    // connection is handed out.
    FakeNow += 1001;
    EXPECT_EQ(Acquire(Pool), First);
    EXPECT_EQ(State->Pings, 1);
    Pool.ReturnToPool(First);
    State->Dead = true; // killed on the server
    FakeNow += 1001;
    // The ping fails, so the same call closes the old connection and opens another: the driver has
    // seen two connects, the pool holds one. Comparing Fresh with First would prove nothing, as a
    // new object may get the freed address.
    TZConnection* Fresh = Acquire(Pool);
    EXPECT_TRUE(State->Closed);
    EXPECT_EQ(Registration.Driver().Connections().size(), 2u);
    EXPECT_EQ(Pool.ConnectionCount(), 1);
    EXPECT_TRUE(Fresh->Ping());
}

// A connection whose statement found the server gone is closed when it comes back, even when
// it is handed out again within the ping interval; the server's other errors keep it.
TEST_F(ZDbcPooledTest, ConnectionThatLostTheServerIsClosedOnItsReturn) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* First = Acquire(Pool);
    auto State = Registration.Driver().Connections()[0];
    // An error the server itself reports shows that it still answers, so the return below keeps
    // the connection.
    Registration.Driver().FailStatements("broken", EDbcError("You have an error in your SQL syntax", 1064));
    EXPECT_THROW(First->DbcConnection().Execute("select broken", {}), EDbcError);
    Pool.ReturnToPool(First);
    EXPECT_FALSE(State->Closed);
    EXPECT_EQ(Acquire(Pool), First);
    State->Dead = true; // the server went away and came back
    EXPECT_THROW(First->DbcConnection().Execute("select 1", {}), EDbcError);
    Pool.ReturnToPool(First);
    EXPECT_TRUE(State->Closed);
    EXPECT_EQ(Pool.ConnectionCount(), 0);
    EXPECT_EQ(Pool.FreeSlots(), 100);
    // No ping is due after 10 ms, so the pool could not find the loss at the hand-out; the second
    // connect shows that the connection was already dropped at its return.
    FakeNow += 10; // well within the ping interval
    TZConnection* Fresh = Acquire(Pool);
    EXPECT_EQ(Registration.Driver().Connections().size(), 2u);
    EXPECT_NO_THROW(Fresh->DbcConnection().Execute("select 1", {}));
}

// The counter does not move here, yet the reuse is pinged. A connection just opened is not, hence
// one ping after two calls of Acquire.
TEST_F(ZDbcPooledTest, PingIntervalZeroPingsAtEveryHandOut) {
    TZConnectionPoolOptions Options;
    Options.PingInterval = 0;
    TZConnectionPool Pool{Options};
    TZConnection* First = Acquire(Pool);
    Pool.ReturnToPool(First);
    Acquire(Pool);
    EXPECT_EQ(Registration.Driver().Connections()[0]->Pings, 1);
}

// A failed connect must not cost a slot; if it did, the free slots would fall to 98, 97 and 96
// over the three tries.
TEST_F(ZDbcPooledTest, RefusedConnectLeavesTheFreeSlotsUnchanged) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* Held = Acquire(Pool);
    (void)Held;
    Registration.Driver().RefuseConnections("Can't connect to server on 'db.local' (111)");
    for (int I = 0; I < 3; ++I) {
        try {
            Acquire(Pool, "new");
            FAIL() << "connect should fail";
        } catch (const EDbcError& E) {
            EXPECT_STREQ(E.what(), "Can't connect to server on 'db.local' (111)");
        }
        EXPECT_EQ(Pool.FreeSlots(), 99);
        EXPECT_EQ(Pool.ConnectionCount(), 1);
    }
}

// A server that cannot be reached is probed, one connect at a time, after waits that double up
// to the bound; the callers meanwhile fail at once with the same clear text, the log has one line
// when it goes and one when it is back, and a server that only refuses a login opens nothing.
TEST_F(ZDbcPooledTest, AServerThatDoesNotAnswerIsProbedAfterGrowingWaits) {
    TZConnectionPoolOptions Options;
    Options.ProbeInterval = 500;
    Options.MaxProbeInterval = 2000;
    TZConnectionPool Pool{Options};
    test::TLogCapture Log;
    TFakeDriver& Driver = Registration.Driver();
    // The second argument makes the driver raise EDbcUnreachable, which starts the waits; a plain
    // refusal does not.
    Driver.RefuseConnections("Can't connect to server on 'db.local' (111)", true);
    // A step moves the clock, perhaps brings the server back, then acquires once; Tried says
    // whether the driver saw a connect. The waits are 500, 1000 and then 2000 ms, the bound:
    // nothing is tried at 499 ms, a probe goes out at 500, and likewise at 999 + 1 and 1999 + 1.
    // In the eleventh step the server is back but the probe is 1 ms away, so the call still fails;
    // the twelfth connects. The last step connects as well, since the connection before it is
    // still held.
    const struct {
        std::int64_t AdvanceMs;
        bool Back; // the server answers from this step on
        bool Tried, Connected;
    } Steps[] = {
        {0, false, true, false},     {0, false, false, false}, {499, false, false, false},  {1, false, true, false},
        {999, false, false, false},  {1, false, true, false},  {1999, false, false, false}, {1, false, true, false},
        {1999, false, false, false}, {1, false, true, false},  {1999, true, false, false},  {1, true, true, true},
        {0, true, true, true},
    };
    int Step = 0;
    for (const auto& S : Steps) {
        SCOPED_TRACE(Step++);
        FakeNow += S.AdvanceMs;
        if (S.Back)
            Driver.RefuseConnections("");
        const int Before = Driver.ConnectAttempts();
        try {
            Acquire(Pool, "new");
            EXPECT_TRUE(S.Connected);
        } catch (const EDbcUnreachable& E) {
            EXPECT_FALSE(S.Connected);
            // Callers get one fixed text whether or not their call was the probe; the driver's own
            // text goes into the log line checked below.
            EXPECT_EQ(E.what(), std::string(cDatabaseUnreachableMessage));
        }
        EXPECT_EQ(Driver.ConnectAttempts() - Before, S.Tried ? 1 : 0);
        // Failed probes and calls refused at once give their slot back, so free slots and open
        // connections add up to 100 after each step.
        EXPECT_EQ(Pool.FreeSlots() + Pool.ConnectionCount(), 100);
    }
    const auto Messages = Log.Messages();
    ASSERT_EQ(Messages.size(), 2u) << ::testing::PrintToString(Messages);
    EXPECT_EQ(Messages[0], "The database server pooltest://db.local:3306 does not answer (Can't connect to server on "
                           "'db.local' (111)): calls to it fail at once until a probe call gets an answer (the "
                           "first after 500 ms, each next one after twice the wait, at most 2000 ms)");
    EXPECT_EQ(Messages[1], "The database server pooltest://db.local:3306 answers again");

    // Refused logins say the server is there: every call tries and gets the server's own text.
    Driver.RefuseConnections("Access denied for user 'ombrel'");
    for (int I = 0; I < 3; ++I) {
        // The EDbcUnreachable handler stands first so that a back-off is told apart from the
        // server's own refusal.
        try {
            Acquire(Pool, "refused");
            ADD_FAILURE() << "connected";
        } catch (const EDbcUnreachable&) {
            ADD_FAILURE() << "backed off";
        } catch (const EDbcError& E) {
            EXPECT_STREQ(E.what(), "Access denied for user 'ombrel'");
        }
    }
    EXPECT_EQ(Log.Messages().size(), 2u);
}

// Nobody returns a connection, so the fourth call waits out its 150 ms. The fake counter stands
// still here, so the wait has to run on real time to end.
TEST_F(ZDbcPooledTest, PoolThatStaysBusyRaisesTheTimeOutWithTheCount) {
    TZConnectionPoolOptions Options;
    Options.MaxConnections = 3;
    Options.WaitTimeout = 150;
    TZConnectionPool Pool{Options};
    for (int I = 0; I < 3; ++I)
        Acquire(Pool);
    try {
        Acquire(Pool);
        FAIL() << "the pool is full";
    } catch (const EDbcError& E) {
        EXPECT_STREQ(E.what(), "Timeout expired waiting for pooled connection. Total connections opened 3");
    }
}

// Reverses the old rule that a waiter is not woken by a returned connection: it is served by
// the connection returned while it waits, long before its time-out.
TEST_F(ZDbcPooledTest, WaiterIsServedByAReturnedConnection) {
    TZConnectionPoolOptions Options;
    Options.MaxConnections = 2;
    Options.WaitTimeout = 60000;
    TZConnectionPool Pool{Options};
    TZConnection* A = Acquire(Pool);
    Acquire(Pool);
    auto Start = std::chrono::steady_clock::now();
    // The async policy forces a thread of its own; a deferred call would not start before get().
    // Waiter is declared after Pool, so its destructor, which waits for the thread, runs while the
    // pool still exists.
    auto Waiter = std::async(std::launch::async, [&] { return Acquire(Pool); });
    // The 100 ms let the waiter reach its wait; had it found a connection, the future would be
    // ready.
    EXPECT_EQ(Waiter.wait_for(100ms), std::future_status::timeout) << "no slot and no idle connection yet";
    Pool.ReturnToPool(A);
    // Ten seconds leave room for a slow machine but stay far below the 60 second WaitTimeout, so a
    // ready future means the waiter was woken.
    ASSERT_EQ(Waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(Waiter.get(), A);
    EXPECT_LT(std::chrono::steady_clock::now() - Start, 10s);
    EXPECT_EQ(Pool.ConnectionCount(), 2);
}

// A waiter for other parameters cannot use the returned connection, but takes the slot freed
// when that connection is dropped (its rollback failed).
TEST_F(ZDbcPooledTest, WaiterTakesAFreedSlot) {
    TZConnectionPoolOptions Options;
    Options.MaxConnections = 1;
    Options.WaitTimeout = 60000;
    TZConnectionPool Pool{Options};
    TZConnection* Held = Acquire(Pool);
    Held->StartTransaction();
    // Both conditions are needed: without the open transaction the return would not roll back, and
    // FailRollback would have no effect.
    Registration.Driver().Connections()[0]->FailRollback = true;
    auto Waiter = std::async(std::launch::async, [&] { return Acquire(Pool, "other"); });
    EXPECT_EQ(Waiter.wait_for(100ms), std::future_status::timeout);
    Pool.ReturnToPool(Held);
    ASSERT_EQ(Waiter.wait_for(10s), std::future_status::ready);
    // With one slot in the pool, a live "other" connection can exist only in the place of the
    // dropped one.
    TZConnection* Got = Waiter.get();
    EXPECT_EQ(Got->Password(), "other");
    EXPECT_EQ(Pool.ConnectionCount(), 1);
    EXPECT_TRUE(Registration.Driver().Connections()[0]->Closed);
}

// Idle connections of other parameters give their slots up at once: a process serving
// several databases never waits for connections nobody asks for.
TEST_F(ZDbcPooledTest, IdleConnectionsOfOtherParametersGiveUpTheirSlots) {
    TZConnectionPoolOptions Options;
    Options.MaxConnections = 2;
    Options.WaitTimeout = 60000;
    TZConnectionPool Pool{Options};
    TZConnection* Older = Acquire(Pool, "a");
    TZConnection* Newer = Acquire(Pool, "b");
    // The counter stands still between the two returns, so the choice of the connection to close
    // has to rest on their order and not on a time difference.
    Pool.ReturnToPool(Older);
    Pool.ReturnToPool(Newer);
    auto Got = std::async(std::launch::async, [&] { return Acquire(Pool, "c"); });
    ASSERT_EQ(Got.wait_for(10s), std::future_status::ready) << "waited for a slot held by an idle connection";
    EXPECT_EQ(Got.get()->Password(), "c");
    EXPECT_EQ(Pool.ConnectionCount(), 2);
    EXPECT_TRUE(Registration.Driver().Connections()[0]->Closed) << "the least recently used one is closed";
    EXPECT_FALSE(Registration.Driver().Connections()[1]->Closed);
    // The newer one was left idle and is still in the pool, so its parameters get the same object
    // back.
    EXPECT_EQ(Acquire(Pool, "b"), Newer);
}

TEST_F(ZDbcPooledTest, ReturnRollsBackAnOpenTransaction) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* Connection = Acquire(Pool);
    Connection->StartTransaction();
    Pool.ReturnToPool(Connection);
    EXPECT_FALSE(Connection->InTransaction());
    auto State = Registration.Driver().Connections()[0];
    // "read committed" comes from the connect and "start" from the test; the rollback is the
    // pool's.
    EXPECT_EQ(State->Steps, (std::vector<std::string>{"read committed", "start", "rollback"}));
    // A committed one is returned as it is.
    EXPECT_EQ(Acquire(Pool), Connection);
    Connection->StartTransaction();
    Connection->Commit();
    Pool.ReturnToPool(Connection);
    // With "commit" still the last step, the return added no rollback.
    EXPECT_EQ(State->Steps.back(), "commit");
    EXPECT_EQ(Pool.ConnectionCount(), 1);
}

TEST_F(ZDbcPooledTest, FailedRollbackDropsTheConnection) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* Connection = Acquire(Pool);
    Connection->StartTransaction();
    auto State = Registration.Driver().Connections()[0];
    State->FailRollback = true;
    // The failed rollback does not reach the caller: the return closes the connection instead, as
    // it may still hold the open transaction.
    Pool.ReturnToPool(Connection);
    EXPECT_TRUE(State->Closed);
    EXPECT_EQ(Pool.ConnectionCount(), 0);
    EXPECT_EQ(Pool.FreeSlots(), 100);
    // The freed slot can be used at once. FailRollback belongs to the old connection's state, so
    // the new one starts without it.
    EXPECT_NE(Acquire(Pool), nullptr);
}

// The pool must recognise its own connections before it acts: a normal return would roll the
// stranger's transaction back. Stranger stays owned by its unique_ptr, so a pool that took it in
// would lead to a second delete. A null pointer is ignored too.
TEST_F(ZDbcPooledTest, ConnectionNotFromThePoolIsIgnored) {
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    auto Stranger = CreateZeosConnection("pooltest", "h", "u", "d", "p");
    Stranger->StartTransaction();
    Pool.ReturnToPool(Stranger.get());
    Pool.ReturnToPool(nullptr);
    EXPECT_TRUE(Stranger->InTransaction());
    EXPECT_EQ(Pool.ConnectionCount(), 0);
}

TEST_F(ZDbcPooledTest, EightThreadsShareFourSlots) {
    // Eight threads contend in real time here, so the pool gets the real counter back for the run.
    SetMillisecondCounter(OldCounter);
    TZConnectionPoolOptions Options;
    Options.MaxConnections = 4;
    Options.WaitTimeout = 30000;
    TZConnectionPool Pool{Options};
    std::atomic<int> InUse{0}, MostInUse{0}, Failures{0};
    std::vector<std::thread> Threads;
    for (int T = 0; T < 8; ++T)
        Threads.emplace_back([&, T] {
            for (int I = 0; I < 200; ++I) {
                try {
                    // Two passwords over four slots make the threads compete for slots held by
                    // idle connections of the other kind as well as for their own.
                    TZConnection* C = Acquire(Pool, T % 2 ? "odd" : "even");
                    int Now = ++InUse;
                    int Seen = MostInUse;
                    // Raises MostInUse to Now. A failed exchange reloads Seen, so the loop ends
                    // when another thread has stored a value at least as large.
                    while (Now > Seen && !MostInUse.compare_exchange_weak(Seen, Now)) {
                    }
                    // Some rounds leave a transaction open, so returns also have to roll back
                    // under contention.
                    if (I % 7 == 0)
                        C->StartTransaction();
                    // The count must drop before the return. Afterwards another thread could take
                    // the connection and count itself while this one was still counted, showing 5
                    // users of 4 slots.
                    --InUse;
                    Pool.ReturnToPool(C);
                } catch (...) {
                    // An exception leaving the thread's function would end the whole process, so
                    // it is counted and checked after the join.
                    ++Failures;
                }
            }
        });
    for (auto& Thread : Threads)
        Thread.join();
    SetMillisecondCounter(FakeCounter);
    EXPECT_EQ(Failures, 0);
    EXPECT_LE(MostInUse, 4);
    EXPECT_LE(Pool.ConnectionCount(), 4);
}

// IdleTimeout is in minutes, its 10 being the 600000 ms of the idle test, while the intervals are
// in milliseconds. The ping needs strictly more than the interval: 6000 - 5000 is not enough, 6001
// - 5000 is. Zero is a case apart, elapsed even when no time has passed.
TEST(ZDbcPooledOptionsTest, DefaultsAndPingInterval) {
    TZConnectionPoolOptions Options;
    EXPECT_EQ(Options.IdleTimeout, 10);
    EXPECT_EQ(Options.PingInterval, 1000);
    EXPECT_EQ(Options.WaitTimeout, 120000u);
    EXPECT_EQ(Options.MaxConnections, 100);
    EXPECT_FALSE(Options.IsPingIntervalElapsed(5000, 6000));
    EXPECT_TRUE(Options.IsPingIntervalElapsed(5000, 6001));
    Options.PingInterval = 0;
    EXPECT_TRUE(Options.IsPingIntervalElapsed(5000, 5000));
}

TEST(DbcDriverTest, LocationsSplitIntoHostAndPort) {
    struct Case {
        const char* Location;
        const char* Host;
        std::uint16_t Port;
    };
    // A location without a port gives 0. Square brackets keep the colons of an IPv6 address apart
    // from the port's and are removed from the host.
    const Case Good[] = {{"db", "db", 0},
                         {"db:3307", "db", 3307},
                         {"127.0.0.1:1", "127.0.0.1", 1},
                         {"", "", 0},
                         {"[::1]:3306", "::1", 3306},
                         {"[::1]", "::1", 0},
                         {"h:65535", "h", 65535}};
    for (const Case& C : Good) {
        std::string Host;
        // Starts at 99 so that a port of 0 must have been written by the call.
        std::uint16_t Port = 99;
        SplitDbcLocation(C.Location, Host, Port);
        EXPECT_EQ(Host, C.Host) << C.Location;
        EXPECT_EQ(Port, C.Port) << C.Location;
    }
    // Refused are an empty port, 0 (which stands for no port), 65536 as one above the range, a
    // letter among the digits, a sign, text after the closing bracket, and a blank before the
    // digits.
    for (const char* Bad : {"db:", "db:0", "db:65536", "db:33o6", "db:-1", "[::1]x", "db: 3306"}) {
        std::string Host;
        std::uint16_t Port = 0;
        EXPECT_THROW(SplitDbcLocation(Bad, Host, Port), EDbcError) << Bad;
    }
}

TEST(DbcDriverTest, UnknownProtocolRaisesAndRegistrationRestores) {
    EXPECT_THROW(FindDbcDriver("nosuch"), EDbcError);
    try {
        CreateZeosConnection("nosuch", "h", "u", "d", "p");
    } catch (const EDbcError& E) {
        EXPECT_STREQ(E.what(), "No database driver for protocol \"nosuch\"");
    }
    {
        // The registration lasts for this block. Nothing was registered under the name before, so
        // restoring means that the lookup after the block raises again.
        TFakeDriverRegistration Fake("nosuch");
        EXPECT_EQ(FindDbcDriver("nosuch").get(), &Fake.Driver());
        EXPECT_THROW(FindDbcDriver("NOSUCH"), EDbcError) << "protocols are case-sensitive";
    }
    EXPECT_THROW(FindDbcDriver("nosuch"), EDbcError);
}

} // namespace
} // namespace ombrel
