// The listener's client connections from their accept to their close. It gives a worker the
// socket of its connection without a system call (the body watch and the lingering close need
// it), and it keeps room for new clients: the listener's workers each hold one connection, idle
// or not, so when clients wait for a worker while every worker holds a connection, the kept
// connections idle longest (served, and waiting for their next request) are ended, oldest first,
// one for each waiting client. Only a connection idle for IdleBeforeEnding counts: one its client
// uses may have its next request on the way, which ending it would lose without a reply (and the
// client's new connection would wait in turn, ending another). An ended connection's worker reads
// the end of it, closes it and takes a waiting client. A connection not yet served is left to the
// request time-out.
//
// The listener thread calls Accepted, and MakeRoom while it waits for connections; a worker calls
// Taken, Serving, Busy, Idle and Closed for the connection it serves. All may run at once.
#pragma once

#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace ombrel::host {

class TClientConnections {
public:
    // One connection, owned by the table from Accepted until Closed or until its socket is
    // accepted again.
    class TConnection {
    public:
        TConnection(int Socket, std::pair<int, std::string> Peer) : FSocket(Socket), FPeer(std::move(Peer)) {}
        int Socket() const { return FSocket; }

    private:
        friend class TClientConnections;
        enum TState { csNew, csIdle, csBusy, csEnding };
        const int FSocket;
        const std::pair<int, std::string> FPeer; // port, address
        TState FState = csNew;
        std::list<TConnection*>::iterator FInIdle;
        std::chrono::steady_clock::time_point FIdleSince;
    };

    // Workers: the listener's worker threads, one connection each; IdleBeforeEnding: how long a
    // connection waits for its next request before it may be ended for a waiting client.
    explicit TClientConnections(int Workers, std::chrono::milliseconds IdleBeforeEnding = std::chrono::milliseconds(0))
        : FWorkers(Workers), FIdleBeforeEnding(IdleBeforeEnding) {}
    TClientConnections(const TClientConnections&) = delete;
    TClientConnections& operator=(const TClientConnections&) = delete;

    // The listener accepted Socket from Address:Port; the connection waits for a worker.
    void Accepted(int Socket, const std::string& Address, int Port);
    // A worker took a connection the listener accepted.
    void Taken();
    // The first request on the connection from Address:Port is being served; nullptr when the
    // connection was not seen accepted.
    TConnection* Serving(const std::string& Address, int Port);
    // A later request on the connection is being served.
    void Busy(TConnection* Connection);
    // The connection waits for its next request.
    void Idle(TConnection* Connection);
    // A worker closes a connection it took (Connection: what Serving gave for it, if anything);
    // the pointer is no longer valid.
    void Closed(TConnection* Connection);
    // A stop: ends every idle connection, and from now on each one as soon as it is idle, so that
    // its client (a balancer) opens its next request's connection elsewhere rather than sending
    // it to a host that is stopping.
    void EndIdle();
    // Ends the connections idle long enough that clients still waiting need the workers of.
    void MakeRoom();
    // Connections accepted and not yet closed.
    int Open();

private:
    // Drops a connection from the table; the caller holds FLock.
    void Forget(std::map<int, TConnection>::iterator Connection);
    // Ends the idle connections, oldest first, that waiting clients need the workers of; the
    // caller holds FLock.
    void EndIdleForWaiting();
    // Ends every idle connection; the caller holds FLock.
    void EndAllIdle();

    const int FWorkers;
    const std::chrono::milliseconds FIdleBeforeEnding;
    std::mutex FLock;
    std::map<int, TConnection> FBySocket;
    std::map<std::pair<int, std::string>, int> FByPeer;
    std::list<TConnection*> FIdle; // idle longest first
    int FWaiting = 0;              // accepted, not yet taken
    int FHeld = 0;                 // taken, not yet closed
    int FEnding = 0;               // ended for a waiting client, not yet closed
    bool FStopping = false;        // EndIdle was called
};

} // namespace ombrel::host
