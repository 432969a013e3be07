#pragma once
// Markers of calls into supplier plug-ins. While a price refresh or a live search is inside a
// supplier's plug-in, a file in the markers folder names that supplier. A fatal signal the
// process raised inside the plug-in (a fault or an abort on the thread of the marked call, or on
// a search thread of the supplier system; not one sent with kill) renames the marker to its fatal
// form before the signal ends the process; a process that ended otherwise (killed, out of memory,
// stopped past its time-out) leaves the plain marker behind. The next start weighs what was left (DisableSuppliersLeftInCall of
// _UpdateThread.h).
//
// One file per supplier with calls in this process: made when its first call enters, removed when
// its last call leaves. It is written under a temporary name and renamed, so a marker is whole or
// absent; it is not synced, since it has to outlive the process, not the machine. Its name holds
// the process's id and start time, so processes sharing the folder (Apache's children) tell their
// own markers from those of processes that ended; its text is the supplier's GUID and name, one a
// line.
//
// Ownership: the process's markers (InstallSupplierCallMarkers) live until the process ends.
// Threads: any thread; an object serialises its own Enter and Leave.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// A marker a process that no longer runs left behind.
struct TSupplierMarker {
    std::filesystem::path File;
    std::string SupplierGUID;
    std::string SupplierName;
    // The process ended by a fatal signal raised inside the supplier's plug-in.
    bool Fatal = false;
};

class TSupplierCallMarkers {
public:
    // Markers in Folder (made when the first marker is written).
    explicit TSupplierCallMarkers(std::filesystem::path Folder);

    // A call into the supplier begins, or ends. A marker that cannot be written or removed is
    // logged at error level; the call goes on.
    void Enter(std::string_view SupplierGUID, std::string_view SupplierName);
    void Leave(std::string_view SupplierGUID);

    // The markers of processes that no longer run, by file name, plain and fatal ones. A marker
    // whose name or text is not a marker's is logged at error level and removed; so are
    // half-written ones.
    std::vector<TSupplierMarker> LeftBehind() const;
    // Removes a marker LeftBehind gave; false (logged) when it could not.
    static bool Remove(const TSupplierMarker& Marker);

    const std::filesystem::path& Folder() const { return FFolder; }
    // The fatal-signal slot of the supplier's marker while a call of it is in; -1 when none.
    int SlotOf(std::string_view SupplierGUID);

private:
    struct TInCall {
        std::int32_t Calls = 0;
        std::filesystem::path File;
        int FatalSlot = -1;
    };
    std::filesystem::path FFolder;
    // "<pid>-<start time>" of this process.
    std::string FProcess;
    std::mutex FLock;
    std::map<std::string, TInCall, std::less<>> FInCall;
    std::uint64_t FNextFile = 0;
};

// The process's markers, or null while none were installed (nothing is marked then).
TSupplierCallMarkers* SupplierCallMarkers();
// Installs the process's markers in Folder and the handler of the fatal signals (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) that marks the supplier a signal ended, in front of the handlers the
// process had (start-up only, before any search runs); a second call changes nothing.
void InstallSupplierCallMarkers(const std::filesystem::path& Folder);

// Marks one call into a supplier for its scope, in the process's markers when there are any; a
// call without a supplier GUID is not marked.
class TSupplierCallMark {
public:
    TSupplierCallMark(std::string_view SupplierGUID, std::string_view SupplierName);
    ~TSupplierCallMark();
    TSupplierCallMark(const TSupplierCallMark&) = delete;
    TSupplierCallMark& operator=(const TSupplierCallMark&) = delete;

private:
    TSupplierCallMarkers* FMarkers;
    std::string FSupplierGUID;
    // This mark's entry among the calling threads the fatal-signal handler looks up; -1 when none.
    int FCallingThread = -1;
};

} // namespace ombrel
