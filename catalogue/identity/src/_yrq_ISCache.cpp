#include <ombrel/identity/_yrq_ISCache.h>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <shared_mutex>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/LibraryInstance.h>
#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/Log.h>

namespace ombrel {

std::atomic<bool> cSessionCacheEnabled{true};
std::atomic<bool> cUserCacheEnabled{true};
std::atomic<bool> cOrgCacheEnabled{true};
std::atomic<bool> cSpaceCacheEnabled{true};
std::atomic<std::int32_t> cMaxSessionTime{3600000};
std::atomic<std::int32_t> cMaxSessionIdleTime{600000};

namespace {

constexpr auto SweeperStopWait = std::chrono::milliseconds(60000);

struct TKeyLess {
    using is_transparent = void;
    bool operator()(std::string_view A, std::string_view B) const { return AnsiCompareText(A, B) < 0; }
};

} // namespace

std::string MaskSessionID(std::string_view SessionID) {
    // Put together in place: the text is short enough for the string's own room.
    char Masked[7];
    const std::size_t Kept = SessionID.copy(Masked, SessionID.size() > 4 ? 4 : 0);
    Masked[Kept] = Masked[Kept + 1] = Masked[Kept + 2] = '.';
    return std::string(Masked, Kept + 3);
}

// The records and the sweeper's signals, shared by the cache and its sweeper thread so that a
// sweeper that outlives its cache never reaches freed memory.
struct TISObjectCache::TStore {
    // Shared by readers; taken alone to store, remove or sweep.
    mutable std::shared_mutex Lock;
    // Shared with the threads that remember a record (see FindLive).
    std::map<std::string, std::shared_ptr<TISCacheRecord>, TKeyLess> List;
    // Raised under the lock taken alone; read without it by Removals, under it by Store.
    std::atomic<std::uint64_t> Removals{0};

    std::mutex WakeLock;
    std::condition_variable Wake;
    bool Stopping = false;
    bool Ended = false;
    std::int32_t Interval = 0;
    // When the sweeper last swept (at first: when the cache was made), on the monotonic counter;
    // the sweeper's own.
    std::int64_t LastSweep = 0;

    // Erases the record at It (the lock taken alone), marked dropped first.
    auto Drop(std::map<std::string, std::shared_ptr<TISCacheRecord>, TKeyLess>::iterator It) {
        It->second->Dropped.store(true, std::memory_order_release);
        return List.erase(It);
    }

    void DropAll() {
        for (auto It = List.begin(); It != List.end();)
            It = Drop(It);
    }

