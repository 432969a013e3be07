#include "SupplierCallMarkers.h"

#include <ombrel/runtime/Log.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ombrel {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view cMarkerEnding = ".call";
constexpr std::string_view cPartialEnding = ".call.part";
constexpr std::string_view cFatalEnding = ".fatal";

// The supplier system runs each search of a plug-in on a thread named after its worker class
// (TSearchByKeywordThread and the like, cut to the 15 characters a thread name holds).
constexpr std::string_view cSearchThreadName = "TSearchBy";

// The markers of the calls in, as the fatal-signal handler reads them: it may take no lock and
// allocate nothing, so each marker's path is copied into a slot of its own while its call is in.
struct TFatalSlot {
    // 0 free, 1 being filled or emptied, 2 a marker whose call is in.
    std::atomic<int> State{0};
    char Marker[1024];
};
std::array<TFatalSlot, 64> gFatalSlots;

// The marked calls by the thread that made them, for the handler to find the calling thread's own
// (thread-local storage of a loaded library may be allocated at its first use, which a signal
// handler may not do).
struct TCallingThread {
    std::atomic<pid_t> Thread{0};
    std::atomic<int> Slot{-1};
    // Later marks of a thread are inside its earlier ones.
    std::atomic<std::uint64_t> Order{0};
};
std::array<TCallingThread, 256> gCallingThreads;
std::atomic<std::uint64_t> gCallOrder{0};

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int NoteCallingThread(int Slot) {
    if (Slot < 0)
        return -1;
    const pid_t Thread = ThisThread();
    for (int Index = 0; Index < static_cast<int>(gCallingThreads.size()); ++Index) {
        TCallingThread& Entry = gCallingThreads[static_cast<std::size_t>(Index)];
        pid_t Free = 0;
        if (Entry.Thread.compare_exchange_strong(Free, Thread)) {
            Entry.Slot.store(Slot);
            Entry.Order.store(++gCallOrder);
            return Index;
        }
    }
    return -1;
}

void ForgetCallingThread(int Index) {
    if (Index < 0)
        return;
    TCallingThread& Entry = gCallingThreads[static_cast<std::size_t>(Index)];
    Entry.Slot.store(-1);
    Entry.Thread.store(0);
}

// The slot of the innermost marked call of the calling thread, -1 when it is in none.
int OwnSlot() {
    const pid_t Thread = ThisThread();
    int Slot = -1;
    std::uint64_t Latest = 0;
    for (const TCallingThread& Entry : gCallingThreads)
        if (Entry.Thread.load() == Thread && Entry.Slot.load() >= 0 && Entry.Order.load() > Latest) {
            Latest = Entry.Order.load();
            Slot = Entry.Slot.load();
        }
    return Slot;
}

int TakeFatalSlot(const std::string& Marker) {
    if (Marker.size() >= sizeof TFatalSlot::Marker)
        return -1;
    for (int Index = 0; Index < static_cast<int>(gFatalSlots.size()); ++Index) {
        int Free = 0;
        TFatalSlot& Slot = gFatalSlots[static_cast<std::size_t>(Index)];
        if (Slot.State.compare_exchange_strong(Free, 1)) {
            std::memcpy(Slot.Marker, Marker.c_str(), Marker.size() + 1);
            Slot.State.store(2);
            return Index;
        }
    }
    return -1;
}

void FreeFatalSlot(int Index) {
    if (Index >= 0)
        gFatalSlots[static_cast<std::size_t>(Index)].State.store(0);
}

// Renames the slot's marker to its fatal form: the supplier it names ended the process.
void MarkFatal(const TFatalSlot& Slot) {
    if (Slot.State.load() != 2)
        return;
    char Fatal[sizeof TFatalSlot::Marker + 8];
    const std::size_t Length = std::strlen(Slot.Marker);
    if (Length < cMarkerEnding.size())
        return;
    const std::size_t Stem = Length - cMarkerEnding.size();
    std::memcpy(Fatal, Slot.Marker, Stem);
    std::memcpy(Fatal + Stem, cFatalEnding.data(), cFatalEnding.size());
    Fatal[Stem + cFatalEnding.size()] = '\0';
    std::rename(Slot.Marker, Fatal);
}

struct TFatalSignal {
    int Number;
    struct sigaction Previous;
};
TFatalSignal gFatalSignals[] = {{SIGSEGV, {}}, {SIGBUS, {}}, {SIGFPE, {}}, {SIGILL, {}}, {SIGABRT, {}}};

