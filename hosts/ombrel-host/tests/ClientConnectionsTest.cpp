#include "ClientConnections.h"
#include "SocketPair.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace ombrel::host {
namespace {

// A client of the table's listener over a real loopback connection.
struct TClient {
    TSocketPair Pair;
    TClientConnections::TConnection* Record = nullptr;

    void Accept(TClientConnections& Table) { Table.Accepted(Pair.Server, "127.0.0.1", Pair.ClientPort()); }
    // Taken by a worker and served once; the connection is left busy.
    void Serve(TClientConnections& Table) {
        Table.Taken();
        Record = Table.Serving("127.0.0.1", Pair.ClientPort());
        ASSERT_NE(Record, nullptr);
        EXPECT_EQ(Record->Socket(), Pair.Server);
    }
    // Accepted, served once and now waiting for its next request.
    void KeptIdle(TClientConnections& Table) {
        Accept(Table);
        Serve(Table);
        Table.Idle(Record);
    }
    // Whether the worker's next read sees the end of the connection.
    bool Ended() const {
        char Byte;
        return recv(Pair.Server, &Byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
    }
};

// Count clients, the first Kept of them kept idle by the table.
std::vector<std::unique_ptr<TClient>> Clients(TClientConnections& Table, int Count, int Kept) {
    std::vector<std::unique_ptr<TClient>> List;
    for (int i = 0; i < Count; ++i) {
        List.push_back(std::make_unique<TClient>());
        if (i < Kept)
            List.back()->KeptIdle(Table);
    }
    return List;
}

TEST(ClientConnections, EachWaitingClientEndsTheConnectionIdleLongest) {
    TClientConnections Table(2);
    auto c = Clients(Table, 4, 2);
    c[2]->Accept(Table);
    EXPECT_TRUE(c[0]->Ended());
    EXPECT_FALSE(c[1]->Ended());
    // The first one's worker is counted for the third client while it closes: a fourth needs the
    // second one's.
    c[3]->Accept(Table);
    EXPECT_TRUE(c[1]->Ended());
    Table.Closed(c[0]->Record);
    Table.Closed(c[1]->Record);
    for (int i : {2, 3}) {
        c[i]->Serve(Table);
        Table.Idle(c[i]->Record);
        EXPECT_FALSE(c[i]->Ended());
    }
}

// A free worker takes a waiting client; busy connections, and idle ones whose next request has
// come, are passed over.
TEST(ClientConnections, NothingIsEndedForAFreeWorkerNorWhatIsBusyOrHasARequestWaiting) {
    TClientConnections Table(3);
    auto c = Clients(Table, 5, 2);
    c[2]->Accept(Table);
    for (int i : {0, 1})
        EXPECT_FALSE(c[i]->Ended()) << i;
    c[2]->Serve(Table);
    Table.Idle(c[2]->Record);
    // The oldest has its next request waiting, the second is being served again.
    ASSERT_EQ(send(c[0]->Pair.Client, "G", 1, MSG_NOSIGNAL), 1);
    Table.Busy(c[1]->Record);
    c[3]->Accept(Table);
    EXPECT_FALSE(c[0]->Ended());
    EXPECT_FALSE(c[1]->Ended());
    EXPECT_TRUE(c[2]->Ended());
    c[4]->Accept(Table);
    EXPECT_FALSE(c[0]->Ended());
    EXPECT_FALSE(c[1]->Ended());
}

// A stop ends every idle connection, whatever workers are free, and leaves busy ones and those not
// yet served until they are idle; the ended ones close as any other.
TEST(ClientConnections, AStopEndsEveryIdleConnectionAndNothingElse) {
    TClientConnections Table(8);
    auto c = Clients(Table, 5, 3);
    Table.Busy(c[1]->Record);
    c[3]->Accept(Table);
    c[4]->Accept(Table);
    c[4]->Serve(Table);
    Table.EndIdle();
    EXPECT_TRUE(c[0]->Ended());
    EXPECT_FALSE(c[1]->Ended());
    EXPECT_TRUE(c[2]->Ended());
    EXPECT_FALSE(c[3]->Ended());
    EXPECT_FALSE(c[4]->Ended());
    // A second stop finds nothing idle; the ended ones close without upsetting the count of workers.
    Table.EndIdle();
    Table.Closed(c[0]->Record);
    Table.Closed(c[2]->Record);
    // After the stop a connection is ended as soon as its request was answered.
    Table.Idle(c[1]->Record);
    EXPECT_TRUE(c[1]->Ended());
}

// A connection served a moment ago may have its next request on the way: a waiting client does not
// end it, however often the listener looks, until it has been idle for the table's time. Then the
// listener's next look ends it.
TEST(ClientConnections, OnlyAConnectionIdleLongEnoughIsEndedForAWaitingClient) {
    TClientConnections InUse(1, std::chrono::hours(1));
    auto c = Clients(InUse, 2, 1);
    c[1]->Accept(InUse);
    for (int Look = 0; Look < 3; ++Look)
        InUse.MakeRoom();
    EXPECT_FALSE(c[0]->Ended());

    TClientConnections Parked(1, std::chrono::milliseconds(20));
    auto p = Clients(Parked, 2, 1);
    p[1]->Accept(Parked);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    Parked.MakeRoom();
    EXPECT_TRUE(p[0]->Ended());
}

// A connection closed before its first request leaves no record for the socket accepted next.
TEST(ClientConnections, RecordsAreFoundOnlyForConnectionsAcceptedAndNotYetServed) {
    TClientConnections Table(4);
    TClient Client;
    EXPECT_EQ(Table.Serving("127.0.0.1", Client.Pair.ClientPort()), nullptr);
    Client.Accept(Table);
    Client.Serve(Table);
    EXPECT_EQ(Table.Serving("127.0.0.1", Client.Pair.ClientPort()), nullptr) << "served twice";
    Table.Closed(Client.Record);
    EXPECT_EQ(Table.Serving("127.0.0.1", Client.Pair.ClientPort()), nullptr);

    TClient Silent;
    Silent.Accept(Table);
    Table.Taken();
    Table.Closed(nullptr);
    Table.Accepted(Silent.Pair.Server, "127.0.0.1", 1); // the socket number again, from another peer
    EXPECT_EQ(Table.Serving("127.0.0.1", Silent.Pair.ClientPort()), nullptr);
    auto* Record = Table.Serving("127.0.0.1", 1);
    ASSERT_NE(Record, nullptr);
    EXPECT_EQ(Record->Socket(), Silent.Pair.Server);
}

} // namespace
} // namespace ombrel::host
