// Keeps new connections away from the listener's workers until their first request head is in, so
// that clients sending their heads slowly, or nothing, hold no worker. The listener thread's poll
// of its listening sockets and its accept (AcceptHook) go through the gate: Poll takes the new
// connections itself and watches them with epoll, peeking at what they received without reading
// it, and reports a listening socket ready only once a connection holds a whole head (the blank
// line that ends it, or HeadLimit bytes, which the listener then refuses); Accept hands that
// connection over. A connection whose head is not in within HeadTime after its accept, or that
// ends first, is closed here; beyond MaxWaiting connections waiting, the oldest is closed.
//
// When the host stops, a connection accepted before but without its head gets a shorter time
// (Stopping), and the owner waits until the gate holds no connection (Holding) before it ends the
// listener, so that every request already sent is handed over and answered.
//
// Used by the listener thread alone, but for Stopping and Holding, which any thread may call. The
// owner creates it before the listener starts and destroys it (closing the connections still
// waiting) after the listener stopped.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <set>
#include <vector>

namespace ombrel::host {

// The bytes of a request head the listener reads at most (civetweb's default max_request_size).
inline constexpr std::size_t cHeadLimit = 16384;

// Connections that may wait for their heads: what the descriptors the process may open leave
// beside the connections of Workers and the library's own files.
std::size_t HeadsWaitingAtMost(int Workers);

class THeadGate {
public:
    using TClock = std::chrono::steady_clock;

    THeadGate(std::chrono::milliseconds HeadTime, std::size_t HeadLimit, std::size_t MaxWaiting);
    ~THeadGate();
    THeadGate(const THeadGate&) = delete;
    THeadGate& operator=(const THeadGate&) = delete;

    // Whether a poll of Fds is the listener's wait for its listening sockets.
    bool Listens(pollfd* Fds, nfds_t Count);
    // poll for the listening sockets Fds: takes and watches new connections until one holds its
    // head, then marks the listening socket it came from readable and returns 1; 0 after
    // TimeoutMs without one (negative: no time limit).
    int Poll(pollfd* Fds, nfds_t Count, int TimeoutMs);
    // accept for Listener: a connection of it whose head is in, with its peer's address; else -1
    // with errno EAGAIN.
    int Accept(int Listener, sockaddr* Address, socklen_t* Length);

    // The listener reported the connection Accept handed over to the table of client
    // connections: the gate no longer holds it.
    void Handed() { --FHolding; }

    // The host stops: from now on a connection whose head is not in within HeadTime of its
    // accept is closed.
    void Stopping(std::chrono::milliseconds HeadTime) { FStopHeadTime = HeadTime.count(); }
    // Connections the gate took and has neither closed nor seen handed over.
    std::size_t Holding() const { return FHolding; }

    // Connections waiting for their heads (for tests and the log).
    std::size_t Waiting() const { return FWaiting.size(); }

private:
    struct TPeer {
        int Listener = -1;
        sockaddr_storage Address{};
        socklen_t Length = 0;
    };
    struct TWaiting {
        TPeer Peer;
        TClock::time_point Deadline;
        std::list<int>::iterator InOrder;
    };
    struct TReady {
        int Socket;
        TPeer Peer;
    };

    // Takes every connection waiting on Listener.
    void TakeNew(int Listener, TClock::time_point Now);
    // Looks at what Socket received: ready, still waiting, or closed.
    void Look(int Socket, bool Ended);
    // Closes the waiting connections past their deadline, handing over those whose head came
    // meanwhile; the time until the next one's.
    int CloseExpired(TClock::time_point Now);
    // When Waiting's head time ends: its deadline, or sooner once the host stops.
    TClock::time_point DeadlineOf(const TWaiting& Waiting) const;
    // Stops watching Socket and closes it unless Keep.
    void Forget(std::map<int, TWaiting>::iterator Waiting, bool Keep);

    const std::chrono::milliseconds FHeadTime;
    const std::size_t FHeadLimit;
    const std::size_t FMaxWaiting;
    int FEpoll;
    std::set<int> FListeners;       // watched listening sockets
    std::set<int> FOthers;          // polled sockets that do not listen
    TClock::time_point FPausedTill; // no accepts before, after running out of descriptors
    std::map<int, TWaiting> FWaiting;
    std::list<int> FOrder; // waiting sockets, oldest first
    std::deque<TReady> FReady;
    std::vector<char> FPeek;
    // Counted before each accept, so a connection the system gave the gate is never uncounted.
    std::atomic<std::size_t> FHolding{0};
    std::atomic<long long> FStopHeadTime{-1}; // milliseconds; negative until the host stops
};

} // namespace ombrel::host
