/*
 * Lends out database connections and keeps returned ones for callers with the same protocol, host,
 * database and login. Acquire takes a matching idle connection, opens one while there is room,
 * closes the longest idle one to make room, or waits until its deadline. ReturnToPool rolls back
 * an open transaction and wakes the waiters. FLock guards the elements, the breakers and the count
 * of reserved slots, but is released around pings, opening and rollbacks. The pool owns what it
 * lends, so borrowers must hand connections back and not delete them.
 */
#include <ombrel/dbc/ZDbcPooled.h>

#include <chrono>
#include <memory>
#include <utility>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/server/PeerBreaker.h>

namespace ombrel {

namespace {

std::mutex& ProcessPoolLock() {
    static std::mutex Lock;
    return Lock;
}
// Plain pointers: the library's unload (FinalizeZDbcPooled) frees them, after the process's
// static destructors may already have run, so no static destructor may own them.
TZConnectionPool* ProcessPool = nullptr;
TZConnectionPoolOptions* ProcessOptions = nullptr;

} // namespace

// A PingInterval of 0 means a ping on every reuse. Otherwise the gap must exceed it: with 5000, a
// gap of exactly 5000 ms needs none.
bool TZConnectionPoolOptions::IsPingIntervalElapsed(std::int64_t LastUsed, std::int64_t Now) const {
    return PingInterval == 0 || Now - LastUsed > PingInterval;
}

TZConnectionPoolOptions& PoolOptions() {
    std::lock_guard Lock(ProcessPoolLock());
    if (!ProcessOptions)
        ProcessOptions = new TZConnectionPoolOptions();
    return *ProcessOptions;
}

TZConnectionPool::TZConnectionPool(const TZConnectionPoolOptions& Options) : FOptions(Options) {}

TZConnectionPool::~TZConnectionPool() = default;

// The caller holds FLock. Connections are moved to Dropped and not closed here, so that the
// closing can happen once the lock is released.
void TZConnectionPool::RemoveIdleConnections(std::int64_t Now, TDropped& Dropped) {
    // IdleTimeout is in minutes, so 10 gives 600000 ms; the 64-bit factor keeps the product from
    // overflowing 32 bits.
    const std::int64_t Limit = std::int64_t{FOptions.IdleTimeout} * 60000;
    // Walking backwards means an erase shifts only elements already visited.
    for (size_t I = FElements.size(); I-- > 0;) {
        TElement& Element = FElements[I];
        if (!Element.InUse && Now - Element.LastUsed > Limit) {
            Dropped.push_back(std::move(Element.Connection));
            FElements.erase(FElements.begin() + static_cast<std::ptrdiff_t>(I));
        }
    }
}

// The caller holds FLock. The key leaves out the database, so databases on one host share a
// breaker. The reference outlasts the lock because the breaker lives on the heap and entries are
// not erased here.
TPeerBreaker& TZConnectionPool::BreakerOf(std::string_view Protocol, std::string_view HostName) {
    const std::string Key = std::string(Protocol) + "://" + std::string(HostName);
    auto It = FBreakers.find(Key);
    if (It == FBreakers.end()) {
        auto Breaker = std::make_unique<TPeerBreaker>(
            "The database server " + Key, std::chrono::milliseconds(FOptions.ProbeInterval),
            [] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(MonotonicMilliseconds())); });
        Breaker->GrowProbeIntervalUpTo(std::chrono::milliseconds(FOptions.MaxProbeInterval));
        It = FBreakers.emplace(Key, std::move(Breaker)).first;
    }
    return *It->second;
}

// Runs without FLock because opening can block. When the breaker does not allow a try, the caller
// gets the error at once, with no connection attempt.
std::unique_ptr<TZConnection> TZConnectionPool::Connect(TPeerBreaker& Breaker, std::string_view Protocol,
                                                        std::string_view HostName, std::string_view Database,
                                                        std::string_view Password, std::string_view User) {
    if (!Breaker.Allow())
        throw EDbcUnreachable(std::string(cDatabaseUnreachableMessage));
    std::unique_ptr<TZConnection> Connection;
    try {
        Connection = CreateZeosConnection(Protocol, HostName, User, Database, Password, FOptions.ConnectTimeout);
    } catch (const EDbcUnreachable& E) {
        Breaker.NoAnswer(E.what());
        // The caller sees the general message with the original error code, while the detail went
        // to the breaker.
        throw EDbcUnreachable(std::string(cDatabaseUnreachableMessage), E.ErrorCode());
    } catch (...) {
        Breaker.Answered(); // the server answered, if only to refuse
        throw;
    }
    Breaker.Answered();
    return Connection;
}

