// Keeps connections away from the listener's workers until a request of theirs is in whole, so
// that clients sending their heads or bodies slowly, or nothing, and kept connections waiting
// for their next request hold no worker. The listener thread's poll of its listening sockets and
// its accept (AcceptHook) go through the gate: Poll takes the new connections itself and watches
// them with epoll, and reports a listening socket ready only once a connection holds a whole
// request; Accept hands that connection over.
//
// A head is peeked at without reading it (the blank line that ends it, or HeadLimit bytes, which
// the listener then refuses). A request whose body is all in by then is handed over untouched;
// else the gate reads the head and the body (of a known length or in chunks, shorter than
// BodyLimit) and the worker's reads take them from the connection's feed (RequestFeed). A
// connection whose head is not in within HeadTime after its accept, whose body takes longer than
// BodyTime or falls behind MinRate after Grace, or that ends first, is closed here; beyond
// MaxWaiting connections waiting, the oldest is closed. A body past its limit, a body once all
// bodies waiting hold Room bytes, a framing the worker refuses, or a head past HeadLimit is
// handed over as it is.
//
// A worker gives a kept connection back (Return) once its request is answered and read to its
// end: it waits here for its next head, KeptTime at most.
//
// When the host stops, a connection accepted before but without its head gets a shorter time
// (Stopping), kept connections and bodies waiting are closed, and the owner waits until the gate
// holds no connection (Holding) before it ends the listener, so that every request already sent
// is handed over and answered.
//
// Used by the listener thread alone, but for Stopping, Holding, FeedOf, DropFeed and Return,
// which worker threads call for the connection they serve. The owner creates it before the
// listener starts and destroys it (closing the connections still waiting) after the listener
// stopped.
#pragma once

