#pragma once
// The identity client's process-wide caches: validated sessions, user accounts, organisation
// accounts and spaces. A cache maps a key (letter case ignored) to a record holding the cached
// object itself, parsed once: the object is immutable from the moment it is stored and shared
// read-only by the cache and its readers (Get); a reader that changes what it reads takes its own
// copy (GetObject). A record older than cMaxSessionTime since it was stored, or unread for longer
// than cMaxSessionIdleTime, is absent to readers and dropped when read; a sweeper thread per
// cache drops the rest (SweepPeriod). Ages are measured on the monotonic counter (Clock.h), so a
// step of the wall clock neither keeps a record alive nor ends it.
//
// Threads: every operation may be called from any thread. Each cache has one reader-writer lock
// (never held while another cache's is taken): readers share it, so hits run side by side;
// storing, removing and sweeping take it alone. Each thread remembers the last record it found
// and the key it asked: the same key asked again finds that record without the lock while the
// record has not been dropped (every request of a session asks for it, on every core). The sweeper sleeps on a condition variable, so
// destruction stops it at once; a sweeper that has not ended within 60 s leaves the cache's
// store allocated (and logs it).

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TAbstractList;

// Switches read by the identity client (not by the caches).
extern std::atomic<bool> cSessionCacheEnabled;
extern std::atomic<bool> cUserCacheEnabled;
extern std::atomic<bool> cOrgCacheEnabled;
extern std::atomic<bool> cSpaceCacheEnabled;
// Limits in milliseconds, read at every expiry test: the age since a record was stored, and
// the time since it was last read or stored.
extern std::atomic<std::int32_t> cMaxSessionTime;
extern std::atomic<std::int32_t> cMaxSessionIdleTime;
// The longest period of the sweepers of the four process-wide caches, in milliseconds.
inline constexpr std::int32_t cSessionSweepInterval = 600000;
// How often a sweeper with the longest period Interval drops expired records: a quarter of the
// shorter limit (at least a second), at most Interval. A cache so holds the records stored or read
// within the limit and a quarter of it, whatever number of them expired since.
std::int32_t SweepPeriod(std::int32_t Interval);

// A session identifier fit for a log or context line: its first four characters and "...".
std::string MaskSessionID(std::string_view SessionID);

// A copy of Source of its own class, made by its CopyTo: what a cache stores and what a reader
// that changes its account gets.
template <class T>
TOwned<T> CopyOf(const T& Source) {
    TOwned<T> Copy = CreateAs<T>(Source.ClassType());
    Source.CopyTo(*Copy);
    return Copy;
}

// One cached object with its time stamps. Owned by its cache, and kept by the threads that
// remember it as the last record they found; the object is shared with the readers that hold it
// and never changes.
class TISCacheRecord {
public:
    // Both time stamps now.
    TISCacheRecord(std::shared_ptr<const TSerializable> aObject, std::string_view aUserData);
    virtual ~TISCacheRecord() = default;

    // When the record was stored or last read, in milliseconds of MonotonicMilliseconds; readers
    // renew it while sharing the cache's lock.
    std::atomic<std::int64_t> LastUse;
    // When the record was stored (for every kind of record), on the same counter.
    const std::int64_t Stored;
    const std::shared_ptr<const TSerializable> Object;
    const std::string UserData;
    // Set, under the cache's lock taken alone, when the record leaves its cache (removed,
    // replaced, dropped as expired, cleared); a reader thread trusts the record it remembers only
    // while this is clear.
    std::atomic<bool> Dropped{false};

    void UpdateLastUse(std::int64_t Now);
    // Older than cMaxSessionTime since stored, or idle longer than cMaxSessionIdleTime (a value
    // equal to a limit is not expired), at Now on the monotonic counter.
    virtual bool IsExpired(std::int64_t Now) const;
};

// A cache of records by key. The cache owns its records and shares their objects with readers;
// objects passed by reference stay the caller's (the cache keeps a copy).
class TISObjectCache {
public:
    // ShouldValidate starts the sweeper thread with the longest period AInterval (milliseconds;
    // see SweepPeriod).
    // MaskKeys: the keys hold session identifiers and are masked in context lines.
    TISObjectCache(bool ShouldValidate, std::int32_t AInterval, bool MaskKeys = false);
    virtual ~TISObjectCache();
    TISObjectCache(const TISObjectCache&) = delete;
    TISObjectCache& operator=(const TISObjectCache&) = delete;

