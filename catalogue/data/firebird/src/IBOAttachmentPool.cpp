/*
 * Attaches to Firebird databases and keeps the attachments for reuse, dropping those that are
 * stale, lost or on a replaced file. Acquire pops and checks an idle handle or attaches anew, Give
 * puts one back, and GiveLost retires the pooled attachments of a database whose link broke. FIdle
 * holds handles waiting for reuse, FKept one standing attachment per key, FMade the state at
 * attach time. FLock guards these maps; FKeptLock is taken before it where both are held. Handles
 * are collected in a TTaken under the lock and detached by Release after it is let go.
 */
#include "IBOAttachmentPool.h"

#include "IBOError.h"
#include "IBOMonitor.h"
#include "IBOStatementCache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/dbc/ZDbcPooled.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/PeerBreaker.h>

namespace ombrel {

namespace {

// What an attachment is on: gone (it no longer answers), moved (its embedded file is no longer the
// file its name gives), or current.
enum class TAttachedFile { Gone, Moved, Current };

// The engine's id of a file as the embedded engine forms it on this system: the bytes of the
// file's device and inode numbers in hex. Empty when Name is no file here.
std::string FileIdOf(const std::string& Name) {
    struct stat Info;
    if (::stat(Name.c_str(), &Info) != 0)
        return {};
    unsigned char Bytes[sizeof Info.st_dev + sizeof Info.st_ino];
    std::memcpy(Bytes, &Info.st_dev, sizeof Info.st_dev);
    std::memcpy(Bytes + sizeof Info.st_dev, &Info.st_ino, sizeof Info.st_ino);
    static constexpr char Hex[] = "0123456789abcdef";
    std::string Id;
    for (unsigned char B : Bytes) {
        // High half first: byte 0x2f gives "2f". Order and letter case have to match the engine's
        // id, because AttachedFile compares the two as text.
        Id += Hex[B >> 4];
        Id += Hex[B & 15];
    }
    return Id;
}

// One info call: whether the attachment answers and, for an embedded name (an absolute path;
// names over TCP begin with their host), whether its file is still the one the name gives.
TAttachedFile AttachedFile(isc_db_handle Handle, const std::string& DatabaseName) {
    ISC_STATUS_ARRAY Status;
    const char Items[] = {static_cast<char>(fb_info_db_file_id), isc_info_end};
    char Result[128] = {};
    // A failed info call counts as Gone, whatever the reason, so the caller drops the handle.
    if (isc_database_info(Status, &Handle, sizeof Items, Items, sizeof Result, Result) != 0)
        return TAttachedFile::Gone;
    if (DatabaseName.empty() || DatabaseName.front() != '/')
        return TAttachedFile::Current;
    const auto Length = static_cast<std::size_t>(isc_vax_integer(Result + 1, 2));
    if (Result[0] != static_cast<char>(fb_info_db_file_id) || Length > sizeof Result - 3)
        return TAttachedFile::Moved;
    // FileIdOf gives an empty text when the file no longer exists, which differs from the engine's
    // id, so a removed file is Moved as well.
    return std::string_view(Result + 3, Length) == FileIdOf(DatabaseName) ? TAttachedFile::Current
                                                                          : TAttachedFile::Moved;
}

// Asks the engine on each new attachment but logs a database name once per process. The engine
// call stays outside the lock, which covers only the set.
void WarnOnceWithoutForcedWrites(isc_db_handle Handle, const std::string& DatabaseName) {
    static std::mutex Lock;
    static std::set<std::string> Warned;
    try {
        if (IBForcedWrites(Handle))
            return;
    } catch (const EIB_ISCError&) {
        return; // an engine that cannot tell: nothing to warn about
    }
    {
        std::lock_guard Guard(Lock);
        if (!Warned.insert(DatabaseName).second)
            return;
    }
    Logger().Warn("The Firebird database \"" + EscapeLogText(DatabaseName) +
                  "\" has forced writes off: a crash of the process or the machine may damage it "
                  "(gfix -write sync turns them on)");
}

} // namespace

bool IBForcedWrites(isc_db_handle Handle) {
    ISC_STATUS_ARRAY Status;
    const char Items[] = {isc_info_forced_writes, isc_info_end};
    char Result[16] = {};
    isc_database_info(Status, &Handle, sizeof Items, Items, sizeof Result, Result);
    IBCheck(Status);
    const short Length = static_cast<short>(isc_vax_integer(Result + 1, 2));
    // The tag and a length of 1 to 4 are checked before the value is read, so an engine that
    // leaves the item out raises instead of passing for forced writes off.
    if (Result[0] != isc_info_forced_writes || Length < 1 || Length > 4)
        IBRaise("The database did not report its forced writes");
    return isc_vax_integer(Result + 3, Length) != 0;
}

// One item is tag, length byte and value: the name "admin" takes 7 bytes. The single length byte
// limits a value to 255 bytes, and a longer one raises before Dpb is touched.
void IBAddDpbItem(std::string& Dpb, char Tag, std::string_view Value) {
    if (Value.size() > 255)
        IBRaise("Connection parameter too long");
    Dpb += Tag;
    Dpb += static_cast<char>(Value.size());
    Dpb.append(Value);
}

isc_db_handle IBAttach(const TIB_AttachmentKey& Key) {
    std::string Dpb(1, static_cast<char>(isc_dpb_version1));
    if (!Key.UserName.empty())
        IBAddDpbItem(Dpb, isc_dpb_user_name, Key.UserName);
    if (!Key.Password.empty())
        IBAddDpbItem(Dpb, isc_dpb_password, Key.Password);
    IBAddDpbItem(Dpb, isc_dpb_lc_ctype, Key.CharSet.empty() ? std::string_view("UTF8") : Key.CharSet);
    if (IBMonitoring(mgConnection))
        IBMonitorOut("[Connection] Attach: " + Key.DatabaseName);
    ISC_STATUS_ARRAY Status;
    isc_db_handle Handle = 0;
    isc_attach_database(Status, 0, Key.DatabaseName.c_str(), &Handle, static_cast<short>(Dpb.size()), Dpb.data());
    IBCheck(Status);
    WarnOnceWithoutForcedWrites(Handle, Key.DatabaseName);
    return Handle;
}

void IBDetach(isc_db_handle Handle) {
    if (Handle == 0)
        return;
    // The cache is told first, while the handle still names a live attachment.
    IBStatementCache().ReleaseAttachment(Handle);
    if (IBMonitoring(mgConnection))
        IBMonitorOut("[Connection] Detach");
    // The status is not looked at, so a failed detach raises nothing. The client clears only this
    // local copy of the handle; the caller must not use its own again.
    ISC_STATUS_ARRAY Status;
    isc_detach_database(Status, &Handle);
}

void IBDetachLost(isc_db_handle Handle) {
    if (Handle == 0)
        return;
    IBStatementCache().ReleaseAttachment(Handle, true);
    if (IBMonitoring(mgConnection))
        IBMonitorOut("[Connection] Detach after the link was lost");
    ISC_STATUS_ARRAY Status;
    isc_detach_database(Status, &Handle);
}

namespace {

// The client library shuts itself down from an exit handler of its own, before the library
// ends run at process exit; handles detached after that crash it. A handler registered after
// the first attachment runs before the client's, so the pool is released while the client is
// still up (atexit from a shared library also runs when that library is unloaded).
void ReleaseBeforeTheClientEnds() {
    static std::once_flag Registered;
    std::call_once(Registered, [] { std::atexit([] { IBAttachmentPool().ReleaseAll(); }); });
}

// Whether the name is a file of the embedded engine (an absolute path); names over TCP begin with
// their host.
bool Embedded(const std::string& DatabaseName) { return !DatabaseName.empty() && DatabaseName.front() == '/'; }

// How the log names the server of a name over TCP ("host[/port]", before the path).
std::string ServerOf(const std::string& DatabaseName) { return DatabaseName.substr(0, DatabaseName.find(':')); }

} // namespace

TIB_AttachmentPool& IBAttachmentPool() {
    // Never destroyed: the library's end releases the attachments and may run after its static
    // objects are gone.
    static auto* Pool = new TIB_AttachmentPool;
    return *Pool;
}

TIB_AttachmentPool::TIB_AttachmentPool() = default;
TIB_AttachmentPool::~TIB_AttachmentPool() = default;

// Moves handles idle for IdleSeconds or longer into Expired and drops keys left without any. The
// caller holds FLock, so nothing is detached here. With IdleSeconds at 60, a handle given back 61
// seconds ago goes and one of 59 stays.
void TIB_AttachmentPool::PurgeExpired(std::vector<isc_db_handle>& Expired) {
    const auto Limit = std::chrono::steady_clock::now() - std::chrono::seconds(IdleSeconds);
    for (auto It = FIdle.begin(); It != FIdle.end();) {
        std::erase_if(It->second, [&](const TIdle& I) {
            if (I.Since > Limit)
                return false;
            Expired.push_back(I.Handle);
            return true;
        });
        It = It->second.empty() ? FIdle.erase(It) : std::next(It);
    }
}

// Matches on the database name alone, whatever the rest of the key, since a replaced file or a
// broken link concerns them all. The caller holds FLock and detaches what lands in Into.
void TIB_AttachmentPool::TakeAllOf(const std::string& DatabaseName, std::vector<isc_db_handle>& Into) {
    for (auto It = FIdle.begin(); It != FIdle.end();) {
        if (It->first.DatabaseName != DatabaseName) {
            ++It;
            continue;
        }
        for (const TIdle& I : It->second)
            Into.push_back(I.Handle);
        It = FIdle.erase(It);
    }
    std::erase_if(FKept, [&](const auto& Kept) {
        if (Kept.first.DatabaseName != DatabaseName)
            return false;
        Into.push_back(Kept.second);
        return true;
    });
}

// Takes FLock itself, so callers let go of it first. Records leave FMade before the detach,
// because the client may hand out the same handle value again for a new attachment, whose record
// must not be erased. The detaches, which can take long, run outside the lock.
void TIB_AttachmentPool::Release(TTaken& Taken) {
    {
        std::lock_guard Guard(FLock);
        for (isc_db_handle H : Taken.Gone)
            FMade.erase(H);
        for (isc_db_handle H : Taken.Lost)
            FMade.erase(H);
    }
    for (isc_db_handle H : Taken.Gone)
        IBDetach(H);
    for (isc_db_handle H : Taken.Lost)
        IBDetachLost(H);
    Taken = {};
}

void TIB_AttachmentPool::Attached(isc_db_handle Handle, const std::string& DatabaseName) {
    const std::uint64_t Generation = IBStatementCache().Generation();
    std::lock_guard Guard(FLock);
    FMade[Handle] = {Generation, FLostLinks[DatabaseName]};
}

// Compares a handle's record with the present: an unknown handle is Stale, and a changed lost-link
// count means Lost and outranks a changed generation. A handle attached at count 2 is Lost once
// GiveLost has made it 3. A result other than Current also erases the record, so asking again
// would answer Stale; callers ask once and keep the answer.
TIB_AttachmentPool::TStanding TIB_AttachmentPool::Standing(isc_db_handle Handle, const std::string& DatabaseName) {
    const std::uint64_t Generation = IBStatementCache().Generation();
    std::lock_guard Guard(FLock);
    const auto It = FMade.find(Handle);
    if (It == FMade.end())
        return TStanding::Stale;
    const auto Lost = FLostLinks.find(DatabaseName);
    const TStanding Result = Lost != FLostLinks.end() && It->second.LostLinks != Lost->second ? TStanding::Lost
                             : It->second.Generation != Generation                            ? TStanding::Stale
                                                                                              : TStanding::Current;
    if (Result != TStanding::Current)
        FMade.erase(It);
    return Result;
}

// Databases on one server share a breaker: "db1/3051:/data/a.fdb" and "db1/3051:/data/b.fdb" both
// give "db1/3051". The unique_ptr keeps the breaker in place while the map grows, so the reference
// stays usable after the lock is let go.
TPeerBreaker& TIB_AttachmentPool::BreakerOf(const std::string& DatabaseName) {
    const std::string Server = ServerOf(DatabaseName);
    std::lock_guard Guard(FLock);
    std::unique_ptr<TPeerBreaker>& Breaker = FBreakers[Server];
    if (!Breaker) {
        const TZConnectionPoolOptions& Options = PoolOptions();
        Breaker = std::make_unique<TPeerBreaker>("The database server firebird://" + Server,
                                                 std::chrono::milliseconds(Options.ProbeInterval));
        Breaker->GrowProbeIntervalUpTo(std::chrono::milliseconds(Options.MaxProbeInterval));
    }
    return *Breaker;
}

// Embedded files bypass the breaker. For a server, a refusal by Allow fails the call without
// trying to attach, and each attempt reports back through Answered or NoAnswer.
isc_db_handle TIB_AttachmentPool::AttachAnew(const TIB_AttachmentKey& Key) {
    if (Embedded(Key.DatabaseName))
        return IBAttach(Key);
    TPeerBreaker& Breaker = BreakerOf(Key.DatabaseName);
    if (!Breaker.Allow())
        throw EDbcUnreachable(std::string(cDatabaseUnreachableMessage));
    try {
        const isc_db_handle Handle = IBAttach(Key);
        Breaker.Answered();
        std::lock_guard Guard(FLock);
        // Forgetting the earlier loss lets GiveLost log the next one for this database.
        FLossLogged.erase(Key.DatabaseName);
        return Handle;
    } catch (const EIB_ISCError& E) {
        if (!IBUnreachableCode(E.ErrorCode())) {
            Breaker.Answered(); // the server answered, if only to refuse
            throw;
        }
        Breaker.NoAnswer(IBErrorText(E));
        throw EDbcUnreachable(std::string(cDatabaseUnreachableMessage), E.ErrorCode());
    }
}

// Tells whether the kept attachment of Key is on a former file. One that is gone goes from FKept
// to Taken here; a moved one stays in FKept, where the caller's TakeAllOf collects it. The caller
// holds FKeptLock, so no other thread takes this handle out and detaches it while the engine is
// asked without FLock.
bool TIB_AttachmentPool::KeptMoved(const TIB_AttachmentKey& Key, TTaken& Taken) {
    isc_db_handle Kept = 0;
    {
        std::lock_guard Guard(FLock);
        if (auto It = FKept.find(Key); It != FKept.end())
            Kept = It->second;
    }
    if (Kept == 0)
        return false;
    const TStanding Standing = this->Standing(Kept, Key.DatabaseName);
    const TAttachedFile File =
        Standing == TStanding::Current ? AttachedFile(Kept, Key.DatabaseName) : TAttachedFile::Gone;
    if (File == TAttachedFile::Gone) {
        std::lock_guard Guard(FLock);
        FKept.erase(Key);
        (Standing == TStanding::Lost ? Taken.Lost : Taken.Gone).push_back(Kept);
    }
    return File == TAttachedFile::Moved;
}

// Each pass of the loop pops the handle given back last for Key. Gone and outdated ones are set
// aside and the next is tried; a current handle, an empty list or a moved file ends the search.
isc_db_handle TIB_AttachmentPool::Acquire(const TIB_AttachmentKey& Key) {
    TTaken Taken;
    isc_db_handle Found = 0;
    bool Moved = false;
    while (!Moved) {
        {
            std::lock_guard Guard(FLock);
            PurgeExpired(Taken.Gone);
            auto It = FIdle.find(Key);
            if (It != FIdle.end() && !It->second.empty()) {
                Found = It->second.back().Handle;
                It->second.pop_back();
            }
        }
        if (Found == 0)
            break;
        if (const TStanding Standing = this->Standing(Found, Key.DatabaseName); Standing != TStanding::Current) {
            (Standing == TStanding::Lost ? Taken.Lost : Taken.Gone).push_back(Found);
            Found = 0;
            continue;
        }
        const TAttachedFile File = AttachedFile(Found, Key.DatabaseName);
        if (File == TAttachedFile::Current)
            break;
        Taken.Gone.push_back(Found);
        Found = 0;
        Moved = File == TAttachedFile::Moved;
    }
    {
        // About to attach: a kept attachment on a former file would take the new attach there.
        std::lock_guard KeptGuard(FKeptLock);
        if (Found == 0 && !Moved)
            Moved = KeptMoved(Key, Taken);
        if (Moved) {
            std::lock_guard Guard(FLock);
            TakeAllOf(Key.DatabaseName, Taken.Gone);
        }
    }
    // Has to come before the attach below, or the handles set aside could still hold the former
    // file open.
    Release(Taken);
    if (Found == 0) {
        Found = AttachAnew(Key);
        // An attachment in use elsewhere cannot be taken back here, so even a new attach may land
        // on the former file; it is refused, not handed out.
        if (AttachedFile(Found, Key.DatabaseName) == TAttachedFile::Moved) {
            IBDetach(Found);
            IBRaise("The database file \"" + Key.DatabaseName +
                    "\" was removed or replaced while an attachment to the former file is in use");
        }
        Attached(Found, Key.DatabaseName);
    }
    Keep(Key);
    return Found;
}

// Pools Handle only when its standing is still current and otherwise detaches it. PurgeExpired
// measures from the time stored here.
void TIB_AttachmentPool::Give(const TIB_AttachmentKey& Key, isc_db_handle Handle) {
    TTaken Taken;
    if (const TStanding Standing = this->Standing(Handle, Key.DatabaseName); Standing != TStanding::Current) {
        (Standing == TStanding::Lost ? Taken.Lost : Taken.Gone).push_back(Handle);
        Release(Taken);
        return;
    }
    {
        std::lock_guard Guard(FLock);
        PurgeExpired(Taken.Gone);
        FIdle[Key].push_back({Handle, std::chrono::steady_clock::now()});
    }
    ReleaseBeforeTheClientEnds();
    Release(Taken);
}

void TIB_AttachmentPool::GiveLost(const std::string& DatabaseName, isc_db_handle Handle, const std::string& Reason) {
    TTaken Taken;
    Taken.Lost.push_back(Handle);
    bool Log;
    {
        std::lock_guard KeptGuard(FKeptLock);
        std::lock_guard Guard(FLock);
        // Raising the count also marks attachments that are still in use: they are not in the
        // pool, but Standing finds them Lost when they are given back.
        ++FLostLinks[DatabaseName];
        TakeAllOf(DatabaseName, Taken.Lost);
        Log = FLossLogged.insert(DatabaseName).second;
    }
    if (Log)
        Logger().Warn("The link to " +
                      (Embedded(DatabaseName) ? "the database \"" + EscapeLogText(DatabaseName) + "\""
                                              : "the database server firebird://" + ServerOf(DatabaseName)) +
                      " was lost" + (Reason.empty() ? "" : " (" + Reason + ")") +
                      ": its pooled attachments are dropped and the calls using it fail");
    Release(Taken);
}

// The attach runs without FLock, so two threads may both make a standing attachment for Key;
// emplace lets the first win and the second detaches its own. A failed attach is ignored, as the
// caller already has the attachment it asked for.
void TIB_AttachmentPool::Keep(const TIB_AttachmentKey& Key) {
    {
        std::lock_guard Guard(FLock);
        if (FKept.contains(Key))
            return;
    }
    isc_db_handle Handle = 0;
    try {
        Handle = IBAttach(Key);
    } catch (const EIB_ISCError&) {
        return;
    }
    Attached(Handle, Key.DatabaseName);
    {
        std::lock_guard Guard(FLock);
        if (FKept.emplace(Key, Handle).second) {
            ReleaseBeforeTheClientEnds();
            return;
        }
        FMade.erase(Handle);
    }
    IBDetach(Handle);
}

// Empties the pool under both locks, then detaches. Attachments in use are not touched, and one
// given back later may enter the pool again.
void TIB_AttachmentPool::ReleaseAll() {
    TTaken Taken;
    {
        std::lock_guard KeptGuard(FKeptLock);
        std::lock_guard Guard(FLock);
        for (auto& [Key, List] : FIdle)
            for (const TIdle& I : List)
                Taken.Gone.push_back(I.Handle);
        for (auto& [Key, H] : FKept)
            Taken.Gone.push_back(H);
        FIdle.clear();
        FKept.clear();
    }
    Release(Taken);
}

// Includes handles past their idle time that no Acquire or Give has purged yet.
std::size_t TIB_AttachmentPool::IdleCount() {
    std::lock_guard Guard(FLock);
    std::size_t N = 0;
    for (auto& [Key, List] : FIdle)
        N += List.size();
    return N;
}

std::size_t TIB_AttachmentPool::KeptCount() {
    std::lock_guard Guard(FLock);
    return FKept.size();
}

} // namespace ombrel
