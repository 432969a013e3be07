// The debug channel against a fake development host: text records, the private folder, the
// peer check, the send time-out, the XML debug records, and the named events with their receiver
// thread.

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/LogApplication.h>
#include "system/RuntimeStartup.h"
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/XMLTextSerializer.h>

#include "TempFolder.h"
#include "XMLMappingTestClasses.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

// The channel's folder lives in a runtime folder of this test program, set before any use.
testing::TempFolder& RuntimeDir() {
    // Built on the first call, so the initialiser below can already use it while the program's
    // other statics are being set up.
    static testing::TempFolder Dir;
    return Dir;
}
// Runs before main and so before any test can ask for the channel's folder. The last argument
// replaces a value inherited from the environment, which would otherwise lead the tests to a real
// host's folder.
const bool RuntimeDirSet = [] { return setenv("XDG_RUNTIME_DIR", RuntimeDir().Path().c_str(), 1) == 0; }();

struct Record {
    std::uint32_t ID;
    std::string Data; // as sent, with its terminating zero
};

// Puts the number together from its lowest byte up: 2A 00 00 00 gives 42. The cast to unsigned
// char keeps a byte of 0x80 or more from being sign-extended over the others. The caller makes
// sure that four bytes follow At.
std::uint32_t ReadUInt32(const std::string& S, std::size_t At) {
    std::uint32_t V = 0;
    for (int I = 3; I >= 0; --I)
        V = (V << 8) | static_cast<unsigned char>(S[At + I]);
    return V;
}

// Returns a listening descriptor that the caller closes, or -1. The path is unlinked first because
// bind refuses a name that already exists, even one left by a socket nobody holds any more.
int ListenAt(const std::string& Path, int Backlog) {
    int Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un A{};
    A.sun_family = AF_UNIX;
    std::strncpy(A.sun_path, Path.c_str(), sizeof A.sun_path - 1);
    unlink(Path.c_str());
    if (bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || listen(Fd, Backlog) != 0) {
        close(Fd);
        return -1;
    }
    return Fd;
}

// Accepts connections on the host's socket and collects the records they carry.
class FakeHost {
public:
    // The socket listens before the constructor returns, so a text sent right afterwards finds a
    // host. The thread starts in the body, when the mutex and the condition variable declared
    // after it are already constructed.
    FakeHost() : FListen(ListenAt(DebugHostSocketName(), 16)) {
        if (pipe(FStop) != 0)
            FStop[0] = FStop[1] = -1;
        FThread = std::thread([this] { Run(); });
    }
    // The byte in the pipe wakes the thread out of its endless poll. Joining comes before the
    // closes, so that Run does not poll or accept on a descriptor that is gone or reused.
    ~FakeHost() {
        char One = 1;
        (void)!write(FStop[1], &One, 1);
        FThread.join();
        close(FListen);
        close(FStop[0]);
        close(FStop[1]);
        unlink(DebugHostSocketName().c_str());
    }
    bool Listening() const { return FListen >= 0; }

    // Count is a lower bound, and after 20 seconds the records collected so far are returned as
    // they are. Tests therefore check the size before they index the result, which is a copy taken
    // under the lock.
    std::vector<Record> WaitFor(std::size_t Count) {
        std::unique_lock Lock(FMutex);
        FChanged.wait_for(Lock, std::chrono::seconds(20), [&] { return FRecords.size() >= Count; });
        return FRecords;
    }
    // The records so far, once one of them carries Text (with its zero byte).
    std::vector<Record> WaitForText(std::string_view Text) {
        const std::string Data = std::string(Text) + '\0';
        std::unique_lock Lock(FMutex);
        FChanged.wait_for(Lock, std::chrono::seconds(20), [&] {
            return std::any_of(FRecords.begin(), FRecords.end(), [&](const Record& R) { return R.Data == Data; });
        });
        return FRecords;
    }

private:
    // Serves one connection at a time and reads it to its end before splitting it into records, so
    // a record becomes visible only once its sender has closed the connection.
    void Run() {
        for (;;) {
            pollfd P[2] = {{FListen, POLLIN, 0}, {FStop[0], POLLIN, 0}};
            // The stop pipe is looked at before accept, so the destructor ends the loop even when
            // another connection is waiting.
            if (poll(P, 2, -1) < 0 || (P[1].revents & POLLIN))
                return;
            int Conn = accept(FListen, nullptr, nullptr);
            if (Conn < 0)
                continue;
            std::string All;
            char Buf[65536];
            ssize_t N;
            while ((N = read(Conn, Buf, sizeof Buf)) > 0)
                All.append(Buf, static_cast<std::size_t>(N));
            close(Conn);
            // Taken only after the reading is done, so a slow sender does not keep a waiting test
            // from its lock and its time-out.
            std::lock_guard Lock(FMutex);
            // A record is an eight-byte head, ID then length, followed by the data. The length
            // includes the zero byte: "hello" has length 6, so the next record starts 14 bytes
            // further on. Fewer than eight remaining bytes end the loop.
            for (std::size_t At = 0; At + 8 <= All.size();) {
                std::uint32_t Length = ReadUInt32(All, At + 4);
                FRecords.push_back({ReadUInt32(All, At), All.substr(At + 8, Length)});
                At += 8 + Length;
            }
            FChanged.notify_all();
        }
    }