    virtual void Clear();
    // Stores one record per item of Objects; here it raises
    // "TISObjectCache.AddObjects Not implemented!".
    virtual void AddObjects(TAbstractList& Objects);

    void KillObject(std::string_view ObjectID);
    // Replaces any record under ObjectID by one holding aObject, which nobody changes from now on.
    void AddObject(std::string_view ObjectID, std::string_view UserData, std::shared_ptr<const TSerializable> aObject);
    // The same with a copy of aObject (its CopyTo), made under the operation's context line.
    template <std::derived_from<TSerializable> T>
    void AddObject(std::string_view ObjectID, std::string_view UserData, const T& aObject) {
        InContext(cAddObjectLine, {KeyText(ObjectID), ContextArg(UserData)},
                  [&] { Store(ObjectID, UserData, CopyOf(aObject)); });
    }
    // The object of the live record under ObjectID, shared read-only (the record's last use
    // becomes now), or null: no record, an expired one (dropped), or an object of another class.
    std::shared_ptr<const TSerializable> Find(std::string_view ObjectID);
    template <class T>
    std::shared_ptr<const T> Get(std::string_view ObjectID) {
        return std::dynamic_pointer_cast<const T>(Find(ObjectID));
    }
    // True and aObject a copy of the record's object (its CopyTo, under the operation's context
    // line) when Get would find one; false and aObject untouched otherwise.
    template <class T>
    bool GetObject(std::string_view ObjectID, T& aObject) {
        return InContext(cGetObjectLine, {KeyText(ObjectID)}, [&] {
            std::shared_ptr<const T> Found = std::dynamic_pointer_cast<const T>(FindLive(ObjectID));
            if (!Found)
                return false;
            Found->CopyTo(aObject);
            return true;
        });
    }
    // Drops every expired record.
    void Sweep();
    // Drops every record whose UserData equals the text without regard to case.
    void Invalidate(std::string_view UserData);
    std::int32_t Count() const;

    // How many removals (KillObject, Invalidate, Clear) the cache has seen.
    std::uint64_t Removals() const;
    // AddObject, unless a removal came after Seen (a count of Removals) was taken: an object
    // fetched from its source before that removal may be what the removal was meant to drop,
    // and would otherwise outlive it. True when stored.
    bool AddObjectUnlessRemovedSince(std::string_view ObjectID, std::string_view UserData,
                                     std::shared_ptr<const TSerializable> aObject, std::uint64_t Seen);

    struct TStore;

protected:
    static constexpr std::string_view cAddObjectLine = "TISObjectCache.AddObjectObjectID = %s; UserData = %s";
    static constexpr std::string_view cGetObjectLine = "TISObjectCache.GetObjectObjectID = %s";

    // Stores aObject under Key (the caller's context line is already pushed); with Seen, only
    // while the removal count is still Seen. True when stored.
    bool Store(std::string_view Key, std::string_view UserData, std::shared_ptr<const TSerializable> aObject,
               std::optional<std::uint64_t> Seen = std::nullopt);
    // Find without a context line of its own.
    std::shared_ptr<const TSerializable> FindLive(std::string_view ObjectID);
    // The key as a context line shows it (masked when MaskKeys); empty while context lines are off.
    std::string KeyText(std::string_view Key) const;

private:
    std::shared_ptr<TStore> FStore;
    std::thread FThread;
    bool FMaskKeys;
};

// The user-account cache: AddObjects takes a _TISUserAccountList and stores each under its UserID.
class TISUserCache : public TISObjectCache {
public:
    using TISObjectCache::TISObjectCache;
    void AddObjects(TAbstractList& Objects) override;
    // AddObjects; with Seen, each user only while the removal count is still Seen.
    void AddUsers(TAbstractList& Objects, std::optional<std::uint64_t> Seen);
};

// The organisation cache: AddObjects takes a _TISOrgAccountList and stores each under its
// AccountID.
class TISOrgCache : public TISObjectCache {
public:
    using TISObjectCache::TISObjectCache;
    void AddObjects(TAbstractList& Objects) override;
};

// The four process-wide caches, created on first use with their sweepers running.
TISObjectCache& SessionsCache();
TISUserCache& UserCache();
TISOrgCache& OrgCache();
TISObjectCache& SpaceCache();

// Start-up: creates the four caches. Shut-down: frees them in the order sessions, users,
// organisations, spaces. Load and unload road only.
void InitializeIdentityCaches();
void FinalizeIdentityCaches();

} // namespace ombrel
