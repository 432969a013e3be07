#include "IBOAttachmentPool.h"

#include "IBOError.h"
#include "IBOMonitor.h"
#include "IBOStatementCache.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <ombrel/runtime/Log.h>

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
    if (isc_database_info(Status, &Handle, sizeof Items, Items, sizeof Result, Result) != 0)
        return TAttachedFile::Gone;
    if (DatabaseName.empty() || DatabaseName.front() != '/')
        return TAttachedFile::Current;
    const auto Length = static_cast<std::size_t>(isc_vax_integer(Result + 1, 2));
    if (Result[0] != static_cast<char>(fb_info_db_file_id) || Length > sizeof Result - 3)
        return TAttachedFile::Moved;
    return std::string_view(Result + 3, Length) == FileIdOf(DatabaseName) ? TAttachedFile::Current
                                                                          : TAttachedFile::Moved;
}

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
    if (Result[0] != isc_info_forced_writes || Length < 1 || Length > 4)
        IBRaise("The database did not report its forced writes");
    return isc_vax_integer(Result + 3, Length) != 0;
}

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
    IBStatementCache().ReleaseAttachment(Handle);
    if (IBMonitoring(mgConnection))
        IBMonitorOut("[Connection] Detach");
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

} // namespace

TIB_AttachmentPool& IBAttachmentPool() {
    // Never destroyed: the library's end releases the attachments and may run after its static
    // objects are gone.
    static auto* Pool = new TIB_AttachmentPool;
    return *Pool;
}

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

void TIB_AttachmentPool::TakeAllOf(const std::string& DatabaseName, std::vector<isc_db_handle>& Gone) {
    std::lock_guard Guard(FLock);
    for (auto It = FIdle.begin(); It != FIdle.end();) {
        if (It->first.DatabaseName != DatabaseName) {
            ++It;
            continue;
        }
        for (const TIdle& I : It->second)
            Gone.push_back(I.Handle);
        It = FIdle.erase(It);
    }
    std::erase_if(FKept, [&](const auto& Kept) {
        if (Kept.first.DatabaseName != DatabaseName)
            return false;
        Gone.push_back(Kept.second);
        return true;
    });
}

void TIB_AttachmentPool::Forget(const std::vector<isc_db_handle>& Detached) {
    std::lock_guard Guard(FLock);
    for (isc_db_handle H : Detached)
        FGenerations.erase(H);
}

void TIB_AttachmentPool::Attached(isc_db_handle Handle) {
    const std::uint64_t Generation = IBStatementCache().Generation();
    std::lock_guard Guard(FLock);
    FGenerations[Handle] = Generation;
}

bool TIB_AttachmentPool::Current(isc_db_handle Handle) {
    const std::uint64_t Generation = IBStatementCache().Generation();
    std::lock_guard Guard(FLock);
    const auto It = FGenerations.find(Handle);
    if (It != FGenerations.end() && It->second == Generation)
        return true;
    if (It != FGenerations.end())
        FGenerations.erase(It);
    return false;
}

isc_db_handle TIB_AttachmentPool::Acquire(const TIB_AttachmentKey& Key) {
    std::vector<isc_db_handle> Gone;
    isc_db_handle Found = 0;
    bool Moved = false;
    while (!Moved) {
        {
            std::lock_guard Guard(FLock);
            PurgeExpired(Gone);
            auto It = FIdle.find(Key);
            if (It != FIdle.end() && !It->second.empty()) {
                Found = It->second.back().Handle;
                It->second.pop_back();
            }
        }
        if (Found == 0)
            break;
        if (!Current(Found)) {
            Gone.push_back(Found);
            Found = 0;
            continue;
        }
        const TAttachedFile File = AttachedFile(Found, Key.DatabaseName);
        if (File == TAttachedFile::Current)
            break;
        Gone.push_back(Found);
        Found = 0;
        Moved = File == TAttachedFile::Moved;
    }
    if (Found == 0 && !Moved) {
        // About to attach: a kept attachment on a former file would take the new attach there.
        isc_db_handle Kept = 0;
        {
            std::lock_guard Guard(FLock);
            if (auto It = FKept.find(Key); It != FKept.end())
                Kept = It->second;
        }
        const TAttachedFile File = Kept == 0        ? TAttachedFile::Current
                                   : !Current(Kept) ? TAttachedFile::Gone
                                                    : AttachedFile(Kept, Key.DatabaseName);
        Moved = File == TAttachedFile::Moved;
        if (File == TAttachedFile::Gone) {
            std::lock_guard Guard(FLock);
            if (auto It = FKept.find(Key); It != FKept.end() && It->second == Kept) {
                FKept.erase(It);
                Gone.push_back(Kept);
            }
        }
    }
    if (Moved)
        TakeAllOf(Key.DatabaseName, Gone);
    Forget(Gone);
    for (isc_db_handle H : Gone)
        IBDetach(H);
    if (Found == 0) {
        Found = IBAttach(Key);
        if (AttachedFile(Found, Key.DatabaseName) == TAttachedFile::Moved) {
            IBDetach(Found);
            IBRaise("The database file \"" + Key.DatabaseName +
                    "\" was removed or replaced while an attachment to the former file is in use");
        }
        Attached(Found);
    }
    Keep(Key);
    return Found;
}

void TIB_AttachmentPool::Give(const TIB_AttachmentKey& Key, isc_db_handle Handle) {
    std::vector<isc_db_handle> Expired;
    if (!Current(Handle)) {
        IBDetach(Handle);
        return;
    }
    {
        std::lock_guard Guard(FLock);
        PurgeExpired(Expired);
        FIdle[Key].push_back({Handle, std::chrono::steady_clock::now()});
    }
    ReleaseBeforeTheClientEnds();
    Forget(Expired);
    for (isc_db_handle H : Expired)
        IBDetach(H);
}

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
    Attached(Handle);
    {
        std::lock_guard Guard(FLock);
        if (FKept.emplace(Key, Handle).second) {
            ReleaseBeforeTheClientEnds();
            return;
        }
        FGenerations.erase(Handle);
    }
    IBDetach(Handle);
}

void TIB_AttachmentPool::ReleaseAll() {
    std::vector<isc_db_handle> All;
    {
        std::lock_guard Guard(FLock);
        for (auto& [Key, List] : FIdle)
            for (const TIdle& I : List)
                All.push_back(I.Handle);
        for (auto& [Key, H] : FKept)
            All.push_back(H);
        FIdle.clear();
        FKept.clear();
        FGenerations.clear();
    }
    for (isc_db_handle H : All)
        IBDetach(H);
}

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