    int FListen;
    int FStop[2];
    std::thread FThread;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<Record> FRecords;
};

TEST(DebugChannel, FolderIsPrivateAndTheSocketIsNamedAfterTheHost) {
    ASSERT_TRUE(RuntimeDirSet);
    std::string Folder = DebugChannelFolder();
    EXPECT_EQ(Folder, RuntimeDir().Path() + "yarquen-debug");
    struct stat St {};
    ASSERT_EQ(stat(Folder.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0700u);
    // The host is taken to be the process that started this one, hence the parent's ID in the
    // name.
    EXPECT_EQ(DebugHostSocketName(), Folder + "/YarquenIPCMessageWindow" + std::to_string(getppid()));

    // A folder others can enter switches the channel off.
    chmod(Folder.c_str(), 0755);
    EXPECT_EQ(DebugChannelFolder(), "");
    // The mode has to be put back, as the other tests of this program use the same folder and
    // would find the channel switched off.
    chmod(Folder.c_str(), 0700);
    EXPECT_EQ(DebugChannelFolder(), Folder);
}

TEST(DebugChannel, TextsArriveAsRecordsWithTheirZeroByte) {
    FakeHost Host;
    ASSERT_TRUE(Host.Listening());
    DebugOut("hello");
    // An empty text still makes a record, with the zero byte as its only data.
    SendIPCMessage(42, "");
    // Larger than the host's 65536-byte buffer, so the record has to be pieced together from
    // several reads.
    ShowMessage(std::string(100000, 'q'));
    auto Records = Host.WaitFor(3);
    ASSERT_EQ(Records.size(), 3u);
    EXPECT_EQ(Records[0].ID, cDebugOutMessageID);
    // The length 6 takes in the literal's own terminating zero; the other expected texts below
    // count it in the same way.
    EXPECT_EQ(Records[0].Data, std::string("hello", 6));
    EXPECT_EQ(Records[1].ID, 42u);
    EXPECT_EQ(Records[1].Data, std::string(1, '\0'));
    EXPECT_EQ(Records[2].Data.size(), 100001u);
}

TEST(DebugChannel, PauseDebuggerGoesToStderrNotToTheHost) {
    FakeHost Host;
    ::testing::internal::CaptureStderr();
    DebugOut("_pausedebugger");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "_pausedebugger\n");
    // Acts as a marker: had the earlier text gone to the host as well, it would be the first
    // record instead of this one.
    DebugOut("after");
    auto Records = Host.WaitFor(1);
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Data, std::string("after", 6));
}

TEST(DebugChannel, LogLinesReachTheHostThroughTheDebugAppender) {
    FakeHost Host;
    TYarquenDebugAppender Appender("YarquenDebugOut", llAll, "{level} {message} {exception}");
    Appender.AppendEvent(TLogEvent(llWarn, "watch"));
    auto Records = Host.WaitFor(1);
    ASSERT_EQ(Records.size(), 1u);
    // Thirteen characters and the zero byte make 14. WARN is padded to five characters, and the
    // blanks after the message stay although the event carries no exception.
    EXPECT_EQ(Records[0].Data, std::string("WARN  watch  ", 14));
}