    void Sweep() {
        const std::int64_t Now = MonotonicMilliseconds();
        std::lock_guard Guard(Lock);
        for (auto It = List.begin(); It != List.end();)
            It = It->second->IsExpired(Now) ? Drop(It) : std::next(It);
    }
};

// TISCacheRecord ----------------------------------------------------------------------------------

TISCacheRecord::TISCacheRecord(std::shared_ptr<const TSerializable> aObject, std::string_view aUserData)
    : LastUse(MonotonicMilliseconds()), Stored(LastUse.load(std::memory_order_relaxed)), Object(std::move(aObject)),
      UserData(aUserData) {}

void TISCacheRecord::UpdateLastUse(std::int64_t Now) {
    // Written only when it moves (the counter counts milliseconds): readers of one record on many
    // threads then seldom write to the line they share.
    if (LastUse.load(std::memory_order_relaxed) != Now)
        LastUse.store(Now, std::memory_order_relaxed);
}

bool TISCacheRecord::IsExpired(std::int64_t Now) const {
    return Now - Stored > cMaxSessionTime.load(std::memory_order_relaxed) ||
           Now - LastUse.load(std::memory_order_relaxed) > cMaxSessionIdleTime.load(std::memory_order_relaxed);
}

std::int32_t SweepPeriod(std::int32_t Interval) {
    const std::int32_t Shorter =
        std::min(cMaxSessionTime.load(std::memory_order_relaxed), cMaxSessionIdleTime.load(std::memory_order_relaxed));
    return std::min(Interval, std::max(Shorter / 4, 1000));
}

// TISObjectCache ----------------------------------------------------------------------------------

namespace {

// Wakes at least once a second, so that limits set after the cache was made (the catalogue's
// start sets them) are followed at once; sweeps when SweepPeriod has passed since the last sweep.
void CacheValidatorThreadProc(std::shared_ptr<TISObjectCache::TStore> Store) {
    ContextScope Scope("CacheValidatorThreadProc");
    std::unique_lock Wait(Store->WakeLock);
    auto Step = [&] { return std::chrono::milliseconds(std::min(SweepPeriod(Store->Interval), 1000)); };
    while (!Store->Wake.wait_for(Wait, Step(), [&] { return Store->Stopping; })) {
        const std::int64_t Now = MonotonicMilliseconds();
        if (Now - Store->LastSweep < SweepPeriod(Store->Interval))
            continue;
        Store->LastSweep = Now;
        Wait.unlock();
        try {
            ContextScope SweepScope("TISObjectCache.Sweep");
            Store->Sweep();
        } catch (const std::exception& E) {
            Logger().Error(E, "Identity cache sweep failed; sweeping goes on");
        }
        Wait.lock();
    }
    Store->Ended = true;
    Store->Wake.notify_all();
}

} // namespace

TISObjectCache::TISObjectCache(bool ShouldValidate, std::int32_t AInterval, bool MaskKeys)
    : FStore(std::make_shared<TStore>()), FMaskKeys(MaskKeys) {
    if (ShouldValidate) {
        FStore->Interval = AInterval;
        FStore->LastSweep = MonotonicMilliseconds();
        FThread = std::thread(CacheValidatorThreadProc, FStore);
    }
}

TISObjectCache::~TISObjectCache() {
    if (FThread.joinable()) {
        std::unique_lock Wait(FStore->WakeLock);
        FStore->Stopping = true;
        FStore->Wake.notify_all();
        const bool Ended = FStore->Wake.wait_for(Wait, SweeperStopWait, [&] { return FStore->Ended; });
        Wait.unlock();
        if (Ended) {
            FThread.join();
        } else {
            // The sweeper keeps its share of the store; the records stay allocated with it.
            FThread.detach();
            Logger().Error("An identity cache sweeper did not end within 60 s; its cache stays allocated");
            return;
        }
    }
    std::lock_guard Guard(FStore->Lock);
    FStore->DropAll();
}

std::string TISObjectCache::KeyText(std::string_view Key) const {
    // Only built when a context line will take it: readers should not pay for it otherwise.
    if (!gvContextStackEnabled)
        return {};
    return FMaskKeys ? MaskSessionID(Key) : std::string(ContextArg(Key));
}

void TISObjectCache::Clear() {
    InContext("TISObjectCache.Clear", [&] {
        std::lock_guard Guard(FStore->Lock);
        ++FStore->Removals;
        FStore->DropAll();
    });
}

void TISObjectCache::AddObjects(TAbstractList&) { RaiseError("TISObjectCache.AddObjects Not implemented!"); }

void TISObjectCache::KillObject(std::string_view ObjectID) {
    InContext("TISObjectCache.KillObjectObjectID = %s ", {KeyText(ObjectID)}, [&] {
        std::lock_guard Guard(FStore->Lock);
        ++FStore->Removals;
        if (auto It = FStore->List.find(ObjectID); It != FStore->List.end())
            FStore->Drop(It);
    });
}

bool TISObjectCache::Store(std::string_view Key, std::string_view UserData,
                           std::shared_ptr<const TSerializable> aObject, std::optional<std::uint64_t> Seen) {
    auto Record = std::make_shared<TISCacheRecord>(std::move(aObject), UserData);
    std::shared_ptr<TISCacheRecord> Replaced;
    std::lock_guard Guard(FStore->Lock);
    if (Seen && *Seen != FStore->Removals.load(std::memory_order_relaxed))
        return false;
    if (auto It = FStore->List.find(Key); It != FStore->List.end()) {
        Replaced = std::exchange(It->second, std::move(Record));
        Replaced->Dropped.store(true, std::memory_order_release);
    } else
        FStore->List.emplace(std::string(Key), std::move(Record));
    return true;
}

bool TISObjectCache::AddObjectUnlessRemovedSince(std::string_view ObjectID, std::string_view UserData,
                                                 std::shared_ptr<const TSerializable> aObject, std::uint64_t Seen) {
    return InContext(cAddObjectLine, {KeyText(ObjectID), ContextArg(UserData)},
                     [&] { return Store(ObjectID, UserData, std::move(aObject), Seen); });
}

std::uint64_t TISObjectCache::Removals() const { return FStore->Removals.load(std::memory_order_acquire); }

void TISObjectCache::AddObject(std::string_view ObjectID, std::string_view UserData,
                               std::shared_ptr<const TSerializable> aObject) {
    InContext(cAddObjectLine, {KeyText(ObjectID), ContextArg(UserData)},
              [&] { Store(ObjectID, UserData, std::move(aObject)); });
}

std::shared_ptr<const TSerializable> TISObjectCache::Find(std::string_view ObjectID) {
    return InContext(cGetObjectLine, {KeyText(ObjectID)}, [&] { return FindLive(ObjectID); });
}

namespace {

// The record a thread found last, with its cache's store and the key as it was asked.
struct TRemembered {
    const TISObjectCache::TStore* Store = nullptr;
    std::string Key;
    std::shared_ptr<TISCacheRecord> Record;
};

} // namespace

std::shared_ptr<const TSerializable> TISObjectCache::FindLive(std::string_view ObjectID) {
    const std::int64_t Now = MonotonicMilliseconds();
    // A record not dropped is still the one stored under its key: no lock, no shared write but
    // the last use (at most once a millisecond).
    thread_local TRemembered Last;
    if (Last.Store == FStore.get() && Last.Record && !Last.Record->Dropped.load(std::memory_order_acquire) &&
        Last.Key == ObjectID && !Last.Record->IsExpired(Now)) {
        Last.Record->UpdateLastUse(Now);
        return Last.Record->Object;
    }
    std::shared_ptr<TISCacheRecord> Found;
    {
        std::shared_lock Guard(FStore->Lock);
        auto It = FStore->List.find(ObjectID);
        if (It == FStore->List.end())
            return nullptr;
        if (!It->second->IsExpired(Now)) {
            It->second->UpdateLastUse(Now);
            Found = It->second;
        }
    }
    if (Found) {
        // The record remembered before may be freed here, outside the lock.
        std::shared_ptr<const TSerializable> Object = Found->Object;
        Last.Store = FStore.get();
        Last.Key.assign(ObjectID);
        Last.Record = std::move(Found);
        return Object;
    }
    // Expired: dropped, unless a new record took its place meanwhile.
    std::shared_ptr<TISCacheRecord> Dropped;
    std::lock_guard Guard(FStore->Lock);
    auto It = FStore->List.find(ObjectID);
    if (It != FStore->List.end() && It->second->IsExpired(Now)) {
        Dropped = It->second;
        FStore->Drop(It);
    }
    return nullptr;
}

void TISObjectCache::Sweep() {
    InContext("TISObjectCache.Sweep", [&] { FStore->Sweep(); });
}

void TISObjectCache::Invalidate(std::string_view UserData) {
    InContext("TISObjectCache.InvalidateUserData = %s", {ContextArg(UserData)}, [&] {
        std::lock_guard Guard(FStore->Lock);
        ++FStore->Removals;
        auto& List = FStore->List;
        for (auto It = List.begin(); It != List.end();)
            It = StringsEqual(It->second->UserData, UserData) ? FStore->Drop(It) : std::next(It);
    });
}

std::int32_t TISObjectCache::Count() const {
    std::shared_lock Guard(FStore->Lock);
    return static_cast<std::int32_t>(FStore->List.size());
}

// TISUserCache and TISOrgCache --------------------------------------------------------------------

void TISUserCache::AddObjects(TAbstractList& Objects) { AddUsers(Objects, std::nullopt); }

void TISUserCache::AddUsers(TAbstractList& Objects, std::optional<std::uint64_t> Seen) {
    InContext("TISUserCache.AddUsers", [&] {
        auto& Users = dynamic_cast<_TISUserAccountList&>(Objects);
        for (std::int32_t i = 0; i < Users.Count(); ++i)
            Store(Users.GetItems(i)->UserID, {}, CopyOf(*Users.GetItems(i)), Seen);
    });
}

void TISOrgCache::AddObjects(TAbstractList& Objects) {
    InContext("TISOrgCache.AddOrganizations", [&] {
        auto& Organisations = dynamic_cast<_TISOrgAccountList&>(Objects);
        for (std::int32_t i = 0; i < Organisations.Count(); ++i)
            Store(Organisations.GetItems(i)->AccountID, {}, CopyOf(*Organisations.GetItems(i)));
    });
}

// The process-wide caches -------------------------------------------------------------------------

namespace {

constinit TLibraryInstance<TISObjectCache> gSessionsCache;
constinit TLibraryInstance<TISUserCache> gUserCache;
constinit TLibraryInstance<TISOrgCache> gOrgCache;
constinit TLibraryInstance<TISObjectCache> gSpaceCache;

template <class Cache>
Cache& CacheSingleton(TLibraryInstance<Cache>& Slot, bool MaskKeys) {
    return Slot.Get([MaskKeys] { return new Cache(true, cSessionSweepInterval, MaskKeys); });
}

} // namespace

TISObjectCache& SessionsCache() { return CacheSingleton(gSessionsCache, true); }
TISUserCache& UserCache() { return CacheSingleton(gUserCache, false); }
TISOrgCache& OrgCache() { return CacheSingleton(gOrgCache, false); }
// Its keys may hold session identifiers ("Session" followed by one).
TISObjectCache& SpaceCache() { return CacheSingleton(gSpaceCache, true); }

void InitializeIdentityCaches() {
    SessionsCache();
    UserCache();
    OrgCache();
    SpaceCache();
}

void FinalizeIdentityCaches() {
    gSessionsCache.Take();
    gUserCache.Take();
    gOrgCache.Take();
    gSpaceCache.Take();
}

} // namespace ombrel
