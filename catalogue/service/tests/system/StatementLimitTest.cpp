// A web request's costly statement on each database road: answered with the limit message once
// the request's time limit ([Limits] QueryTimeLimit) passes, and cancelled when its client leaves
// before the answer; each cancel is one line of the catalogue's log, and the catalogue serves on.
#include "CatalogueRoad.h"
#include "ClientCalls.h"
#include "OwnServices.h"

#include <HostProcess.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

constexpr int cLimitSeconds = 2;
constexpr const char* cTimeLimitLine = "A database statement was cancelled: it ran past the time limit of 2 s";
constexpr const char* cClientGoneLine = "A database statement was cancelled: its client closed the connection";

// Items whose long descriptions make every LIKE of the costly filter read some 2,000 characters
// (200 a call, so that a call stays below the body limit).
boost::json::object LongItems(const std::string& Session, int From) {
    boost::json::array Records;
    for (int I = From; I < From + 200; ++I) {
        std::string Description = "Part " + std::to_string(I) + " ";
        while (Description.size() < 1900)
            Description += std::to_string(1000003 * (I + 1) % 99991) + "-x ";
        Records.push_back({{"GUID", ""}, {"HRID", "LONG-" + std::to_string(I)}, {"Description", Description}});
    }
    return {{"SessionID", Session}, {"Records", Records}};
}

// 1,000 LIKE terms ORed (the most a filter may have) that no description matches: over 400 items,
// tens of seconds of work for MariaDB and minutes for Firebird without a limit.
std::string CostlyFilter() {
    std::string Filter;
    for (int I = 0; I < 1000; ++I) {
        char Term[48];
        std::snprintf(Term, sizeof Term, "%sDescription LIKE '%%Z%04d%%'", I ? " OR " : "", I * 7 % 10000);
        Filter += Term;
    }
    return Filter;
}

// The road started with the limit in its LocalOrrin.ini (written by a first start), signed in and
// holding the long items.
::testing::AssertionResult StartWithLimit(TCatalogueRoad& Road, const std::vector<std::string>& Options,
                                          std::string& Session) {
    if (auto Started = Road.Start(Options); !Started)
        return Started;
    if (Road.Stop() != 0)
        return ::testing::AssertionFailure() << "the first start did not stop";
    std::ofstream(Road.State() / "LocalOrrin.ini", std::ios::app)
        << "[Limits]\nQueryTimeLimit=" << cLimitSeconds << "\n";
    if (auto Started = Road.Start(Options); !Started)
        return Started;
    Session = Road.SignIn();
    if (Session.empty())
        return ::testing::AssertionFailure() << "demo could not sign in";
    for (int From : {0, 200}) {
        const TAnswer Added = Call(Road, "AddCAT_MItems", LongItems(Session, From));
        if (Added.Success != 1)
            return ::testing::AssertionFailure() << "the items were not added: " << Added.Message;
    }
    return ::testing::AssertionSuccess();
}

void CostlyStatementsAreCancelled(const std::string& Name, TCatalogueRoad& Road, const std::string& Session) {
    const boost::json::object Costly{{"SessionID", Session}, {"Filter", CostlyFilter()}};

    // A client that waits gets the limit message, once the limit has passed.
    const TAnswer Limited = Call(Road, "GetCAT_MItems", Costly);
    std::printf("[%s] the costly filter answered in %.2f s: %s\n", Name.c_str(), Limited.Seconds,
                Limited.Message.c_str());
    EXPECT_EQ(Limited.Success, 0);
    EXPECT_EQ(Limited.Message, "The query took too long (limit 2 s).");
    EXPECT_GE(Limited.Seconds, cLimitSeconds - 0.5) << "answered before the limit";
    EXPECT_LT(Limited.Seconds, 45) << "the statement was not stopped at its limit";
    EXPECT_EQ(Road.AwaitLogLines(cTimeLimitLine, 1), 1);

    // A client that leaves at once: its statement is cancelled without waiting for the limit.
    {
        host::testing::TClientConnection Leaving(Road.Port());
        const std::string Text = boost::json::serialize(Costly);
        ASSERT_TRUE(Leaving.Send("POST /?cls=json&jsonmethod=GetCAT_MItems HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/json\r\nContent-Length: " +
                                 std::to_string(Text.size()) + "\r\n\r\n" + Text));
    }
    EXPECT_EQ(Road.AwaitLogLines(cClientGoneLine, 1), 1);
    EXPECT_EQ(Road.LogLines(cTimeLimitLine), 1) << "the left statement ran into its limit";
    EXPECT_EQ(Road.LogLines("Database error (ref"), 0) << "a cancel was logged as a database error";

    // Both connections serve on.
    const TAnswer Cheap =
        Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"Filter", "Description LIKE 'Part 7 %'"}});
    EXPECT_EQ(Cheap.Success, 1) << Cheap.Message;
    EXPECT_EQ(Cheap.Body.at("Records").as_array().size(), 1u);
}

TEST(StatementLimit, CostlyStatementsStopAtTheLimitOrWhenTheClientLeavesOnEmbeddedFirebird) {
    const fs::path State = FreshStateFolder("statement-limit-firebird");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    std::string Session;
    ASSERT_TRUE(StartWithLimit(Road, {"--identity", StandIn.Url()}, Session));
    CostlyStatementsAreCancelled("statement-limit-firebird", Road, Session);
}

// ombrel-host and Apache with mod_ombrel, each on a database of its own on one MariaDB server.
TEST(StatementLimit, CostlyStatementsStopAtTheLimitOrWhenTheClientLeavesOnMariaDb) {
    const fs::path State = FreshStateFolder("statement-limit-mariadb");
    TMariaDbRoadOfItsOwn Served(State, "statement_limit");
    ASSERT_TRUE(Served.Db.Start());
    ASSERT_TRUE(Served.StandIn.Start());
    std::string Session;
    ASSERT_TRUE(StartWithLimit(Served.Road, Served.RoadOptions(), Session));
    CostlyStatementsAreCancelled("statement-limit-mariadb", Served.Road, Session);
    ASSERT_EQ(Served.Road.Stop(), 0);
    TCatalogueRoad Apache("apache-mariadb", State / "apache");
    std::vector<std::string> Options = Served.RoadOptions();
    Options.back() = "statement_limit_apache";
    ASSERT_TRUE(StartWithLimit(Apache, Options, Session));
    CostlyStatementsAreCancelled("statement-limit-apache", Apache, Session);
    // The server runs none of the costly statements any more (the pattern is split so that this
    // query does not find itself).
    EXPECT_EQ(Served.Db.Column("information_schema", "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE "
                                                     "INFO LIKE CONCAT('%Descr', 'iption LIKE%')"),
              std::set<std::string>{"0"});
}

} // namespace
} // namespace ombrel::system::testing