// The host must listen before InitializeRuntime, because the greeting is sent during start-up. The
// greeting and the one log line are the two records expected at the end.
TEST(DebugChannel, StartUpGreetsTheHostAndShutDownUndoesIt) {
    FakeHost Host;
    testing::TempFolder Logs;
    SetLogApplication({[] { return std::string("App"); }, [] { return true; }, [&] { return Logs.Path(); }});
    InitializeRuntime();
    EXPECT_TRUE(gvContextStackEnabled);
    EXPECT_EQ(Logger().Appenders().Count(), 2);
    Logger().Info("up");
    FinalizeRuntime();
    EXPECT_FALSE(gvContextStackEnabled);
    EXPECT_EQ(Logger().Appenders().Count(), 0);
    // The last callback holds a reference to Logs, so the callbacks are taken out before that
    // folder goes out of scope.
    SetLogApplication({});
    auto Records = Host.WaitFor(2);
    ASSERT_EQ(Records.size(), 2u);
    EXPECT_EQ(Records[0].Data, std::string("Compiled for WIN32", 19));
    EXPECT_EQ(Records[1].Data, std::string("INFO  up  ", 11));
}

// Reads up to the end of the stream without asking for a size, which also suits files under /proc,
// whose reported size is 0. A file that cannot be opened gives an empty text.
std::string FileText(const std::string& Path) {
    std::ifstream In(Path);
    return std::string(std::istreambuf_iterator<char>(In), {});
}

// Exactly one record shows that the text dropped before this host existed was not kept and sent
// late.
void ExpectANewHostHearsOnlyTheNextText() {
    FakeHost Host;
    ASSERT_TRUE(Host.Listening());
    DebugOut("next");
    auto Records = Host.WaitFor(1);
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Data, std::string("next", 5));
}

TEST(DebugChannel, WithoutAHostTextsAreDroppedAndTheNextHostHearsTheNextText) {
    // Removes whatever an earlier run or test left at the name, so that the first attempt meets no
    // socket at all and the second meets a plain file.
    unlink(DebugHostSocketName().c_str());
    DebugOut("nobody listens");
    // A stale file in the socket's place is no host either, and is left as it was.
    std::ofstream(DebugHostSocketName()) << "x";
    DebugOut("nobody listens");
    EXPECT_EQ(FileText(DebugHostSocketName()), "x");
    // The socket kept from the failed attempts reaches a host that comes later.
    ExpectANewHostHearsOnlyTheNextText();
}

TEST(DebugChannel, AHostThatTakesNothingCostsOnlyTheTimeOut) {
    // Listens but never accepts nor reads: the text is dropped once the time-out passes.
    int Stuck = ListenAt(DebugHostSocketName(), 1);
    ASSERT_GE(Stuck, 0);
    // Eight megabytes are far more than a Unix socket normally queues, so the send blocks on the
    // unread connection until the time-out ends it.
    DebugOut(std::string(8 << 20, 'z'));
    close(Stuck);
    // The dropped text leaves nothing behind for the next host.
    ExpectANewHostHearsOnlyTheNextText();
}

TEST(DebugChannel, AHostOfAnotherUserGetsNothing) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs to start a listener as another user";
    // The child writes to this pipe once it listens. Without that signal the parent could send too
    // early, find no host, and leave the child waiting in accept.
    int Ready[2];
    ASSERT_EQ(pipe(Ready), 0);
    const std::string SocketName = DebugHostSocketName(); // the child's parent is another
    pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        // The child keeps none of the parent's descriptors: a socket that the parent's earlier
        // texts left for the next one would otherwise stay open here once the parent closed it,
        // and the connection below would never end.
        for (int Inherited = 3; Inherited < 1024; ++Inherited)
            if (Inherited != Ready[1])
                close(Inherited);
        // Bind in our private folder, then listen as nobody: the peer credentials are nobody's.
        int Fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un A{};
        A.sun_family = AF_UNIX;
        std::strncpy(A.sun_path, SocketName.c_str(), sizeof A.sun_path - 1);
        unlink(A.sun_path);
        if (bind(Fd, reinterpret_cast<sockaddr*>(&A), sizeof A) != 0 || setuid(65534) != 0 || listen(Fd, 4) != 0)
            _exit(2);
        (void)!write(Ready[1], "r", 1);
        int Conn = accept(Fd, nullptr, nullptr);
        char Buf[64];
        // Status 0 means that a connection came and was closed without a single byte; 1 means that
        // data arrived or a call failed. Using _exit keeps the forked copy from running the
        // parent's exit handlers and flushing its buffers.
        _exit(Conn >= 0 && read(Conn, Buf, sizeof Buf) == 0 ? 0 : 1);
    }
    char R;
    ASSERT_EQ(read(Ready[0], &R, 1), 1);
    DebugOut("SELECT secret FROM t WHERE p = :p");
    int Status = 0;
    // Returns only after the child has seen the connection end, so the socket name can be removed
    // below.
    waitpid(Child, &Status, 0);
    EXPECT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 0) << "the host read something";
    close(Ready[0]);
    close(Ready[1]);
    unlink(DebugHostSocketName().c_str());
}

