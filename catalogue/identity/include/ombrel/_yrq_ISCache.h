#pragma once
// The identity client's process-wide caches: validated sessions, user accounts, organisation
// accounts and spaces. A cache maps a key (letter case ignored) to a record holding the cached
// object as XML text; a reader gets a fresh object rebuilt from that text, so no caller ever
// shares an object with a cache. A record older than cMaxSessionTime since it was stored, or
// unread for longer than cMaxSessionIdleTime, is absent to readers and dropped when read; a
// sweeper thread per cache drops the rest every interval.
//
// Threads: every operation may be called from any thread. Each cache has one mutex (taken once
// per operation, never while another cache's is held); a reader copies the text under it and
// parses outside. The sweeper sleeps on a condition variable, so destruction stops it at once;
// a sweeper that has not ended within 60 s leaves the cache's store allocated (and logs it).

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include <ombrel/FacadeTypes.h>
#include <ombrel/Serializable.h>
#include <ombrel/XMLDocument.h>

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
// The period of the sweepers of the four process-wide caches, in milliseconds.
inline constexpr std::int32_t cSessionSweepInterval = 600000;

// A session identifier fit for a log or context line: its first four characters and "...".
std::string MaskSessionID(std::string_view SessionID);

// The XML document a cache record's text is built in and read from (root "CacheRecord").
class TCacheSerializer : public TXMLDocument {
    OMBREL_DECLARE_CLASS(TCacheSerializer, TXMLDocument)
public:
    using TXMLDocument::TXMLDocument;
};

// One cached object as XML text with its time stamps (UTC). Owned by its cache.
class TISCacheRecord {
public:
    // Both time stamps now; the object (when given) serialised at once.
    TISCacheRecord(TSerializable* aObject, std::string_view aUserData);
    virtual ~TISCacheRecord() = default;

    TDateTime LastUseTime;
    // When the record was stored (for every kind of record).
    TDateTime LoginTime;
    std::string Data;
    std::string UserData;

    // Keeps aObject's XML text in Data; nothing for null.
    void Serialize(TSerializable* aObject);
    // Reads aObject from Data; nothing for null.
    void Deserialize(TSerializable* aObject) const;
    void UpdateLastUseTimeStamp();
    // Older than cMaxSessionTime since stored, or idle longer than cMaxSessionIdleTime (a value
    // equal to a limit is not expired).
    virtual bool IsExpired(TDateTime Now) const;
};

// Reads aObject from the XML text of a cache record.
void DeserializeCacheText(const std::string& Data, TSerializable& aObject);

// A cache of records by key. The cache owns its records; objects passed in stay the caller's.
class TISObjectCache {
public:
    // ShouldValidate starts the sweeper thread with the period AInterval (milliseconds).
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
    // Replaces any record under ObjectID by one holding aObject's text.
    void AddObject(std::string_view ObjectID, std::string_view UserData, TSerializable* aObject);
    // True and aObject read from the record when a live record is under ObjectID (its last use
    // becomes now); false and aObject untouched otherwise (an expired record is dropped).
    bool GetObject(std::string_view ObjectID, TSerializable& aObject);
    // Drops every expired record.
    void Sweep();
    // Drops every record whose UserData equals the text without regard to case.
    void Invalidate(std::string_view UserData);
    std::int32_t Count() const;

    struct TStore;

protected:
    // Stores aObject's text under Key (the caller's context line is already pushed).
    void Store(std::string_view Key, std::string_view UserData, TSerializable* aObject);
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
