// The run modes of a stand-alone application in the library: the run mode from the environment,
// the port selection, the development host's events and "Monitor.txt", and the desktop
// interface's answers and shut-down.
#include "ServerTestSupport.h"

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/Voziz.h>

#include "ApacheServer.h"
#include "DesktopInterface.h"
#include "ErrorLogEcho.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <sstream>
#include <thread>

namespace ombrel {
namespace {

using namespace ombrel::testing;
namespace fs = std::filesystem;

// The debug channel's events of these tests live in a folder of their own, not in the user's.
const bool RuntimeDirSet = [] {
    // The process id in the name keeps test processes that run side by side out of each other's
    // events.
    std::string Dir = (fs::temp_directory_path() / ("ombrel-xapp-runtime-" + std::to_string(getpid()))).string();
    fs::create_directories(Dir);
    // This sets the mode outright, so group and others lose the access that the umask may have
    // left them.
    fs::permissions(Dir, fs::perms::owner_all);
    // atexit takes a plain function, so the lambda can't capture Dir and builds the path again.
    // The error_code overload keeps a failed removal from throwing while the process exits.
    std::atexit([] {
        std::error_code Ignored;
        fs::remove_all(fs::temp_directory_path() / ("ombrel-xapp-runtime-" + std::to_string(getpid())), Ignored);
    });
    // This runs while the static is initialised, ahead of the tests, so that the event files they
    // create land in this folder. HostEventsRunTheHandlers checks the result before it makes
    // events.
    return setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1) == 0;
}();

// A stand-alone root of the run mode Mode as ombrel-xapp (or, Serving, as Apache's serving
// process) starts it.
struct StandAlone {
    // Root is built before the constructor's body and destroyed after the destructor's, so the
    // variables are set and cleared while the root exists.
    TTestRoot Root;
    explicit StandAlone(const char* Mode, bool Serving = false, uint8_t AppType = xtStandAlone) {
        // A null Mode removes the variable, so a value inherited from the shell that runs the
        // tests can't leak in. An empty string would set it instead.
        if (Mode)
            setenv("OMBREL_SERVER_MODE", Mode, 1);
        else
            unsetenv("OMBREL_SERVER_MODE");
        if (Serving)
            setenv("OMBREL_SERVING_HOST", "apache", 1);
        else
            unsetenv("OMBREL_SERVING_HOST");
        // The plug-in record serves as the base. The tests change AppType to pack an archive that
        // doesn't fit the run mode, and the port tests take 8080 and 8443 as the configured ports.
        auto Global = TTestRoot::PlugInGlobal();
        Global.AppType = AppType;
        Global.HttpPort = 8080;
        Global.HttpsPort = 8443;
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.WriteArchive();
        // The program doesn't exist, so a start that gets as far as launching Apache fails with
        // this path in its message, and no real server comes up.
        Root.WriteFile("Ombrel.ini", "[Apache]\nProgram=/nonexistent/apache2\n");
    }
    // The environment belongs to the whole test process: without this, the next test would inherit
    // the run mode and the serving host.
    ~StandAlone() {
        unsetenv("OMBREL_SERVER_MODE");
        unsetenv("OMBREL_SERVING_HOST");
    }
};

TEST(RunModes, ModeComesFromTheEnvironment) {
    struct Case {
        const char* Value;
        TRunMode Mode;
    };
    // Letter case doesn't count ("service", "DEBUG"), and an empty value means master. Any other
    // text here, even a known application type such as "Plugin", gives rmUnknown instead of a
    // default.
    for (const auto& [Value, Mode] :
         {Case{"Master", TRunMode::rmMaster}, Case{"service", TRunMode::rmService}, Case{"DEBUG", TRunMode::rmDebug},
          Case{"Worker", TRunMode::rmWorker}, Case{"ApacheCmd", TRunMode::rmApacheCmd}, Case{"", TRunMode::rmMaster},
          Case{"-x", TRunMode::rmUnknown}, Case{"Plugin", TRunMode::rmUnknown}}) {
        setenv("OMBREL_SERVER_MODE", Value, 1);
        EXPECT_EQ(RunModeFromEnvironment(), Mode) << Value;
    }
    // A variable that is not set must give the same mode as an empty one.
    unsetenv("OMBREL_SERVER_MODE");
    EXPECT_EQ(RunModeFromEnvironment(), TRunMode::rmMaster);
}

TEST(RunModes, StartsThatCannotServeAreRefused) {
    struct Case {
        const char* What;
        const char* Mode;
        bool Serving;
        uint8_t AppType;
        const char* Message;
    };
    // Two things must fit: the archive's type must be stand-alone, and the mode must match the
    // host. Worker is refused outside Apache and Master inside it.
    for (const auto& [What, Mode, Serving, AppType, Message] : {
             Case{"no run mode", nullptr, false, xtStandAlone, "runs under ombrel-xapp"},
             Case{"no run mode under Apache", nullptr, true, xtStandAlone, "runs under ombrel-xapp"},
             Case{"unknown run mode", "Plugin", false, xtStandAlone, "runs under ombrel-xapp"},
             Case{"plug-in under ombrel-xapp", "Master", false, xtYarquenPlugin, "packed as type 1"},
             Case{"Apache plug-in under ombrel-xapp", "Debug", false, xtApachePlugin, "packed as type 3"},
             Case{"worker outside Apache", "Worker", false, xtStandAlone, "Run mode Worker does not run"},
             Case{"master inside Apache", "Master", true, xtStandAlone, "Run mode Master does not run"},
         }) {
        StandAlone s(Mode, Serving, AppType);
        // The failure is thrown and also kept: StartupFailure still gives the text after the
        // exception was caught, which is what the next check reads.
        EXPECT_THROW(XApp().Run(), EXAppStartupFailure) << What;
        EXPECT_NE(XApp().StartupFailure().find(Message), std::string::npos) << What << ": " << XApp().StartupFailure();
    }
}

TEST(RunModes, ApacheCommandOnlyWritesTheConfiguration) {
    StandAlone s("ApacheCmd");
    // Throwing here makes a port test visible, since this mode has to write the configuration
    // without asking which ports are free.
    XApp().PortTest = [](int32_t, bool) -> bool { throw std::logic_error("ports are not tested"); };
    XApp().Run();
    EXPECT_FALSE(XApp().StartupFailed()) << XApp().StartupFailure();
    EXPECT_TRUE(fs::exists(s.Root.Dir / "_OmbrelCache" / "httpd.conf"));
    std::string Message;
    // No server was started, so the wait has nothing to wait for and gives 0, the exit status of
    // success.
    EXPECT_EQ(XApp().WaitForServer(Message), 0);
    EXPECT_NE(s.Root.Capture->Text().find("INFO  Calling Apache DLL main proc (ServerMode=ApacheCmd)..."),
              std::string::npos);
}

TEST(RunModes, MissingApacheProgramFailsTheStart) {
    StandAlone s("Master");
    // With every port reported free, the start gets past the port selection and fails at the
    // missing program.
    XApp().PortTest = [](int32_t, bool) { return true; };
    EXPECT_THROW(XApp().Run(), EXAppStartupFailure);
    EXPECT_NE(XApp().StartupFailure().find("/nonexistent/apache2"), std::string::npos) << XApp().StartupFailure();
}

TEST(RunModes, PortSelection) {
    struct Case {
        const char* What;
        std::vector<std::string> Args;
        std::set<int32_t> Busy; // every other port is free
        int32_t Http, Https;
        // The expected log texts, without their "WARN  " prefix and in the order they were logged.
        std::vector<std::string> Warnings;
        // Whether PortTest is called at all; some switches turn the test off for both ports.
        bool Tested;
    };
    // The search for another HTTP port covers 9119 to 9218, a hundred ports. With each of them
    // busy, 8080 has to stay, with a warning.
    std::set<int32_t> WholeRange;
    for (int32_t p = 9119; p < 9219; ++p)
        WholeRange.insert(p);
    // 8080 must be busy too, or the search would not begin.
    WholeRange.insert(8080);
    // In "busy ports move", 8080 is busy and so is 9119, giving 9120; 8443 and 9443 are busy,
    // giving 9444. A bare "-d" counts as not given, so the ports are tested. "-dabc" counts as
    // given but holds no number: 8080 stays, busy or not, and nothing is tested.
    for (const auto& [What, Args, Busy, Http, Https, Warnings, Tested] : std::vector<Case>{
             {"free ports stay", {}, {}, 8080, 8443, {}, true},
             {"-d and -e set them", {"-d9000", "-e9001"}, {}, 9000, 9001, {}, false},
             {"upper case -D counts", {"-D8081"}, {}, 8081, 8443, {}, false},
             {"-d alone is no port",
              {"-d"},
              {8080},
              9119,
              8443,
              {"Specified port (8080) was busy. Using port 9119."},
              true},
             {"-dabc keeps the port", {"-dabc"}, {8080}, 8080, 8443, {}, false},
             {"-i tests nothing", {"-i", "-d9000"}, {8080}, 8080, 8443, {}, false},
             {"-U tests nothing", {"-U"}, {8080, 8443}, 8080, 8443, {}, false},
             {"busy ports move",
              {"--root", "/x"},
              {8080, 8443, 9119, 9443},
              9120,
              9444,
              {"Specified port (8080) was busy. Using port 9120.", "Specified port (8443) was busy. Using port 9444."},
              true},
             {"whole range busy",
              {},
              WholeRange,
              8080,
              8443,
              {"Port 8080 is busy and no alternative port is available"},
              true},
         }) {
        StandAlone s("Master");
        // Loading the archive puts 8080 and 8443 into the catalog, where CheckXAppPorts reads and
        // replaces them. Calling it directly leaves out the rest of the start.
        Catalog().LoadResourcesFromYPKFile();
        bool WasTested = false;
        // Before C++20 a lambda can't capture a structured binding, so Busy is copied in under its
        // own name. The function returns true for a free port.
        XApp().PortTest = [&, Busy = Busy](int32_t Port, bool) {
            WasTested = true;
            return !Busy.count(Port);
        };
        XApp().CheckXAppPorts(Args);
        EXPECT_EQ(Catalog().HttpPort, Http) << What;
        EXPECT_EQ(Catalog().HttpsPort, Https) << What;
        EXPECT_EQ(WasTested, Tested) << What;
        std::vector<std::string> Seen;
        // Six characters are cut off: "WARN" and two spaces. The search is for lower-case "port",
        // which "Port 8080 is busy..." also meets through its later words "alternative port".
        for (const auto& Line : s.Root.Capture->Lines())
            if (Line.rfind("WARN  ", 0) == 0 && Line.find("port") != std::string::npos)
                Seen.push_back(Trim(Line.substr(6)));
        EXPECT_EQ(Seen, Warnings) << What;
    }
}

TEST(RunModes, PortBusyOnOneAddressOnlyCountsAsBusy) {
    StandAlone s("Master");
    Catalog().LoadResourcesFromYPKFile();
    // The port test is asked per address. Here 8080 is free on the local host but taken otherwise,
    // and one refusal is enough to move to 9119.
    XApp().PortTest = [](int32_t Port, bool LocalHost) { return !(Port == 8080 && !LocalHost); };
    XApp().CheckXAppPorts(std::vector<std::string>{});
    EXPECT_EQ(Catalog().HttpPort, 9119);
}

// What the data layer's SQL monitor was last handed.
std::optional<std::vector<std::string>> gvPassedOptions;
// Holds a meaning only while gvPassedOptions has a value, that is, after the hook was called.
bool gvPassedEnabled = false;
// Takes the data layer's place as the hook. Setting gvPassedOptions even for an empty list lets
// the test tell a call without options from no call.
void RecordSQLMonitorSettings(bool Enabled, const std::vector<std::string>& Options) {
    gvPassedEnabled = Enabled;
    gvPassedOptions = Options;
}

// "Monitor.txt" as the development host leaves it, and what the flags and the SQL monitor then are.
TEST(DebugMonitors, MonitorFileSetsTheFlags) {
    struct Case {
        const char* What;
        const char* Mode;
        // No value means that no file is written, while an empty string writes an empty file.
        std::optional<std::string> File;
        std::array<bool, 5> Flags; // SQL, HTTP, headers only, SOAP, JSON
        // No value means that the hook must not be called; an empty list means that it is called
        // without options.
        std::optional<std::vector<std::string>> Options;
        bool Deleted;
    };
    // These are the flags as set before each update. They alternate, so a flag that a line wrongly
    // sets or clears shows up.
    const std::array<bool, 5> Unchanged = {true, false, true, false, true};
    // The first five lines are the flags in order, and what follows goes to the SQL monitor as
    // options. In "two lines", "false" clears SQL, "True" sets HTTP and the other three keep true,
    // false, true. A text other than true, such as "yes", clears its flag, and a carriage return
    // at the line's end doesn't count.
    for (const auto& [What, Mode, File, Flags, Options, Deleted] : std::vector<Case>{
             {"absent", "Debug", std::nullopt, Unchanged, std::nullopt, false},
             {"empty", "Debug", "", Unchanged, std::vector<std::string>{}, true},
             {"letter cases",
              "Debug",
              "TRUE\ntrue\r\nFalse\nTrue\nyes\n",
              {true, true, false, true, false},
              std::vector<std::string>{},
              true},
             {"two lines", "Debug", "false\nTrue", {false, true, true, false, true}, std::vector<std::string>{}, true},
             {"options",
              "Debug",
              "True\nTrue\nTrue\nTrue\nTrue\nConnection=TRUE\nStatement=FALSE\n",
              {true, true, true, true, true},
              std::vector<std::string>{"Connection=TRUE", "Statement=FALSE"},
              true},
             {"not debug", "Master", "False\nTrue\n", Unchanged, std::nullopt, false},
         }) {
        // Debug is set up as the serving process, Master as the starting one. The std::string
        // makes this compare the text and not two pointers.
        StandAlone s(Mode, std::string(Mode) == "Debug");
        Catalog().LoadResourcesFromYPKFile();
        // The globals outlive a case, so the previous case's options would otherwise pass for a
        // call made in this one.
        gvPassedOptions.reset();
        SetSQLDBMonitorSettingsHook(RecordSQLMonitorSettings);
        TXApp& App = XApp();
        App.SQLMonitorEnabled = true;
        App.MonitorHTTPHeadersOnly = true;
        App.JSONMonitorEnabled = true;
        if (File)
            s.Root.WriteFile("Monitor.txt", *File);
        App.UpdateSQLMonitorSettings();
        // Taken out before the checks, so that later tests don't reach the recorder.
        SetSQLDBMonitorSettingsHook(nullptr);
        std::array<bool, 5> Seen = {App.SQLMonitorEnabled, App.HTTPMonitorEnabled, App.MonitorHTTPHeadersOnly,
                                    App.SOAPMonitorEnabled, App.JSONMonitorEnabled};
        EXPECT_EQ(Seen, Flags) << What;
        EXPECT_EQ(gvPassedOptions, Options) << What;
        // The monitor must get the SQL flag as it is after the file was read: in "two lines" that
        // is false, although it was true before.
        if (gvPassedOptions) {
            EXPECT_EQ(gvPassedEnabled, Flags[0]) << What;
        }
        // A file that was not written counts as gone. In the "not debug" case the file must still
        // be there, unread.
        EXPECT_EQ(!fs::exists(s.Root.Dir / "Monitor.txt"), Deleted || !File) << What;
    }
}

TEST(DebugMonitors, UnreadableMonitorFileIsLoggedAndTheReceiverGoesOn) {
    StandAlone s("Debug", true);
    Catalog().LoadResourcesFromYPKFile();
    // A folder under the file's name exists but can't be read as text, and the entry inside keeps
    // a plain remove from deleting it.
    fs::create_directories(s.Root.Dir / "Monitor.txt" / "inside");
    // An exception from here would fail the test, so the error has to end in the log.
    XApp().UpdateSQLMonitorSettings();
    EXPECT_NE(s.Root.Capture->Text().find("ERROR Monitor settings not updated"), std::string::npos)
        << s.Root.Capture->Text();
}

// The development host's events reach the receiver of the debug mode's serving process.
TEST(DebugMonitors, HostEventsRunTheHandlers) {
    ASSERT_TRUE(RuntimeDirSet);
    StandAlone s("Debug", true);
    Catalog().LoadResourcesFromYPKFile();
    // The test plays the development host: both events must exist before SetupDebugEventReceiver,
    // which starts no receiver when it finds none.
    TDebugEvent Break(cDebugEvent_ServerForceDebugBreak()), Update(cDebugEvent_UpdateSQLMonitorSettings());
    Break.CreateHandle();
    Update.CreateHandle();
    ASSERT_GE(Update.Handle(), 0);
    XApp().SetupDebugEventReceiver();
    ASSERT_NE(XApp().DebugEventReceiver, nullptr);
    // Written before the signal, because the handler reads the file as soon as the event is set.
    s.Root.WriteFile("Monitor.txt", "False\nTrue\nFalse\nFalse\nTrue\n");
    Update.Signal();
    // The receiver works beside this thread, so the test polls until the file is gone, the sign
    // that the update ran. After ten seconds it gives up and the check below fails.
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fs::exists(s.Root.Dir / "Monitor.txt") && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(fs::exists(s.Root.Dir / "Monitor.txt"));
    EXPECT_TRUE(XApp().JSONMonitorEnabled);
    EXPECT_TRUE(XApp().HTTPMonitorEnabled);
    XApp().TerminateDebugEventReceiver();
    EXPECT_EQ(XApp().DebugEventReceiver, nullptr);
    // The event files are removed by name, or the next test would find host events where it
    // expects none.
    unlink((DebugChannelFolder() + "/" + Break.Name()).c_str());
    unlink((DebugChannelFolder() + "/" + Update.Name()).c_str());
}

TEST(DebugMonitors, WithoutHostEventsNoReceiverRuns) {
    StandAlone s("Debug", true);
    // Clears what an earlier run may have left; a file that isn't there makes unlink fail without
    // harm.
    unlink((DebugChannelFolder() + "/" + cDebugEvent_ServerForceDebugBreak()).c_str());
    XApp().SetupDebugEventReceiver();
    EXPECT_EQ(XApp().DebugEventReceiver, nullptr);
}

// The started server as a script in place of Apache: it ends on its own, or is stopped while
// another thread waits for it.
TEST(ApacheServer, WaitTellsAStopFromAnEndOnItsOwn) {
    TTestRoot Root;
    Root.WriteFile("ends", "#!/bin/sh\nexit 3\n");
    // With exec, sleep takes the shell's place, so the stop signal reaches it directly and no
    // child of a shell is left running.
    Root.WriteFile("serves", "#!/bin/sh\nexec sleep 30\n");
    // The scripts need the execute permission to be started as programs.
    for (const char* Script : {"ends", "serves"})
        fs::permissions(Root.Dir / Script, fs::perms::owner_all);
    TApacheServer Ends;
    Ends.Start((Root.Dir / "ends").string(), "httpd.conf", false);
    // False means that the server ended by itself, true that Stop ended it.
    EXPECT_FALSE(Ends.Wait());
    EXPECT_EQ(Ends.ExitDescription(), "exit code 3");
    EXPECT_FALSE(Ends.Running());

    TApacheServer Serves;
    Serves.Start((Root.Dir / "serves").string(), "httpd.conf", true);
    EXPECT_TRUE(Serves.Running());
    bool Stopped = false;
    std::thread Waiter([&] { Stopped = Serves.Wait(); });
    // Gives the other thread time to enter Wait, so that Stop meets a thread already waiting.
    // Stopped is read after the join, so the two threads don't race for it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    Serves.Stop();
    Waiter.join();
    EXPECT_TRUE(Stopped);
    // Signal 15 is SIGTERM, the request to end, which sleep follows without a SIGKILL.
    EXPECT_EQ(Serves.ExitDescription(), "signal 15");
    // Stopping a server that has already ended must do no harm.
    Serves.Stop();

    TApacheServer Missing;
    try {
        Missing.Start((Root.Dir / "absent").string(), "httpd.conf", false);
        // ADD_FAILURE lets the test go on, so the state after the failed start is still checked:
        // nothing runs and Wait returns false instead of blocking.
        ADD_FAILURE() << "an absent program started";
    } catch (const Exception& E) {
        EXPECT_NE(std::string(E.what()).find("absent"), std::string::npos);
    }
    EXPECT_TRUE(Missing.Wait() == false && !Missing.Running());
}

// Only what the error log gains after the start, at level error or worse, whole lines only;
// a log that starts anew is read from its beginning.
TEST(ErrorLogEcho, CopiesNewErrorLinesOnly) {
    TTestRoot Root;
    const fs::path Log = Root.Dir / "error.log";
    // The line is at level error, so its age alone must keep it out of the output.
    Root.WriteFile("error.log", "[core:error] [pid 1] before the start\n");
    std::ostringstream Out;
    TErrorLogEcho Echo(Log.string(), Out);
    Echo.Poll();
    EXPECT_EQ(Out.str(), "");
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before the next Poll.
    const auto Append = [&](const std::string& Text) { std::ofstream(Log, std::ios::app) << Text; };
    // Three cases at once: a notice is dropped, an error is copied, and a crit line without its
    // line end is held back.
    Append("[mpm_event:notice] [pid 2] AH00489: Apache configured -- resuming normal operations\n"
           "[ombrel:error] [pid 3] mod_ombrel: the application did not start: no database\n"
           "[core:crit] [pid 3] half a li");
    Echo.Poll();
    EXPECT_EQ(Out.str(), "Apache: [ombrel:error] [pid 3] mod_ombrel: the application did not start: no database\n");
    // "ne" completes the held "half a li", which now comes out as one line; the info line after it
    // is dropped.
    Append("ne\n[core:info] [pid 3] quiet\n");
    Echo.Poll();
    EXPECT_EQ(Out.str(), "Apache: [ombrel:error] [pid 3] mod_ombrel: the application did not start: no database\n"
                         "Apache: [core:crit] [pid 3] half a line\n");
    Out.str("");
    // The log now holds less than was already read, so going on from the old position would miss
    // this line.
    Root.WriteFile("error.log", "[ssl:emerg] [pid 4] new log\n");
    Echo.Poll();
    EXPECT_EQ(Out.str(), "Apache: [ssl:emerg] [pid 4] new log\n");
    // A log that is not there (yet) is no error.
    TErrorLogEcho Absent((Root.Dir / "absent.log").string(), Out);
    // The check is that Poll doesn't throw.
    Absent.Poll();
}

TEST(DesktopInterface, AnswersFromTheApplication) {
    StandAlone s("Service");
    Catalog().LoadResourcesFromYPKFile();
    TXApp& App = XApp();
    App.ServerName = "Srv";
    TDesktopInterface& d = App.DesktopInterface();
    // Asking again gives the same object, so d stays valid for the whole test.
    EXPECT_EQ(&App.DesktopInterface(), &d);
    EXPECT_EQ(CurrentDesktopInterface(), &d);
    EXPECT_EQ(d.ApplicationName(), "Ombrel");
    EXPECT_EQ(d.ModuleFileName(), s.Root.Dir.string() + "/Ombrel");
    EXPECT_EQ(d.HttpPort(), 8080);
    // The event's name is the server name "Srv" with a fixed ending, whose odd spelling is part of
    // the name.
    EXPECT_EQ(d.EventName(), "SrvZPH_WrokerProcessReady");
    EXPECT_EQ(d.RootDirectory(), s.Root.Dir.string());
    App.GetYarquenCacheFolder();
    // This is the folder that "_OmbrelCache" is appended to, not "_OmbrelCache" itself, hence the
    // slash at its end.
    EXPECT_EQ(d.CacheFolder(), s.Root.Dir.string() + "/");
    EXPECT_FALSE(d.Terminated());
    EXPECT_TRUE(d.NeedShutDown());
    EXPECT_EQ(&d.GetXApp(), &App);

    std::ostringstream Out;
    d.Output = &Out;
    d.ShowAboutMessage();
    EXPECT_EQ(Out.str(), "Name: Ombrel\r\nVersion: \r\nDescription: \r\nPath: " + s.Root.Dir.string() + "/Ombrel\r\n");
    Out.str("");
    d.ViewLogFile("error.log");
    // A log that doesn't exist gives no output and no error.
    EXPECT_EQ(Out.str(), "");
    // ViewLogFile gets a bare file name and looks for it in the cache folder.
    s.Root.WriteFile("_OmbrelCache/error.log", "line one\nline two\n");
    d.ViewLogFile("error.log");
    EXPECT_EQ(Out.str(), "line one\nline two\n");
}

TEST(DesktopInterface, ShutDownSetsTheStartingProcessesEvent) {
    struct Case {
        const char* Mode;
        bool Serving, Restart, Acts;
    };
    // The starting modes Master and Service act on the request; Debug and Worker ignore it,
    // whether serving or not.
    for (const auto& [Mode, Serving, Restart, Acts] :
         {Case{"Master", false, false, true}, Case{"Master", false, true, true}, Case{"Service", false, false, true},
          Case{"Debug", false, true, false}, Case{"Debug", true, false, false}, Case{"Worker", true, true, false}}) {
        StandAlone s(Mode, Serving);
        Catalog().LoadResourcesFromYPKFile();
        // The names are built from the process id: process 4711 would use "ap4711_shutdown" and
        // "ap4711_restart". The test creates both events itself, as the starting process would.
        std::string Prefix = "ap" + std::to_string(GetCurrentProcessId());
        TDebugEvent Shutdown(Prefix + "_shutdown"), Restarted(Prefix + "_restart");
        Shutdown.CreateHandle();
        Restarted.CreateHandle();
        int ShutDowns = 0;
        XApp().OnShutdown = [&](TXApp&) { ++ShutDowns; };
        XApp().DesktopInterface().InitiateShutDown(Restart);
        // Waiting for 0 asks for the state without blocking. A restart must set its own event and
        // leave the other one alone, and the reverse.
        EXPECT_EQ(Restarted.WaitFor(0), Acts && Restart) << Mode;
        EXPECT_EQ(Shutdown.WaitFor(0), Acts && !Restart) << Mode;
        // Only the master fires the application's shut-down event.
        EXPECT_EQ(ShutDowns, Acts && std::string(Mode) == "Master" ? 1 : 0) << Mode;
        // Without this the events would outlive the case, and the next test counts on finding
        // none.
        unlink((DebugChannelFolder() + "/" + Shutdown.Name()).c_str());
        unlink((DebugChannelFolder() + "/" + Restarted.Name()).c_str());
    }
}

TEST(DesktopInterface, ShutDownWithoutTheStartingProcessesEventsStillRuns) {
    StandAlone s("Master");
    Catalog().LoadResourcesFromYPKFile();
    bool ShutDown = false;
    // No events exist here, so there is nothing to set; the handler must run all the same.
    XApp().OnShutdown = [&](TXApp&) { ShutDown = true; };
    XApp().DesktopInterface().InitiateShutDown(false);
    EXPECT_TRUE(ShutDown);
}

} // namespace
} // namespace ombrel
