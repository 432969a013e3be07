/*
 * Drives the connection pool against a live MariaDB server and checks what it does with
 * connections that die, fail to open or come back with work unfinished. The fixture's two helpers
 * carry the tests: one takes a connection from the pool, the other runs a statement and reads a
 * single number. The server object acts as a second session that kills connections or writes to
 * the same table. Comparing connection_id() before and after shows whether a hand-out is the old
 * server session or a new one.
 */
#include <ombrel/dbc/ZDbcPooled.h>

#include <gtest/gtest.h>

#include <thread>

#include "MariaDbServer.h"

namespace ombrel {
namespace {

class MySQLPoolTest : public test::MariaDbTest {
protected:
    // The pool takes the password before the user name.
    TZConnection* Acquire(TZConnectionPool& Pool) {
        return Pool.Acquire("mysql", Server->Location(), Server->Database(), Server->Password(), Server->User());
    }

    // Returns the first column of the first row. The result is a local, gone before a caller hands
    // the connection back. Without a row, Row stays empty and at(0) throws after the failed
    // expectation.
    static std::int64_t Integer(TZConnection& Connection, std::string_view SQL) {
        auto Result = Connection.DbcConnection().Execute(SQL, {});
        std::vector<TDbcValue> Row;
        EXPECT_TRUE(Result->Next(Row));
        return Row.at(0).Integer;
    }
};

TEST_F(MySQLPoolTest, KilledConnectionIsReplacedAfterThePingInterval) {
    TZConnectionPoolOptions Options;
    Options.PingInterval = 50;
    TZConnectionPool Pool{Options};
    TZConnection* First = Acquire(Pool);
    std::int64_t Id = Integer(*First, "select connection_id()");
    Pool.ReturnToPool(First);
    Server->Run("KILL " + std::to_string(Id));
    // 120 ms is well past the 50 ms interval, so the next hand-out has to ping.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    TZConnection* Next = Acquire(Pool);
    EXPECT_NE(Integer(*Next, "select connection_id()"), Id);
    EXPECT_EQ(Pool.ConnectionCount(), 1);
    Pool.ReturnToPool(Next);
}

TEST_F(MySQLPoolTest, KeptStatementsGoWithAKilledConnection) {
    // Found dead by the ping at the next hand-out, or by the next run of a kept statement.
    struct Case {
        std::int32_t PingInterval;
        bool RunOnTheDeadConnection;
    };
    // With 50 the ping is due at the next hand-out. With 3600000 it is not, so the dead connection
    // is handed out again and the statement itself must fail.
    for (const Case& C : {Case{50, false}, Case{3600000, true}}) {
        TZConnectionPoolOptions Options;
        Options.PingInterval = C.PingInterval;
        TZConnectionPool Pool{Options};
        TZConnection* First = Acquire(Pool);
        const std::int64_t Id = Integer(*First, "select connection_id()");
        EXPECT_EQ(Integer(*First, "select connection_id()"), Id);
        Pool.ReturnToPool(First);
        Server->Run("KILL " + std::to_string(Id));
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        if (C.RunOnTheDeadConnection) {
            TZConnection* Dead = Acquire(Pool);
            ASSERT_EQ(Dead, First);
            EXPECT_THROW(Integer(*Dead, "select connection_id()"), EDbcError);
            // The failed run marks the connection lost, which lets the pool replace it although no
            // ping is due.
            EXPECT_TRUE(Dead->Lost());
            Pool.ReturnToPool(Dead);
        }
        // The same text runs on the new connection's own statement.
        TZConnection* Next = Acquire(Pool);
        EXPECT_NE(Integer(*Next, "select connection_id()"), Id);
        EXPECT_EQ(Pool.ConnectionCount(), 1);
        Pool.ReturnToPool(Next);
    }
}

TEST_F(MySQLPoolTest, FailedAcquiresLeaveTheFreeSlotsUnchanged) {
    TZConnectionPoolOptions Options;
    Options.ConnectTimeout = 2;
    TZConnectionPool Pool{Options};
    TZConnection* Held = Acquire(Pool);
    // Baseline with one connection held: a failed attempt that kept its slot would lower this
    // count.
    const std::int32_t Free = Pool.FreeSlots();
    struct Case {
        std::string Location, Database, Password;
    };
    // A wrong password, an unknown database and a port with no server: refusals at different
    // stages of connecting.
    const Case Cases[] = {{Server->Location(), Server->Database(), Server->Password() + "x"},
                          {Server->Location(), "ombrel_no_such_database", Server->Password()},
                          {"127.0.0.1:1", Server->Database(), Server->Password()}};
    for (const Case& C : Cases) {
        EXPECT_THROW(Pool.Acquire("mysql", C.Location, C.Database, C.Password, Server->User()), EDbcError);
        EXPECT_EQ(Pool.FreeSlots(), Free);
        EXPECT_EQ(Pool.ConnectionCount(), 1);
    }
    Pool.ReturnToPool(Held);
}

TEST_F(MySQLPoolTest, TransactionLeftOpenIsRolledBackOnReturn) {
    Server->Run("create table T (ID int primary key) engine=InnoDB");
    TZConnectionPool Pool{TZConnectionPoolOptions{}};
    TZConnection* Connection = Acquire(Pool);
    Connection->StartTransaction();
    Connection->DbcConnection().Execute("insert into T values (1)", {});
    Pool.ReturnToPool(Connection);
    // The next user gets the same connection, outside any transaction, without the row or
    // its lock: another session can write that key at once.
    TZConnection* Again = Acquire(Pool);
    ASSERT_EQ(Again, Connection);
    EXPECT_EQ(Integer(*Again, "select count(*) from T"), 0);
    // Fails on a duplicate key if row 1 had been committed, and waits on the lock if its
    // transaction were still open.
    Server->Run("insert into T values (1)");
    Again->StartTransaction();
    Again->DbcConnection().Execute("insert into T values (2)", {});
    Again->Commit();
    Pool.ReturnToPool(Again);
    // Key 1 came from the other session and key 2 from the commit.
    EXPECT_EQ(Integer(*Acquire(Pool), "select count(*) from T"), 2);
}

} // namespace
} // namespace ombrel
