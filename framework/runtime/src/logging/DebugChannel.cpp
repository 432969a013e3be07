// The debug channel: texts to the development host's socket and the host's named events.

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/Processes.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace ombrel {

namespace {

// A folder that only our user can enter: ours, a real folder, closed to group and others.
bool IsPrivateFolder(const std::string& Path) {
    // lstat does not follow links, so a symbolic link at this path fails the S_ISDIR test. The
    // mask 077 refuses permission bits for group and others: mode 0700 passes, 0750 leaves 050 and
    // fails.
    struct stat St {};
    return lstat(Path.c_str(), &St) == 0 && S_ISDIR(St.st_mode) && St.st_uid == getuid() && (St.st_mode & 077) == 0;
}

std::string FolderFor(const char* RuntimeDir) {
    // An unset and an empty variable both lead to /tmp, where the user id in the name keeps the
    // folders of different users apart.
    if (RuntimeDir && *RuntimeDir)
        return IncludeTrailingPathDelimiter(RuntimeDir) + "yarquen-debug";
    return "/tmp/yarquen-debug-" + std::to_string(getuid());
}

// Writes the low byte first whatever the machine's own byte order: 0x0102 becomes 02 01 00 00.
void AppendUInt32(std::string& Out, std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
        Out += static_cast<char>((V >> (8 * I)) & 0xFF);
}

// Sends all of Data within cDebugSendTimeoutMs; false when the time passes first.
bool SendAll(int Socket, const std::string& Data) {
    // One deadline covers the whole text, so partial sends do not extend it.
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cDebugSendTimeoutMs);
    std::size_t Done = 0;
    while (Done < Data.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
        // process. MSG_DONTWAIT makes a full buffer return EAGAIN, so the waiting happens in poll
        // below, within the time left.
        ssize_t N = send(Socket, Data.data() + Done, Data.size() - Done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (N >= 0) {
            Done += static_cast<std::size_t>(N);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            return false;
        auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        pollfd P{Socket, POLLOUT, 0};
        // The time left is tested before poll is called, because a negative timeout would make
        // poll wait without limit.
        if (Left.count() <= 0 || poll(&P, 1, static_cast<int>(Left.count())) <= 0)
            return false;
    }
    return true;
}

// Returns the FIFO path of an event, or an empty string when the name is unusable or there is no
// private folder. Names with a slash, "." and ".." are refused because they would lead out of the
// folder.
std::string EventPath(std::string_view Name) {
    if (Name.empty() || Name.find('/') != std::string_view::npos || Name == "." || Name == "..")
        return {};
    std::string Folder = DebugChannelFolder();
    return Folder.empty() ? std::string() : Folder + "/" + std::string(Name);
}

int OpenFifo(const std::string& Path) {
    if (Path.empty())
        return -1;
    // Opens only what is already a FIFO. A missing entry, a regular file or a symbolic link gives
    // -1, the value the callers keep as "no handle".
    struct stat St {};
    if (lstat(Path.c_str(), &St) != 0 || !S_ISFIFO(St.st_mode))
        return -1;
    // Read and write keeps the FIFO open without a writer and never blocks the open.
    return open(Path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

// Reads until nothing is left, so several signals sent before a wait count as one. The descriptor
// must be non-blocking, as OpenFifo makes it: the last read then fails on the empty FIFO and ends
// the loop instead of hanging.
void Drain(int Fd) {
    char Buf[64];
    while (read(Fd, Buf, sizeof Buf) > 0) {
    }
}

std::string HexPid() { return Format("%x", {static_cast<std::int64_t>(GetCurrentProcessId())}); }

} // namespace

// Creates the folder on demand. One that already exists is accepted by mkdir's EEXIST but must
// still pass IsPrivateFolder. An empty result means that there is no channel, and callers have to
// test for it.
std::string DebugChannelFolder() {
    std::string Folder = FolderFor(std::getenv("XDG_RUNTIME_DIR"));
    if (mkdir(Folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(Folder) ? Folder : std::string();
}

// The parent's process id is part of the name, so the host is looked for in the process that
// started this one.
std::string DebugHostSocketName() {
    std::string Folder = DebugChannelFolder();
    if (Folder.empty())
        return {};
    return Folder + "/YarquenIPCMessageWindow" + std::to_string(GetParentProcessID());
}

void DebugOut(std::string_view S) {
    // This one text goes to stderr with a line end and never reaches the host's socket.
    if (AnsiCompareText(S, "_PauseDebugger") == 0) {
        std::string Line(S);
        Line += '\n';
        std::fwrite(Line.data(), 1, Line.size(), stderr);
        return;
    }
    SendIPCMessage(cDebugOutMessageID, S);
}

void ShowMessage(std::string_view S) { DebugOut(S); }

namespace {

// This thread's socket to the host, kept while connects fail so that a text without a host
// costs one connect.
class HostSocket {
public:
    ~HostSocket() { Release(); }
    // Creates the socket on first use and again after Release. If creation fails, FFd stays
    // negative and the next call tries anew.
    int Get() {
        if (FFd < 0) {
            FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // The milliseconds are stored as microseconds in tv_usec, which must stay below one
            // second, so cDebugSendTimeoutMs has to be less than 1000.
            timeval Timeout{0, cDebugSendTimeoutMs * 1000};
            if (FFd >= 0)
                setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &Timeout, sizeof Timeout);
        }
        return FFd;
    }
    void Release() {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }

private:
    int FFd = -1;
};

} // namespace

// Each message uses its own connection: connect, check the peer, send one record, close. Failures
// on the way drop the text silently, so callers cannot tell whether it arrived.
void SendIPCMessage(std::uint32_t ID, std::string_view S) {
    // The folder is checked once.
    static const std::string SocketName = DebugHostSocketName();
    sockaddr_un Address{};
    // The name is worked out at the first call and kept, so an empty one turns the channel off for
    // the rest of the process. The test with >= leaves room for the terminating zero copied below.
    if (SocketName.empty() || SocketName.size() >= sizeof Address.sun_path)
        return;
    Address.sun_family = AF_UNIX;
    std::memcpy(Address.sun_path, SocketName.c_str(), SocketName.size() + 1);

    // Each thread has its own socket, so no lock is needed around connect and send.
    thread_local HostSocket Host;
    int Socket = Host.Get();
    if (Socket < 0)
        return;
    if (connect(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof Address) != 0) {
        // Nobody listens: the socket serves the next attempt.
        if (errno != ENOENT && errno != ECONNREFUSED)
            Host.Release();
        return;
    }
    ucred Peer{};
    socklen_t Length = sizeof Peer;
    // The text is sent only if the process at the other end runs under our own user id.
    if (getsockopt(Socket, SOL_SOCKET, SO_PEERCRED, &Peer, &Length) == 0 && Peer.uid == getuid()) {
        std::string Record;
        // Nine bytes surround the text: four for the ID, four for the length and one for the final
        // zero. The length counts that zero, so "abc" is sent with length 4 in a record of 12
        // bytes.
        Record.reserve(S.size() + 9);
        AppendUInt32(Record, ID);
        AppendUInt32(Record, static_cast<std::uint32_t>(S.size() + 1));
        Record.append(S);
        Record += '\0';
        SendAll(Socket, Record);
    }
    // A connected stream socket cannot be connected again, so it is closed here and the next
    // message gets a new one.
    Host.Release();
}

void DebugBreakIfTraced() {
    std::ifstream Status("/proc/self/status");
    std::string Line;
    while (std::getline(Status, Line)) {
        if (Line.rfind("TracerPid:", 0) == 0) {
            // "TracerPid:" has ten characters, so the number is read from offset 10, and atoi
            // skips the white space before it. Zero means that no tracer is attached; SIGTRAP
            // would then end the process by default, so it is not raised.
            if (std::atoi(Line.c_str() + 10) != 0)
                raise(SIGTRAP);
            return;
        }
    }
}

// Used as an event name, such a string is also the FIFO's file name in the channel folder, so both
// ends depend on its exact spelling.
std::string cDebugEvent_ServerForceDebugBreak() { return "ZPH_ServerForceDebugBreak"; }
std::string cDebugEvent_UpdateSQLMonitorSettings() { return "ZPH_UpdateSQLMonitorSettings"; }
std::string cDebugEvent_ZPH_WrokerProcessReady() { return "ZPH_WrokerProcessReady"; }
std::string cDebugEvent_ZPH_DebugeeReady() { return "ZPH_DebugeeProcessReady"; }

TDebugEvent::~TDebugEvent() {
    if (FHandle >= 0)
        close(FHandle);
}

// Makes the FIFO if needed and opens it; an open handle is kept. An entry that already exists is
// reused, and OpenFifo then checks that it is a FIFO.
void TDebugEvent::CreateHandle() {
    if (FHandle >= 0)
        return;
    std::string Path = EventPath(FName);
    if (Path.empty() || (mkfifo(Path.c_str(), 0600) != 0 && errno != EEXIST))
        return;
    FHandle = OpenFifo(Path);
}

// Opens a FIFO that must already exist and never creates one, unlike CreateHandle. The old handle
// is closed first, so a failure leaves -1.
void TDebugEvent::SetHandle() {
    if (FHandle >= 0)
        close(FHandle);
    FHandle = OpenFifo(EventPath(FName));
}

void TDebugEvent::Signal() {
    if (FHandle < 0)
        return;
    // A full FIFO is an event already signalled.
    char One = 1;
    while (write(FHandle, &One, 1) < 0 && errno == EINTR) {
    }
}

// False means either no handle or that the time passed. A negative time waits without limit. A
// successful wait drains the FIFO, so the event is reset for the next wait.
bool TDebugEvent::WaitFor(int Milliseconds) {
    if (FHandle < 0)
        return false;
    pollfd P{FHandle, POLLIN, 0};
    int N;
    while ((N = poll(&P, 1, Milliseconds)) < 0 && errno == EINTR) {
    }
    if (N <= 0)
        return false;
    Drain(FHandle);
    return true;
}

// The list keeps ownership of the event returned. The pointer survives later additions, because
// the list holds pointers and not the events themselves.
TDebugEvent* TDebugEventList::GetEventByName(std::string_view aName) const {
    std::string Wanted = UpperCase(aName);
    for (const auto& E : FEvents) {
        if (UpperCase(E->Name()) == Wanted)
            return E.get();
    }
    return nullptr;
}

// The Terminate event must be the first in the list: HandleEvent takes index 0 as the order to
// stop, and Terminate signals the front element. The process id in both names keeps receivers in
// different processes apart.
TDebugEventReceiver::TDebugEventReceiver() : FIsTerminatedEvent("IsTerminated" + HexPid()) {
    FEvents.push_back(std::make_unique<TDebugEvent>("Terminate" + HexPid()));
    FEvents.front()->CreateHandle();
    FIsTerminatedEvent.CreateHandle();
}

// The thread has to stop before the FIFOs are unlinked. Unlinking removes just the names; the
// handles are closed when the events are destroyed.
TDebugEventReceiver::~TDebugEventReceiver() {
    Terminate();
    // The receiver's own FIFOs go with it.
    for (const std::string& Path : {EventPath(FEvents.front()->Name()), EventPath(FIsTerminatedEvent.Name())}) {
        if (!Path.empty())
            unlink(Path.c_str());
    }
}

// A second handler for the same name replaces the first. Add handlers before StartEventLoop, since
// the list has no lock and the loop thread reads it.
void TDebugEventReceiver::AddEventHandler(std::string_view aName, std::function<void()> aEventHandler) {
    TDebugEvent* Event = GetEventByName(aName);
    if (!Event) {
        FEvents.push_back(std::make_unique<TDebugEvent>(std::string(aName)));
        Event = FEvents.back().get();
        Event->SetHandle();
    }
    Event->EventHandler = std::move(aEventHandler);
}

// Starts nothing unless each event has an open handle, so one AddEventHandler for a FIFO that does
// not exist yet makes this return false. An earlier thread must have been joined by Terminate,
// because assigning to a joinable std::thread ends the process.
bool TDebugEventReceiver::StartEventLoop() {
    for (const auto& E : FEvents) {
        if (E->Handle() < 0)
            return false;
    }
    FTerminated = false;
    FThread = std::thread([this] { DebugEventLoop(); });
    return true;
}

// Handlers run on the loop thread, and other events wait until the handler returns.
void TDebugEventReceiver::HandleEvent(std::size_t EventID) {
    if (EventID >= FEvents.size())
        return;
    if (EventID == 0) {
        FTerminated = true;
        return;
    }
    if (FEvents[EventID]->EventHandler)
        FEvents[EventID]->EventHandler();
}

void TDebugEventReceiver::DebugEventLoop() {
    // The list is read once: events added later are not waited for.
    std::vector<pollfd> Fds;
    for (std::size_t I = 0; I < FEvents.size() && I < MaxEvents; ++I)
        Fds.push_back({FEvents[I]->Handle(), POLLIN, 0});
    while (!FTerminated) {
        if (poll(Fds.data(), Fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (std::size_t I = 0; I < Fds.size(); ++I) {
            if (Fds[I].revents & POLLIN) {
                Drain(Fds[I].fd);
                HandleEvent(I);
                // One event is handled per poll, the lowest index first, so Terminate goes ahead
                // of the others. The rest stay readable and are found by the next poll.
                break;
            }
        }
    }
    // Signalled however the loop ends, also after a poll error, because Terminate waits for it
    // without a time limit.
    FIsTerminatedEvent.Signal();
}

// Signals the loop, waits for its answer and then joins. After the join the thread is no longer
// joinable, so a second call, such as the destructor's, returns at once.
void TDebugEventReceiver::Terminate() {
    if (!FThread.joinable())
        return;
    FEvents.front()->Signal();
    FIsTerminatedEvent.WaitFor(-1);
    FThread.join();
}

} // namespace ombrel