TZConnectionPool::TElement* TZConnectionPool::FindIdle(std::string_view Protocol, std::string_view HostName,
                                                       std::string_view Database, std::string_view Password,
                                                       std::string_view User) {
    // The last match in the list wins. The returned pointer holds only while FLock is kept, as
    // inserting or erasing moves elements.
    for (size_t I = FElements.size(); I-- > 0;) {
        TElement& Element = FElements[I];
        const TZConnection& C = *Element.Connection;
        if (!Element.InUse && C.Protocol() == Protocol && C.HostName() == HostName && C.Database() == Database &&
            C.Password() == Password && C.User() == User)
            return &Element;
    }
    return nullptr;
}

// Takes the idle connection unused for longest, whatever its login, to make room for one that none
// of the idle ones matches. Returns false when all are in use.
bool TZConnectionPool::DropOldestIdle(TDropped& Dropped) {
    auto Oldest = FElements.end();
    for (auto It = FElements.begin(); It != FElements.end(); ++It)
        if (!It->InUse && (Oldest == FElements.end() || It->LastUsed < Oldest->LastUsed))
            Oldest = It;
    if (Oldest == FElements.end())
        return false;
    Dropped.push_back(std::move(Oldest->Connection));
    FElements.erase(Oldest);
    return true;
}

std::vector<TZConnectionPool::TElement>::iterator TZConnectionPool::Find(const TZConnection* Connection) {
    for (auto It = FElements.begin(); It != FElements.end(); ++It)
        if (It->Connection.get() == Connection)
            return It;
    return FElements.end();
}

TZConnection* TZConnectionPool::Acquire(std::string_view Protocol, std::string_view HostName, std::string_view Database,
                                        std::string_view Password, std::string_view User) {
    // Bounds the wait for a slot, not the time spent opening a connection.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FOptions.WaitTimeout);
    TDropped Dropped; // closed after the lock is left (declared first, destroyed last)
    std::unique_lock Lock(FLock);
    for (;;) {
        std::int64_t Now = MonotonicMilliseconds();
        RemoveIdleConnections(Now, Dropped);
        if (TElement* Element = FindIdle(Protocol, HostName, Database, Password, User)) {
            // Marked before unlocking for the ping, so no other thread can take or drop it and the
            // later Find still succeeds.
            Element->InUse = true;
            TZConnection* Connection = Element->Connection.get();
            if (FOptions.IsPingIntervalElapsed(Element->LastUsed, Now)) {
                Lock.unlock();
                bool Alive = Connection->Ping();
                Lock.lock();
                // Other threads may have changed the vector meanwhile, so Element can no longer be
                // used.
                auto It = Find(Connection);
                if (!Alive) {
                    // A dead connection leaves the pool and frees its slot.
                    Dropped.push_back(std::move(It->Connection));
                    FElements.erase(It);
                    FSlotOrConnection.notify_all();
                    continue;
                }
                It->LastUsed = MonotonicMilliseconds();
            } else
                Element->LastUsed = Now;
            if (!Dropped.empty())
                FSlotOrConnection.notify_all();
            return Connection;
        }
        if (!Dropped.empty()) {
            // Slots were freed: wake the waiters, close outside the lock, look again.
            FSlotOrConnection.notify_all();
            Lock.unlock();
            Dropped.clear();
            Lock.lock();
            continue;
        }
        if (static_cast<std::int32_t>(FElements.size()) + FReserved < FOptions.MaxConnections) {
            // Holds the slot while the lock is released: with 8 elements, 2 being opened and a
            // maximum of 10, a further caller finds no room.
            ++FReserved;
            TPeerBreaker& Breaker = BreakerOf(Protocol, HostName);
            Lock.unlock();
            std::unique_ptr<TZConnection> Connection;
            try {
                Connection = Connect(Breaker, Protocol, HostName, Database, Password, User);
            } catch (...) {
                Lock.lock();
                --FReserved;
                FSlotOrConnection.notify_all();
                throw;
            }
            Lock.lock();
            --FReserved;
            TZConnection* Result = Connection.get();
            // Added already in use. The reserved slot turns into an element, so the total stays
            // the same and nobody needs waking.
            FElements.push_back(TElement{std::move(Connection), true, MonotonicMilliseconds()});
            return Result;
        }
        if (DropOldestIdle(Dropped))
            continue; // its slot is taken once it is closed, outside the lock
        // Checked only after a full try, so even a WaitTimeout of 0 can get a connection that is
        // at hand.
        if (std::chrono::steady_clock::now() >= Deadline)
            throw EDbcError(Format("Timeout expired waiting for pooled connection. Total connections opened %d",
                                   {static_cast<std::int32_t>(FElements.size())}));
        // A wake-up promises nothing, since another thread may have taken the slot, so the loop
        // looks again from the start.
        FSlotOrConnection.wait_until(Lock, Deadline);
    }
}