// Whether the signal was raised by the process itself (a fault, or abort and raise on its own
// thread), not sent from outside with kill.
bool RaisedWithin(const siginfo_t* Info) {
    return Info && (Info->si_code > 0 || (Info->si_code == SI_TKILL && Info->si_pid == ::getpid()));
}

// A fatal signal the process raised on a thread inside a marked call marks that call's supplier;
// on a search thread of the supplier system, every supplier with a call in (one of them is the
// plug-in searching there). Then the handler the process had before runs (the host's last line,
// Apache's core dump), or the signal ends the process its default way. Only async-signal-safe
// calls.
void MarkWhatTheSignalEnded() {
    if (const int Own = OwnSlot(); Own >= 0) {
        MarkFatal(gFatalSlots[static_cast<std::size_t>(Own)]);
        return;
    }
    char Name[16] = {};
    if (::prctl(PR_GET_NAME, Name) == 0 && std::strncmp(Name, cSearchThreadName.data(), cSearchThreadName.size()) == 0)
        for (const TFatalSlot& Slot : gFatalSlots)
            MarkFatal(Slot);
}

void OnFatalSignal(int Number, siginfo_t* Info, void*) {
    if (RaisedWithin(Info))
        MarkWhatTheSignalEnded();
    for (const TFatalSignal& Signal : gFatalSignals)
        if (Signal.Number == Number)
            sigaction(Number, &Signal.Previous, nullptr);
    raise(Number);
}

void RecordFatalSignals() {
    for (TFatalSignal& Signal : gFatalSignals) {
        struct sigaction Action;
        std::memset(&Action, 0, sizeof Action);
        Action.sa_sigaction = OnFatalSignal;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
        sigaction(Signal.Number, &Action, &Signal.Previous);
    }
}

// The start time of process Pid (clock ticks since boot), empty when no such process runs.
std::string ProcessStartTime(std::string_view Pid) {
    std::ifstream In("/proc/" + std::string(Pid) + "/stat");
    std::string Stat;
    if (!std::getline(In, Stat))
        return {};
    // The command name is in parentheses and may hold anything; the fields after it are plain.
    const std::size_t Close = Stat.rfind(')');
    if (Close == std::string::npos)
        return {};
    std::istringstream Fields(Stat.substr(Close + 1));
    std::string Field;
    // The start time is the 22nd field, the 20th after the command name.
    for (int i = 0; i < 20 && Fields >> Field; ++i) {
    }
    return Fields ? Field : std::string();
}

bool IsNumber(std::string_view Text) {
    std::uint64_t Value = 0;
    auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return !Text.empty() && Error == std::errc() && End == Text.data() + Text.size();
}

// The "<pid>-<start time>" a marker's name begins with, empty when the name is no marker's.
std::string MarkerProcess(const std::string& Name) {
    std::string_view Stem = Name;
    if (Stem.ends_with(cPartialEnding))
        Stem.remove_suffix(cPartialEnding.size());
    else if (Stem.ends_with(cMarkerEnding))
        Stem.remove_suffix(cMarkerEnding.size());
    else if (Stem.ends_with(cFatalEnding))
        Stem.remove_suffix(cFatalEnding.size());
    else
        return {};
    const std::size_t First = Stem.find('-'), Last = Stem.rfind('-');
    if (First == std::string_view::npos || First == Last || !IsNumber(Stem.substr(0, First)) ||
        !IsNumber(Stem.substr(First + 1, Last - First - 1)) || !IsNumber(Stem.substr(Last + 1)))
        return {};
    return std::string(Stem.substr(0, Last));
}

bool ProcessRuns(const std::string& Process) {
    const std::size_t Dash = Process.find('-');
    const std::string Start = ProcessStartTime(std::string_view(Process).substr(0, Dash));
    return !Start.empty() && Start == Process.substr(Dash + 1);
}

bool RemoveFile(const fs::path& File) {
    std::error_code Error;
    fs::remove(File, Error);
    if (Error)
        Logger().Error("Supplier call marker %s could not be removed: %s", {File.string(), Error.message()});
    return !Error;
}

bool IsMarkerLine(const std::string& Line) {
    for (unsigned char C : Line)
        if (C < 0x20 || C == 0x7F)
            return false;
    return true;
}

std::atomic<TSupplierCallMarkers*> gMarkers{nullptr};
std::mutex gInstallLock;

} // namespace

TSupplierCallMarkers::TSupplierCallMarkers(fs::path Folder)
    : FFolder(std::move(Folder)),
      FProcess(std::to_string(getpid()) + "-" + ProcessStartTime(std::to_string(getpid()))) {}

