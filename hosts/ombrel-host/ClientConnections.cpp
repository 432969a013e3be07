#include "ClientConnections.h"

#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>

namespace ombrel::host {

void TClientConnections::Accepted(int Socket, const std::string& Address, int Port) {
    std::lock_guard<std::mutex> Guard(FLock);
    // A socket accepted again was closed before, maybe without a request served on it.
    if (auto Former = FBySocket.find(Socket); Former != FBySocket.end())
        Forget(Former);
    std::pair<int, std::string> Peer(Port, Address);
    FByPeer[Peer] = Socket;
    FBySocket.try_emplace(Socket, Socket, std::move(Peer));
    ++FWaiting;
    EndIdleForWaiting();
}

void TClientConnections::Taken() {
    std::lock_guard<std::mutex> Guard(FLock);
    --FWaiting;
    ++FHeld;
}

TClientConnections::TConnection* TClientConnections::Serving(const std::string& Address, int Port) {
    std::lock_guard<std::mutex> Guard(FLock);
    auto Peer = FByPeer.find({Port, Address});
    if (Peer == FByPeer.end())
        return nullptr;
    TConnection& Connection = FBySocket.at(Peer->second);
    if (Connection.FState != TConnection::csNew)
        return nullptr;
    Connection.FState = TConnection::csBusy;
    return &Connection;
}

void TClientConnections::Busy(TConnection* Connection) {
    std::lock_guard<std::mutex> Guard(FLock);
    if (Connection->FState != TConnection::csIdle)
        return;
    FIdle.erase(Connection->FInIdle);
    Connection->FState = TConnection::csBusy;
}

void TClientConnections::Idle(TConnection* Connection) {
    std::lock_guard<std::mutex> Guard(FLock);
    if (Connection->FState != TConnection::csBusy)
        return;
    Connection->FState = TConnection::csIdle;
    Connection->FIdleSince = std::chrono::steady_clock::now();
    Connection->FInIdle = FIdle.insert(FIdle.end(), Connection);
    if (FStopping)
        EndAllIdle();
    EndIdleForWaiting();
}

void TClientConnections::MakeRoom() {
    std::lock_guard<std::mutex> Guard(FLock);
    EndIdleForWaiting();
}

int TClientConnections::Open() {
    std::lock_guard<std::mutex> Guard(FLock);
    return FWaiting + FHeld;
}

void TClientConnections::Closed(TConnection* Connection) {
    std::lock_guard<std::mutex> Guard(FLock);
    --FHeld;
    if (Connection)
        Forget(FBySocket.find(Connection->FSocket));
}

void TClientConnections::EndIdle() {
    std::lock_guard<std::mutex> Guard(FLock);
    FStopping = true;
    EndAllIdle();
}

void TClientConnections::EndAllIdle() {
    for (TConnection* Connection : FIdle) {
        Connection->FState = TConnection::csEnding;
        ++FEnding;
        // The end goes out at once, not when its worker next runs: a client checking the
        // connection before its next request sees it closed.
        shutdown(Connection->FSocket, SHUT_RDWR);
    }
    FIdle.clear();
}

void TClientConnections::Forget(std::map<int, TConnection>::iterator Connection) {
    TConnection& c = Connection->second;
    if (c.FState == TConnection::csIdle)
        FIdle.erase(c.FInIdle);
    FEnding -= c.FState == TConnection::csEnding ? 1 : 0;
    if (auto Peer = FByPeer.find(c.FPeer); Peer != FByPeer.end() && Peer->second == c.FSocket)
        FByPeer.erase(Peer);
    FBySocket.erase(Connection);
}

void TClientConnections::EndIdleForWaiting() {
    // Free workers take waiting clients, and so do those of connections already ending.
    int Short = FWaiting - std::max(0, FWorkers - FHeld) - FEnding;
    const auto IdleSince = std::chrono::steady_clock::now() - FIdleBeforeEnding;
    for (auto Next = FIdle.begin(); Short > 0 && Next != FIdle.end();) {
        TConnection& Connection = **Next;
        // The rest went idle later still.
        if (Connection.FIdleSince > IdleSince)
            break;
        // Bytes waiting are its next request, about to be served: it is not idle.
        int Pending = 0;
        if (ioctl(Connection.FSocket, FIONREAD, &Pending) == 0 && Pending > 0) {
            ++Next;
            continue;
        }
        Next = FIdle.erase(Next);
        Connection.FState = TConnection::csEnding;
        ++FEnding;
        --Short;
        // Its worker, waiting to read, reads the end and closes the connection.
        shutdown(Connection.FSocket, SHUT_RD);
    }
}

} // namespace ombrel::host