// A pointer the pool does not hold, null included, is ignored.
void TZConnectionPool::ReturnToPool(TZConnection* Connection) {
    TDropped Dropped;
    std::unique_lock Lock(FLock);
    auto It = Find(Connection);
    if (It == FElements.end())
        return;
    if (Connection->InTransaction()) {
        // The caller still holds the connection: roll back outside the lock.
        Lock.unlock();
        bool RolledBack = true;
        try {
            Connection->Rollback();
        } catch (...) {
            RolledBack = false;
        }
        Lock.lock();
        // The element stayed marked in use, so others left it alone, but its position may have
        // changed.
        It = Find(Connection);
        if (It == FElements.end())
            return;
        // An unfinished transaction must not reach the next borrower, so a connection whose
        // rollback failed is discarded.
        if (!RolledBack) {
            Dropped.push_back(std::move(It->Connection));
            FElements.erase(It);
            It = FElements.end();
        }
    }
    if (It != FElements.end() && Connection->Lost()) {
        // The server closed or lost it: a connection made anew serves the next caller.
        Dropped.push_back(std::move(It->Connection));
        FElements.erase(It);
        It = FElements.end();
        FSlotOrConnection.notify_all();
    }
    std::int64_t Now = MonotonicMilliseconds();
    if (It != FElements.end()) {
        It->LastUsed = Now;
        It->InUse = false;
    }
    RemoveIdleConnections(Now, Dropped);
    FSlotOrConnection.notify_all();
    Lock.unlock();
}

std::int32_t TZConnectionPool::ConnectionCount() const {
    std::lock_guard Lock(FLock);
    return static_cast<std::int32_t>(FElements.size());
}

std::int32_t TZConnectionPool::FreeSlots() const {
    std::lock_guard Lock(FLock);
    // Idle connections count as taken, as do slots reserved for connections being opened: 10 - 6 -
    // 1 leaves 3.
    return FOptions.MaxConnections - static_cast<std::int32_t>(FElements.size()) - FReserved;
}

TZConnectionPool& ConnectionPool() {
    // Fetched before locking, because PoolOptions takes the same non-recursive mutex.
    TZConnectionPoolOptions& Options = PoolOptions();
    std::lock_guard Lock(ProcessPoolLock());
    if (!ProcessPool)
        ProcessPool = new TZConnectionPool(Options);
    return *ProcessPool;
}

TZConnection* CreateZeosPooledConnection(std::string_view Protocol, std::string_view HostName, std::string_view User,
                                         std::string_view Database, std::string_view Password) {
    // The argument order differs between the two functions, and as all are string views the
    // compiler will not notice a swap.
    return ConnectionPool().Acquire(Protocol, HostName, Database, Password, User);
}

void InitializeZDbcPooled() { PoolOptions(); }

void FinalizeZDbcPooled() {
    // Declared outside the locked block, so the pool and its connections are destroyed after the
    // mutex is released. Pointers still lent out become invalid.
    std::unique_ptr<TZConnectionPool> Pool;
    std::unique_ptr<TZConnectionPoolOptions> Options;
    {
        std::lock_guard Lock(ProcessPoolLock());
        Pool.reset(std::exchange(ProcessPool, nullptr));
        Options.reset(std::exchange(ProcessOptions, nullptr));
    }
}

} // namespace ombrel
