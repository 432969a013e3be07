#include <ombrel/runtime/StatementWatch.h>

#include <ombrel/runtime/RequestWork.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ombrel {
namespace {

using namespace std::chrono_literals;
using TClock = TStatementWatch::TClock;

// A statement that waits in its "engine call" until the watch cancels it, at most a minute.
class TBlockedStatement {
public:
    std::function<void()> Cancel() {
        return [this] {
            std::lock_guard Guard(FLock);
            ++FCancels;
            FWake.notify_all();
        };
    }
    // Whether Count cancels came.
    bool AwaitCancel(int Count = 1) {
        std::unique_lock Guard(FLock);
        return FWake.wait_for(Guard, 60s, [&] { return FCancels >= Count; });
    }
    int Cancels() {
        std::lock_guard Guard(FLock);
        return FCancels;
    }

private:
    std::mutex FLock;
    std::condition_variable FWake;
    int FCancels = 0;
};

struct TLimitSetting {
    explicit TLimitSetting(std::int32_t Seconds) : FOld(RequestStatementLimit()) { SetRequestStatementLimit(Seconds); }
    ~TLimitSetting() { SetRequestStatementLimit(FOld); }
    std::int32_t FOld;
};

// The watch cancels a request's statement when it started longer ago than the limit, or when its
// client has gone, and again while it goes on; the reason comes back from Finish, and Raise
// answers with its message.
TEST(StatementWatch, CancelsOnceAtTheLimitOrWhenTheClientGoes) {
    const struct {
        const char* Name;
        std::int32_t Limit;
        bool ClientGone;
        std::chrono::seconds StartedAgo;
        TStatementCancel Expected;
        const char* Message;
    } Cases[] = {
        {"past its limit", 5, false, 6s, TStatementCancel::scTimeLimit, "The query took too long (limit 5 s)."},
        {"client gone", 30, true, 0s, TStatementCancel::scClientGone,
         "The client closed its connection before the query ended."},
        {"client gone without a limit", 0, true, 0s, TStatementCancel::scClientGone,
         "The client closed its connection before the query ended."},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TLimitSetting Limit(C.Limit);
        std::atomic<bool> Gone{C.ClientGone};
        TRequestStatementScope Scope([&Gone] { return Gone.load(); });
        TBlockedStatement Statement;
        TStatementWatch Watch(Statement.Cancel(), TClock::now() - C.StartedAgo);
        ASSERT_TRUE(Statement.AwaitCancel(2));
        EXPECT_EQ(Watch.Finish(), C.Expected);
        EXPECT_EQ(Watch.Finish(), C.Expected);
        const int Cancels = Statement.Cancels();
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(Statement.Cancels(), Cancels) << "cancelled after Finish";
        try {
            Watch.Raise(C.Expected);
            ADD_FAILURE() << "no exception";
        } catch (const EStatementCancelled& E) {
            EXPECT_EQ(E.Reason(), C.Expected);
            EXPECT_STREQ(E.what(), C.Message);
        }
    }
}

// Outside a request, with no limit and no client, or before its limit with its client there, a
// statement is never cancelled; a finished watch is no longer looked at.
TEST(StatementWatch, LeavesOtherStatementsAlone) {
    TBlockedStatement Statement;
    {
        TLimitSetting Limit(1);
        TStatementWatch Outside(Statement.Cancel(), TClock::now() - 1h);
        EXPECT_EQ(Outside.Finish(), TStatementCancel::scNone);
    }
    {
        TLimitSetting Limit(0);
        TRequestStatementScope Scope({});
        TStatementWatch Unlimited(Statement.Cancel(), TClock::now() - 1h);
        EXPECT_EQ(Unlimited.Finish(), TStatementCancel::scNone);
    }
    {
        TLimitSetting Limit(3600);
        std::atomic<int> Asked{0};
        TRequestStatementScope Scope([&Asked] { return ++Asked > 100; });
        TStatementWatch Running(Statement.Cancel());
        // The client is asked about while the statement runs: a few times here.
        for (const auto Start = TClock::now(); Asked < 2 && TClock::now() - Start < 60s;)
            std::this_thread::sleep_for(10ms);
        EXPECT_GE(Asked, 2);
        EXPECT_EQ(Running.Finish(), TStatementCancel::scNone);
        const int AskedWhenFinished = Asked;
        TStatementWatch Other(Statement.Cancel(), TClock::now() - 2h);
        ASSERT_TRUE(Statement.AwaitCancel());
        EXPECT_EQ(Other.Finish(), TStatementCancel::scTimeLimit);
        EXPECT_EQ(Asked, AskedWhenFinished) << "a finished watch's client was asked about";
    }
    EXPECT_GE(Statement.Cancels(), 1);
}

// A negative setting means no limit.
TEST(StatementWatch, ANegativeLimitIsNone) {
    TLimitSetting Limit(-4);
    EXPECT_EQ(RequestStatementLimit(), 0);
}

// What a request holds for its work is given up while its thread waits for another party (once
// for nested waits) and when its outermost scope ends; threads outside a request never call the
// handlers.
TEST(RequestWork, HandlersRunOnlyInAWebRequestAtTheOutermostWaitAndScope) {
    static thread_local std::string tvCalls;
    SetRequestWorkHandlers({[] { tvCalls += 'b'; }, [] { tvCalls += 'e'; }, [] { tvCalls += 'x'; }});
    { TOutsideWait Outside; }
    EXPECT_FALSE(InWebRequest());
    {
        TRequestStatementScope Request(nullptr);
        EXPECT_TRUE(InWebRequest());
        {
            TOutsideWait Wait;
            TOutsideWait Nested;
        }
        { TRequestStatementScope Inner(nullptr); }
        TOutsideWait Again;
    }
    EXPECT_FALSE(InWebRequest());
    EXPECT_EQ(tvCalls, "bebex") << "a wait open until the request ends ends before it";
    SetRequestWorkHandlers({});
}

} // namespace
} // namespace ombrel
