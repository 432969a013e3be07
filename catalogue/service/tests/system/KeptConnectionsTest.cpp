// Apache on MariaDB serving as many kept connections at once as the road was started for
// (--threads N), each sending request after request as fast as the replies come: no connection
// may end before its reply. Apache's event MPM closes kept connections whenever none of its
// workers is idle, so a child with only N workers drops some of them under such load.
#include "CatalogueRoad.h"

#include <HostProcess.h>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using host::testing::TClientConnection;

constexpr int cConnections = 32;
constexpr int cRequestsEach = 200;

// What one client met on its connections.
struct TClientLog {
    int Answered = 0;
    int ClosedByReply = 0; // "Connection: close" after a whole reply: allowed, a new one is opened
    std::vector<std::string> Failures;
};

std::string Request(const std::string& Method, const boost::json::object& Body) {
    const std::string Text = boost::json::serialize(Body);
    return "POST /?cls=json&jsonmethod=" + Method +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(Text.size()) + "\r\n\r\n" + Text;
}

// Sends Raw Count times on a kept connection, each once the previous reply is whole.
void RunClient(int Port, const std::string& Raw, int Count, TClientLog& Log) {
    auto Connection = std::make_unique<TClientConnection>(Port);
    for (int I = 0; I < Count; ++I) {
        host::testing::THttpReply Reply;
        try {
            if (!Connection->Send(Raw))
                throw std::runtime_error("the request could not be sent");
            Reply = Connection->Read();
        } catch (const std::exception& E) {
            Log.Failures.push_back("request " + std::to_string(I) + ": " + E.what());
            Connection = std::make_unique<TClientConnection>(Port);
            continue;
        }
        boost::system::error_code Error;
        const boost::json::value Value = boost::json::parse(Reply.Body, Error);
        const auto* Result = !Error && Value.is_object() ? Value.as_object().if_contains("MethodResult") : nullptr;
        const auto* Success = Result && Result->is_object() ? Result->as_object().if_contains("Success") : nullptr;
        if (Reply.Status != 200 || !Success || *Success != 1)
            Log.Failures.push_back("request " + std::to_string(I) + ": " + std::to_string(Reply.Status) + " " +
                                   Reply.Body.substr(0, 200));
        else
            ++Log.Answered;
        if (Reply.Header("Connection") == "close") {
            ++Log.ClosedByReply;
            Connection = std::make_unique<TClientConnection>(Port);
        }
    }
}

TEST(KeptConnections, ApacheAnswersEveryRequestOnAsManyBusyConnectionsAsItWasStartedFor) {
    if (!fs::exists(SourceDir() / "build/services/mariadb.env"))
        GTEST_SKIP() << "no MariaDB server (scripts/services start)";
    const fs::path State = FreshStateFolder("kept-connections");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("apache-mariadb", State / "apache");
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--fresh", "--database", "kept_connections", "--threads",
                            std::to_string(cConnections)}));
    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    // A few parts, so that each listing reads rows.
    for (const char* Sku : {"LM358DR", "LM358N", "NE555P", "TL072CP", "LM317T"}) {
        const boost::json::value Added =
            Road.JSON("UpsertCAT_ManufacturedItem", {{"SessionID", Session},
                                                     {"ManufacturerHRID", "TI"},
                                                     {"ManufacturerName", "Texas Instruments"},
                                                     {"Category1Name", "Amplifiers"},
                                                     {"ItemSKU", Sku}});
        ASSERT_TRUE(Added.is_object() && Added.as_object().contains("Guid")) << boost::json::serialize(Added);
    }

    const std::string Raw = Request("GetCAT_MItems", {{"SessionID", Session}});
    std::vector<TClientLog> Logs(cConnections);
    std::vector<std::thread> Clients;
    for (auto& Log : Logs)
        Clients.emplace_back(RunClient, Road.Port(), std::cref(Raw), cRequestsEach, std::ref(Log));
    for (auto& Client : Clients)
        Client.join();

    int Answered = 0, ClosedByReply = 0;
    for (std::size_t I = 0; I < Logs.size(); ++I) {
        Answered += Logs[I].Answered;
        ClosedByReply += Logs[I].ClosedByReply;
        for (const auto& Failure : Logs[I].Failures)
            ADD_FAILURE() << "connection " << I << ", " << Failure;
    }
    std::cout << cConnections << " kept connections: " << Answered << " of " << cConnections * cRequestsEach
              << " requests answered Success 1; " << ClosedByReply << " connections closed after a whole reply\n";
    EXPECT_EQ(Road.Stop(), 0);
    // What Apache's user had while it served (as root: nobody) belongs to the state's owner again.
    std::string NotOwned;
    RunShell("find '" + (State / "apache").string() + "' ! -user \"$(stat -c %u '" + State.string() + "')\" | head -5",
             NotOwned);
    EXPECT_EQ(NotOwned, "");
}

} // namespace
} // namespace ombrel::system::testing