void TSupplierCallMarkers::Enter(std::string_view SupplierGUID, std::string_view SupplierName) {
    std::lock_guard Guard(FLock);
    auto It = FInCall.find(SupplierGUID);
    if (It == FInCall.end())
        It = FInCall.emplace(std::string(SupplierGUID), TInCall{}).first;
    if (It->second.Calls++ > 0)
        return;
    It->second.File = FFolder / (FProcess + "-" + std::to_string(FNextFile++) + std::string(cMarkerEnding));
    const fs::path Partial = It->second.File.string() + ".part";
    std::error_code Error;
    fs::create_directories(FFolder, Error);
    {
        std::ofstream Out(Partial, std::ios::binary | std::ios::trunc);
        Out << SupplierGUID << '\n' << SupplierName << '\n';
        if (!Out.flush())
            Error = std::make_error_code(std::errc::io_error);
    }
    if (!Error)
        fs::rename(Partial, It->second.File, Error);
    if (!Error)
        It->second.FatalSlot = TakeFatalSlot(It->second.File.string());
    if (Error) {
        Logger().Error("Supplier call marker %s could not be written: %s", {It->second.File.string(), Error.message()});
        std::error_code Ignored;
        fs::remove(Partial, Ignored);
    }
}

void TSupplierCallMarkers::Leave(std::string_view SupplierGUID) {
    std::lock_guard Guard(FLock);
    auto It = FInCall.find(SupplierGUID);
    if (It == FInCall.end() || --It->second.Calls > 0)
        return;
    FreeFatalSlot(It->second.FatalSlot);
    std::error_code Error;
    fs::remove(It->second.File, Error);
    if (Error)
        Logger().Error("Supplier call marker %s could not be removed: %s", {It->second.File.string(), Error.message()});
    FInCall.erase(It);
}

std::vector<TSupplierMarker> TSupplierCallMarkers::LeftBehind() const {
    std::vector<fs::path> Files;
    std::error_code Error;
    for (fs::directory_iterator It(FFolder, Error), End; !Error && It != End; It.increment(Error))
        Files.push_back(It->path());
    std::sort(Files.begin(), Files.end());
    std::vector<TSupplierMarker> Markers;
    for (const fs::path& File : Files) {
        const std::string Name = File.filename().string();
        const std::string Process = MarkerProcess(Name);
        if (!Process.empty() && ProcessRuns(Process))
            continue;
        // A half-written marker: its call had not begun yet.
        if (!Process.empty() && Name.ends_with(cPartialEnding)) {
            RemoveFile(File);
            continue;
        }
        TSupplierMarker Marker{File, {}, {}, Name.ends_with(cFatalEnding)};
        std::ifstream In(File, std::ios::binary);
        std::string Rest;
        const bool Read =
            std::getline(In, Marker.SupplierGUID) && std::getline(In, Marker.SupplierName) && !std::getline(In, Rest);
        if (Process.empty() || !Read || Marker.SupplierGUID.empty() || !IsMarkerLine(Marker.SupplierGUID) ||
            !IsMarkerLine(Marker.SupplierName)) {
            Logger().Error("Supplier call marker %s is unreadable and was removed", {File.string()});
            RemoveFile(File);
            continue;
        }
        Markers.push_back(std::move(Marker));
    }
    return Markers;
}

bool TSupplierCallMarkers::Remove(const TSupplierMarker& Marker) { return RemoveFile(Marker.File); }

TSupplierCallMarkers* SupplierCallMarkers() { return gMarkers.load(); }

void InstallSupplierCallMarkers(const fs::path& Folder) {
    std::lock_guard Guard(gInstallLock);
    if (!gMarkers.load()) {
        gMarkers = new TSupplierCallMarkers(Folder);
        RecordFatalSignals();
    }
}

int TSupplierCallMarkers::SlotOf(std::string_view SupplierGUID) {
    std::lock_guard Guard(FLock);
    auto It = FInCall.find(SupplierGUID);
    return It == FInCall.end() ? -1 : It->second.FatalSlot;
}

TSupplierCallMark::TSupplierCallMark(std::string_view SupplierGUID, std::string_view SupplierName)
    : FMarkers(SupplierGUID.empty() ? nullptr : SupplierCallMarkers()), FSupplierGUID(SupplierGUID) {
    if (!FMarkers)
        return;
    FMarkers->Enter(FSupplierGUID, SupplierName);
    FCallingThread = NoteCallingThread(FMarkers->SlotOf(FSupplierGUID));
}

TSupplierCallMark::~TSupplierCallMark() {
    if (!FMarkers)
        return;
    ForgetCallingThread(FCallingThread);
    FMarkers->Leave(FSupplierGUID);
}

} // namespace ombrel