#include "RequestFeed.h"

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrel::host {

// The bytes of a request head the listener reads at most (civetweb's default max_request_size).
inline constexpr std::size_t cHeadLimit = 16384;

// Connections that may wait for their heads: what the descriptors the process may open leave
// beside the connections of Workers and the library's own files.
std::size_t HeadsWaitingAtMost(int Workers);

// How long the gate keeps connections and what it reads for them beside their heads.
struct TGateRules {
    std::chrono::milliseconds KeptTime{5000};  // a kept connection's wait for its next head
    std::chrono::milliseconds BodyTime{60000}; // a body's whole time, from its head
    std::chrono::milliseconds Grace{5000};     // before MinRate counts
    uint64_t MinRate = 0;                      // bytes per second of a body on average; 0: any
    // The bodies read here are shorter: the library's limit of every kind but uploads, so that
    // one declared longer reaches it at once, to be refused before it is sent.
    std::size_t BodyLimit = 1 << 20;
    std::size_t Room = 64 << 20; // the memory of all bodies waiting here
};

class THeadGate {
public:
    using TClock = std::chrono::steady_clock;

    THeadGate(std::chrono::milliseconds HeadTime, std::size_t HeadLimit, std::size_t MaxWaiting,
              const TGateRules& Rules = {});
    ~THeadGate();
    THeadGate(const THeadGate&) = delete;
    THeadGate& operator=(const THeadGate&) = delete;

    // Whether a poll of Fds is the listener's wait for its listening sockets.
    bool Listens(pollfd* Fds, nfds_t Count);
    // poll for the listening sockets Fds: takes and watches new connections until one holds its
    // request, then marks the listening socket it came from readable and returns 1; 0 after
    // TimeoutMs without one (negative: no time limit).
    int Poll(pollfd* Fds, nfds_t Count, int TimeoutMs);
    // accept for Listener: a connection of it whose request is in, with its peer's address; else
    // -1 with errno EAGAIN. What the gate read of the connection is its feed from now on.
    int Accept(int Listener, sockaddr* Address, socklen_t* Length);

    // The listener reported the connection Accept handed over to the table of client
    // connections: the gate no longer holds it.
    void Handed() { --FHolding; }

    // The feed of the connection on Socket, while a worker serves it; nullptr when it has none.
    TRequestFeed* FeedOf(int Socket) const;
    // The worker is done with Socket's connection.
    void DropFeed(int Socket);
    // After a request answered on Socket's kept connection: when the request was read to its
    // end and no further, the connection comes back to the gate, and Socket then names a
    // connection already ended (its worker reads the end and closes it). False when it stays.
    bool Return(int Socket);

    // The host stops: from now on a connection whose head is not in within HeadTime of its
    // accept is closed, and so are kept connections and bodies waiting.
    void Stopping(std::chrono::milliseconds HeadTime);
    // Connections the gate took and has neither closed nor seen handed over.
    std::size_t Holding() const { return FHolding; }

    // Connections waiting for their requests (for tests and the log).
    std::size_t Waiting() const { return FWaiting.size(); }

private:
    struct TWaiting {
        TPeer Peer;
        TClock::time_point Since; // accepted, given back, or its head in
        TClock::time_point Deadline;
        std::list<int>::iterator InOrder;
        bool Kept = false;              // given back after a request
        bool Reading = false;           // the gate reads the connection (else it peeks)
        std::string Received;           // what it read, from the request's start
        std::size_t Counted = 0;        // the memory of Received in FBuffered
        std::size_t Head = 0;           // the head's length, once it is in
        std::optional<uint64_t> Length; // the request's, once known
        bool Chunked = false;
        std::size_t NextChunk = 0; // of the body, for ScanChunked
    };
    struct TReady {
        int Socket;
        TPeer Peer;
        std::unique_ptr<TRequestFeed> Feed;
    };
    struct TReturned {
        int Socket;
        TPeer Peer;
        std::string Rest;
    };
    using TWaitingAt = std::map<int, TWaiting>::iterator;

    // Takes every connection waiting on Listener.
    void TakeNew(int Listener, TClock::time_point Now);
    // Takes the connections workers gave back.
    void TakeReturned(TClock::time_point Now);
    // Starts watching Socket for its request.
    void Watch(int Socket, const TPeer& Peer, bool Kept, std::string Received, TClock::time_point Now);
    // Looks at what Socket received: ready, still waiting, or closed.
    void Look(int Socket, bool Ended);
    // With the request's bytes so far (Peeked: still unread in the socket), hands it over, reads
    // on, or closes it.
    void Advance(TWaitingAt Waiting, std::string_view Have, bool Peeked, bool Ended);
    // Reads what Waiting's socket holds, up to what its request needs; true once it ended.
    bool ReadOn(TWaiting& Waiting, int Socket);
    // Counts the memory Received takes now.
    void Recount(TWaiting& Waiting);
    // Hands the connection over with what the gate read of it.
    void Hand(TWaitingAt Waiting, std::optional<uint64_t> Length, bool BadHead = false);
    // Closes the waiting connections past their deadline, handing over those whose request
    // came meanwhile; the time until the next one's.
    int CloseExpired(TClock::time_point Now);
    // When Waiting's time ends, by what it waits for and whether the host stops.
    TClock::time_point DeadlineOf(const TWaiting& Waiting) const;
    void SetDeadline(TWaitingAt Waiting);
    // Stops watching Socket and closes it unless Keep.
    void Forget(TWaitingAt Waiting, bool Keep);

    const std::chrono::milliseconds FHeadTime;
    const std::size_t FHeadLimit;
    const std::size_t FMaxWaiting;
    const TGateRules FRules;
    int FEpoll;
    int FWake = -1;                 // eventfd: a worker gave a connection back
    int FEnded = -1;                // a socket whose peer is closed: it takes a given-back one's place
    std::set<int> FListeners;       // watched listening sockets
    std::set<int> FOthers;          // polled sockets that do not listen
    TClock::time_point FPausedTill; // no accepts before, after running out of descriptors
    std::map<int, TWaiting> FWaiting;
    std::list<int> FOrder; // waiting sockets, oldest first
    std::set<std::pair<TClock::time_point, int>> FDeadlines;
    std::deque<TReady> FReady;
    std::vector<char> FPeek;
    std::vector<char> FRead;
    std::size_t FBuffered = 0; // memory of the bodies waiting
    // By socket: the feed of the connection a worker serves.
    std::vector<std::atomic<TRequestFeed*>> FFeeds;
    std::mutex FReturnedLock;
    std::vector<TReturned> FReturned;
    // Counted before each accept, so a connection the system gave the gate is never uncounted.
    std::atomic<std::size_t> FHolding{0};
    std::atomic<long long> FStopHeadTime{-1}; // milliseconds; negative until the host stops
    bool FStopSeen = false;                   // the deadlines count the stop
};

} // namespace ombrel::host