TEST(XMLDebugText, LongTextsAreCutAndMarkedAndXMLGoesOutAsText) {
    FakeHost Host;
    ASSERT_TRUE(Host.Listening());
    // A text of exactly the limit passes whole. One character more is cut back to the limit and
    // gets the mark appended, so the record itself is longer than the limit.
    DebugOutExt(std::string(cMaxDebugOutSize, 'x'));
    DebugOutExt(std::string(cMaxDebugOutSize + 1, 'y'));
    AddToDebug_XML("<req/>", "<res/>");
    testing::TOffer Offer;
    Offer.Supplier = "Acme & Co";
    Offer.Quantity = 12;
    DumpXML(&Offer);
    DebugOut("end");
    // DumpXML may send any number of records, so the test waits for the closing text instead of a
    // count. Five is the least possible: two long texts, the XML pair, one or more for the offer,
    // and "end".
    auto Records = Host.WaitForText("end");
    ASSERT_GE(Records.size(), 5u);
    EXPECT_EQ(Records[0].Data, std::string(cMaxDebugOutSize, 'x') + '\0');
    EXPECT_EQ(Records[1].Data, std::string(cMaxDebugOutSize, 'y') + "<!-- Message Too Large --!>" + '\0');
    EXPECT_EQ(Records[2].Data, std::string("XML~$!@$^<req/>@@@@<res/>", 26));
    // The offer's lines, between the record above and the last.
    std::string Offered;
    // Starts after the three fixed records and stops before "end". The zero byte of each record is
    // dropped so that the lines join into one searchable text.
    for (std::size_t I = 3; I + 1 < Records.size(); ++I)
        Offered += Records[I].Data.substr(0, Records[I].Data.size() - 1) + "\n";
    EXPECT_NE(Offered.find("<Supplier>Acme &amp; Co</Supplier>"), std::string::npos) << Offered;
    EXPECT_NE(Offered.find("<Quantity>12</Quantity>"), std::string::npos) << Offered;
    EXPECT_EQ(Records.back().Data, std::string("end", 4));
}

// The type that a signal handler may write while the interrupted code reads it.
volatile sig_atomic_t gvTraps = 0;

TEST(DebugChannel, DebugBreakWithoutATracerRaisesNothing) {
    // Under a tracer the call is meant to raise the signal, so the expectation below holds only
    // when the kernel reports tracer 0.
    if (FileText("/proc/self/status").find("TracerPid:\t0\n") == std::string::npos)
        GTEST_SKIP() << "runs under a tracer";
    gvTraps = 0;
    struct sigaction Count = {};
    struct sigaction Before = {};
    // Counting replaces the default action of SIGTRAP, which would end the whole test program
    // instead of failing this one test.
    Count.sa_handler = [](int) { gvTraps = gvTraps + 1; };
    ASSERT_EQ(sigaction(SIGTRAP, &Count, &Before), 0);
    DebugBreakIfTraced();
    sigaction(SIGTRAP, &Before, nullptr);
    EXPECT_EQ(gvTraps, 0);
}

// Both processes find an event by its name alone, so the spellings are fixed as they stand. The
// last one differs from the name of its function.
TEST(DebugEvents, NamesOfTheSharedEvents) {
    EXPECT_EQ(cDebugEvent_ServerForceDebugBreak(), "ZPH_ServerForceDebugBreak");
    EXPECT_EQ(cDebugEvent_UpdateSQLMonitorSettings(), "ZPH_UpdateSQLMonitorSettings");
    EXPECT_EQ(cDebugEvent_ZPH_WrokerProcessReady(), "ZPH_WrokerProcessReady");
    EXPECT_EQ(cDebugEvent_ZPH_DebugeeReady(), "ZPH_DebugeeProcessReady");
}

