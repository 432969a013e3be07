#pragma once
// The process-wide pool of MySQL and Oracle connection components, shared by every request
// and background thread (thread-safe).
//
// Acquire hands out an idle connection with exactly the same protocol, host, database,
// password and user (the newest first), pinging it first when it has been idle longer than
// PingInterval; one that fails the ping is closed and the search goes on. Without one it opens
// a new connection while fewer than MaxConnections exist (a slot is reserved under the lock,
// the connect runs outside it; a failed connect gives the slot back). When every slot is taken
// and some are held by idle connections of other parameters, the least recently used of them
// is closed and its slot taken, so that connections nobody asks for never make a request
// wait. Otherwise it waits: every
// returned connection and every freed slot wakes the waiters, and a waiter takes what fits
// it or waits on, up to WaitTimeout, then raises "Timeout expired waiting for pooled
// connection. Total connections opened %d".
//
// While a server cannot be reached (its driver raised EDbcUnreachable), new connects to it back
// off: callers get EDbcUnreachable with cDatabaseUnreachableMessage at once, one connect at a time
// goes as a probe, first ProbeInterval after the failure, then after twice the previous wait up to
// MaxProbeInterval (on the runtime's monotonic counter); the first connect that reaches the
// server ends it. The log has one line when a
// server stops answering (with the driver's reason) and one when it answers again.
//
// ReturnToPool rolls back a transaction left open (and closes the connection when that
// fails, or when a call on it found the server gone), marks it idle and wakes the waiters. Connections idle longer than IdleTimeout are
// closed at the next Acquire or ReturnToPool. The pool owns every connection; a caller holds
// one between Acquire and ReturnToPool and must not free it. Connecting, pinging and closing
// never run under the pool's lock. Times come from the runtime's monotonic counter.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/dbc/ZConnection.h>

namespace ombrel {

class TPeerBreaker;

class TZConnectionPoolOptions {
public:
    std::int32_t IdleTimeout = 10;        // minutes
    std::int32_t PingInterval = 1000;     // milliseconds; 0 pings at every hand-out
    std::uint32_t WaitTimeout = 120000;   // milliseconds
    std::int32_t MaxConnections = 100;    // slots
    std::int32_t ConnectTimeout = 10;     // seconds, per connect
    std::int32_t ProbeInterval = 500;     // milliseconds: the first wait after a server did not answer
    std::int32_t MaxProbeInterval = 8000; // milliseconds: the longest wait between probes

    // True when PingInterval is 0 or more than PingInterval milliseconds lie between
    // LastUsed and Now (both on the monotonic counter).
    bool IsPingIntervalElapsed(std::int64_t LastUsed, std::int64_t Now) const;
};

// The process's options. Start-up sets them before the first ConnectionPool(); the pool
// takes a copy when it is made.
TZConnectionPoolOptions& PoolOptions();

class TZConnectionPool {
public:
    explicit TZConnectionPool(const TZConnectionPoolOptions& Options);
    // Closes every pooled connection; none may be in use any more.
    ~TZConnectionPool();
    TZConnectionPool(const TZConnectionPool&) = delete;
    TZConnectionPool& operator=(const TZConnectionPool&) = delete;

    // Raises the driver's connect error (the slot stays free) or the time-out error.
    TZConnection* Acquire(std::string_view Protocol, std::string_view HostName, std::string_view Database,
                          std::string_view Password, std::string_view User);
    // A connection this pool did not hand out is ignored.
    void ReturnToPool(TZConnection* Connection);

    std::int32_t ConnectionCount() const;
    std::int32_t FreeSlots() const;

private:
    struct TElement {
        std::unique_ptr<TZConnection> Connection;
        bool InUse = true;
        std::int64_t LastUsed = 0;
    };
    using TDropped = std::vector<std::unique_ptr<TZConnection>>;

    // Under the lock: moves idle-expired elements' connections to Dropped.
    void RemoveIdleConnections(std::int64_t Now, TDropped& Dropped);
    // Under the lock: takes the least recently used idle connection out of the pool into
    // Dropped; false when every connection is in use.
    bool DropOldestIdle(TDropped& Dropped);
    // Under the lock: the newest idle element with these parameters, or null.
    TElement* FindIdle(std::string_view Protocol, std::string_view HostName, std::string_view Database,
                       std::string_view Password, std::string_view User);
    // Under the lock: the element holding Connection, or end.
    std::vector<TElement>::iterator Find(const TZConnection* Connection);
    // Under the lock: the back-off of a protocol's server.
    TPeerBreaker& BreakerOf(std::string_view Protocol, std::string_view HostName);
    // A new connection, when the server's back-off lets it try; EDbcUnreachable while it does not.
    std::unique_ptr<TZConnection> Connect(TPeerBreaker& Breaker, std::string_view Protocol, std::string_view HostName,
                                          std::string_view Database, std::string_view Password, std::string_view User);

    const TZConnectionPoolOptions FOptions;
    mutable std::mutex FLock;
    std::condition_variable FSlotOrConnection;
    std::vector<TElement> FElements;
    std::int32_t FReserved = 0;                                                  // slots taken by connects in progress
    std::map<std::string, std::unique_ptr<TPeerBreaker>, std::less<>> FBreakers; // by protocol and host
};

// The process pool, made on first use with PoolOptions().
TZConnectionPool& ConnectionPool();
// Acquire on the process pool.
TZConnection* CreateZeosPooledConnection(std::string_view Protocol, std::string_view HostName, std::string_view User,
                                         std::string_view Database, std::string_view Password);

// Start-up makes the options; shut-down frees the process pool, closing its connections.
void InitializeZDbcPooled();
void FinalizeZDbcPooled();

} // namespace ombrel