// CreateHandle makes the event, while SetHandle only opens one that exists, so the host's object
// must come first. Both objects then stand for the same event: what Server signals, Host receives.
TEST(DebugEvents, SignalWakesOneWaitAndResets) {
    TDebugEvent Host(cDebugEvent_ZPH_DebugeeReady());
    Host.CreateHandle();
    ASSERT_GE(Host.Handle(), 0);
    TDebugEvent Server(cDebugEvent_ZPH_DebugeeReady());
    Server.SetHandle();
    ASSERT_GE(Server.Handle(), 0);
    EXPECT_FALSE(Server.WaitFor(0));
    Server.Signal();
    // A second signal before anyone waits adds nothing: the first wait takes both, and the next
    // one, with no time to wait, finds the event reset.
    Server.Signal();
    EXPECT_TRUE(Host.WaitFor(1000));
    EXPECT_FALSE(Host.WaitFor(0));

    TDebugEvent Missing("NoSuchEvent");
    Missing.SetHandle();
    EXPECT_EQ(Missing.Handle(), -1);
    // A name that would lead out of the channel's folder gets no handle, even from CreateHandle.
    TDebugEvent Escaping("../outside");
    Escaping.CreateHandle();
    EXPECT_EQ(Escaping.Handle(), -1);
}

TEST(DebugEvents, ReceiverRunsHandlersUntilTerminated) {
    TDebugEvent HostBreak(cDebugEvent_ServerForceDebugBreak());
    TDebugEvent HostMonitor(cDebugEvent_UpdateSQLMonitorSettings());
    // Both events must exist before StartEventLoop, which refuses to start when a host event is
    // missing.
    HostBreak.CreateHandle();
    HostMonitor.CreateHandle();
    std::string TerminatePath;
    {
        // The inner scope destroys the receiver before the check at the end that its event's file
        // is gone.
        TDebugEventReceiver Receiver;
        char Hex[16];
        // The process ID in upper-case hexadecimal keeps the names of several receivers apart:
        // 6699 gives "Terminate1A2B".
        std::snprintf(Hex, sizeof Hex, "%X", static_cast<unsigned>(getpid()));
        EXPECT_EQ(Receiver.TerminateEvent().Name(), std::string("Terminate") + Hex);
        EXPECT_EQ(Receiver.IsTerminatedEvent().Name(), std::string("IsTerminated") + Hex);
        TerminatePath = DebugChannelFolder() + "/" + Receiver.TerminateEvent().Name();

        // The handlers hold references to these two, which are destroyed before Receiver because
        // they are declared after it. Terminate below therefore has to stop the thread while they
        // still exist.
        std::promise<void> Monitored;
        std::atomic<int> Breaks{0};
        Receiver.AddEventHandler(cDebugEvent_UpdateSQLMonitorSettings(), [&] { Monitored.set_value(); });
        Receiver.AddEventHandler(cDebugEvent_ServerForceDebugBreak(), [&] { ++Breaks; });
        // A second handler for the same name replaces the first; the list does not grow.
        Receiver.AddEventHandler(cDebugEvent_ServerForceDebugBreak(), [&] { Breaks += 10; });
        // Two names were added; the third entry is the receiver's own terminate event.
        EXPECT_EQ(Receiver.Count(), 3u);
        ASSERT_TRUE(Receiver.StartEventLoop());
        HostMonitor.Signal();
        // The handler runs on the receiver's thread, so the test waits for the promise and does
        // not look at once.
        EXPECT_EQ(Monitored.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        Receiver.Terminate();
        EXPECT_TRUE(Receiver.Terminated());
        EXPECT_FALSE(Receiver.Running());
        // HostBreak was not signalled, so neither the replaced handler nor its successor may have
        // run.
        EXPECT_EQ(Breaks, 0);
    }
    EXPECT_NE(access(TerminatePath.c_str(), F_OK), 0);
}

TEST(DebugEvents, MissingHostEventStartsNothing) {
    TDebugEventReceiver Receiver;
    Receiver.AddEventHandler("NotCreatedByTheHost", [] {});
    EXPECT_FALSE(Receiver.StartEventLoop());
    EXPECT_FALSE(Receiver.Running());
    // Entry 0 is the terminate event, so handling it by hand marks the receiver as terminated
    // although no thread was started.
    Receiver.HandleEvent(0);
    EXPECT_TRUE(Receiver.Terminated());
    // The search ignores case, and the event keeps the spelling it was added with. An unknown name
    // gives null.
    EXPECT_EQ(Receiver.GetEventByName("notcreatedbythehost")->Name(), "NotCreatedByTheHost");
    EXPECT_EQ(Receiver.GetEventByName("other"), nullptr);
}

} // namespace
} // namespace ombrel
