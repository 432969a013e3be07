// The run modes of the application object: where each starts, what it does once its server has
// ended, the port selection and the Apache it starts.
#include <ombrel/server/XApp.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/Processes.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>

#include "ApacheConfiguration.h"
#include "ApacheServer.h"
#include "ErrorLogEcho.h"

#include <iostream>

namespace ombrel {

namespace {

// Where the search for a replacement port begins and how many ports it covers: 9119 to 9218 for
// HTTP and 9443 to 9542 for HTTPS.
constexpr int32_t cFirstHttpPort = 9119, cFirstHttpsPort = 9443, cAlternativePorts = 100;

// Prefix must be given in lower case, as only Arg is lowered. The strict size comparison demands
// something after the prefix: "-D8080" matches "-d", a bare "-d" does not.
bool StartsWithLower(const std::string& Arg, std::string_view Prefix) {
    return Arg.size() > Prefix.size() && LowerCase(Arg).compare(0, Prefix.size(), Prefix) == 0;
}

} // namespace

// Tells Apache's serving process from the process that launches Apache; Run, the choice of binding
// class and the error texts depend on it.
bool TXApp::ServedByApache() { return GetEnvironmentVariable("OMBREL_SERVING_HOST") == "apache"; }

// Refuses unsuitable combinations of package type, mode and process before any start handler runs.
// After that a plug-in only fires OnStart, Apache's serving process goes to RunServing, and
// everything else goes to RunMaster.
void TXApp::Run() {
    IsRunning = true;
    RemoveOldLogFiles();
    Logger().Info("XApp Starting...");
    Catalog().Initialize();
    TRunMode Mode = GetProperty_ServerMode();
    bool ModeGiven = !GetEnvironmentVariable("OMBREL_SERVER_MODE").empty();
    if (ModeGiven && !ServedByApache() && Catalog().XAppType != xtStandAlone)
        FailStartup(Format("The application is packed as type %d, not as a stand-alone application (type 0); "
                           "ombrel-xapp runs only those. The XApp will now terminate",
                           {static_cast<int64_t>(Catalog().XAppType)}));
    if (Mode != TRunMode::rmPlugIn && (!ModeGiven || Mode == TRunMode::rmUnknown))
        FailStartup("A stand-alone application runs under ombrel-xapp, which sets its run mode "
                    "(OMBREL_SERVER_MODE); the XApp will now terminate");
    // The serving process accepts only the worker and debug modes, while outside it only the
    // worker mode is refused. Debug mode is therefore valid on both sides: one process launches
    // Apache and the other serves requests in it.
    bool Serving = Mode == TRunMode::rmWorker || Mode == TRunMode::rmDebug;
    if (Mode != TRunMode::rmPlugIn && (ServedByApache() ? !Serving : Mode == TRunMode::rmWorker))
        FailStartup(
            Format("Run mode %s does not run %s; the XApp will now terminate",
                   {RunModeName(Mode), ServedByApache() ? "in Apache's serving process" : "under ombrel-xapp"}));
    // Must precede the branches below, so that the cache folders exist before an OnStart handler
    // runs.
    ValidateYarquenServerCache();
    Logger().Info("Server cache validated");
    if (Mode == TRunMode::rmPlugIn)
        FireOnStart("(ServerMode=Plugin)");
    else if (ServedByApache())
        RunServing(Mode);
    else
        RunMaster(Mode);
}

// The order matters: the ports are settled before the configuration file is generated, and the
// file is written before StartApache passes its name to the server. Plug-ins are loaded and
// OnStart is fired here in master mode only; for debug mode RunServing does both.
void TXApp::RunMaster(TRunMode Mode) {
    std::string M = "(ServerMode=" + std::string(RunModeName(Mode)) + ")";
    // rmApacheCmd launches no server below, so it does not look for free ports.
    if (Mode != TRunMode::rmApacheCmd)
        CheckXAppPorts();
    if (Mode == TRunMode::rmMaster) {
        Logger().Info("Loading plugin XApps " + M + "...");
        Catalog().LoadPlugInXApps();
        FireOnStart(M);
    }
    Logger().Info("Generating Apache configuration file " + M + "...");
    GenerateApacheConfigurationFile();
    ReleaseDBAttachments();
    switch (Mode) {
    case TRunMode::rmMaster:
        Logger().Info("Launching master Apache DLL  " + M + "...");
        DebugOut("Launch Apache...");
        StartApache(Mode);
        Logger().Info("Done launching Apache.");
        break;
    case TRunMode::rmService:
        Logger().Info("Ccalling Apache DLL main proc " + M + "...");
        StartApache(Mode);
        break;
    case TRunMode::rmDebug:
        Logger().Info("Calling Apache DLL main proc " + M + "...");
        StartApache(Mode);
        break;
    // Modes without a case of their own, such as rmApacheCmd, stop after the configuration file is
    // written. FApache stays null, so WaitForServer returns 0 at once.
    default:
        Logger().Info("Calling Apache DLL main proc " + M + "...");
        break;
    }
}

void TXApp::RunServing(TRunMode Mode) {
    std::string M = "(ServerMode=" + std::string(RunModeName(Mode)) + ")";
    // Set up ahead of the plug-ins and OnStart, so the development host's events can already be
    // received while those run.
    if (Mode == TRunMode::rmDebug) {
        Logger().Info("Setting up Debug Event Receiver " + M + "...");
        SetupDebugEventReceiver();
    }
    Logger().Info("Loading plugin XApps " + M + "...");
    Catalog().LoadPlugInXApps();
    FireOnStart(M);
    if (Mode == TRunMode::rmWorker)
        Logger().Info("Signalling worker ready " + M + "...");
    // Apache serves from here on; EndRun finishes the mode when mod_ombrel shuts down.
    Logger().Info("Calling Apache DLL main proc " + M + "...");
}

// OnTerminate comes before the plug-ins are unloaded, so the OnShutdown handler still finds them
// loaded. Master, service and command modes leave at once, and a plug-in does no more than
// OnTerminate. The debug receiver, set up first in RunServing, is taken down last.
void TXApp::EndRun() {
    TRunMode Mode = GetProperty_ServerMode();
    if (Mode == TRunMode::rmMaster || Mode == TRunMode::rmService || Mode == TRunMode::rmApacheCmd)
        return;
    OnTerminate();
    if (Mode != TRunMode::rmWorker && Mode != TRunMode::rmDebug)
        return;
    std::string M = "(ServerMode=" + std::string(RunModeName(Mode)) + ")";
    Logger().Info("Unloading plugin XApps " + M + "...");
    Catalog().UnloadPlugInXApps();
    if (Mode == TRunMode::rmDebug) {
        Logger().Info("Terminating Debug Event Receiver " + M + "...");
        TerminateDebugEventReceiver();
    }
}

// The server is held in a local until Start has succeeded, so FApache never refers to an Apache
// that failed to start. A failure is reported through FailStartup with the cause in its text.
void TXApp::StartApache(TRunMode Mode) {
    TApacheSettings Settings = TApacheSettings::Load();
    auto Server = std::make_unique<TApacheServer>();
    try {
        Server->Start(Settings.Program, GetHttpdConfFileName(), Mode == TRunMode::rmDebug);
    } catch (const Exception& E) {
        FailStartup(std::string(E.what()) + "; the XApp will now terminate");
    }
    DebugOut("In thread");
    FApache = std::move(Server);
}

// Returns the exit code: 0 when no Apache was started or when Wait reports that it was stopped,
// and 1 with Message filled when Apache ended by itself.
int TXApp::WaitForServer(std::string& Message) {
    if (!FApache)
        return 0;
    // Why requests fail (Apache answers them 503 when the library did not start) shows on the
    // console, not only in Apache's error log.
    TErrorLogEcho Echo(GetErrorLogFileName(), std::cerr);
    const bool Stopped = FApache->Wait([&Echo] { Echo.Poll(); });
    // One more poll after the wait picks up what Apache wrote to its log between the last poll and
    // its end.
    Echo.Poll();
    if (Stopped)
        return 0;
    Message = "Apache ended (" + FApache->ExitDescription() + "); its error log is " + GetErrorLogFileName();
    Logger().Fatal(Message);
    return 1;
}

// Has no effect until StartApache has succeeded.
void TXApp::StopServer() {
    if (FApache)
        FApache->Stop();
}

void TXApp::CheckXAppPorts() { CheckXAppPorts(CommandLineArguments()); }

// An "-i" or "-u" anywhere leaves the ports alone. A "-d" or "-e" argument sets a port and also
// turns off the search below for both: "-d8080" makes HttpPort 8080 and keeps HttpsPort as
// configured. A value that is not a number keeps the current port but still counts as given.
void TXApp::CheckXAppPorts(std::span<const std::string> Arguments) {
    for (const std::string& Arg : Arguments)
        if (AnsiCompareText(Arg, "-i") == 0 || AnsiCompareText(Arg, "-u") == 0)
            return;
    TCatalog& Cat = Catalog();
    bool Given = false;
    for (const std::string& Arg : Arguments) {
        if (StartsWithLower(Arg, "-d")) {
            Cat.HttpPort = StrToIntDef(Arg.substr(2), Cat.HttpPort);
            Given = true;
        } else if (StartsWithLower(Arg, "-e")) {
            Cat.HttpsPort = StrToIntDef(Arg.substr(2), Cat.HttpsPort);
            Given = true;
        }
    }
    if (Given)
        return;
    // A port counts as free only when both probes pass. PortTest is a member that the constructor
    // sets to IsPortFree, so another probe can be put in its place.
    auto Free = [this](int32_t Port) { return PortTest(Port, true) && PortTest(Port, false); };
    // Each pair holds a pointer into the catalogue, so a replacement port is written straight to
    // the setting that later steps read.
    for (auto [Port, First] :
         {std::pair<int32_t*, int32_t>{&Cat.HttpPort, cFirstHttpPort}, {&Cat.HttpsPort, cFirstHttpsPort}}) {
        if (Free(*Port))
            continue;
        int32_t Chosen = -1;
        // Stops at the first free port: with 9119 busy and 9120 free, Chosen becomes 9120. It
        // stays -1 when the whole range is busy.
        for (int32_t p = First; p < First + cAlternativePorts && Chosen < 0; ++p)
            if (Free(p))
                Chosen = p;
        if (Chosen < 0) {
            // The configured port is then kept, busy as it is, and the loop moves on to the other
            // one; the start is not failed here.
            Logger().Warn(
                Format("Port %d is busy and no alternative port is available", {static_cast<int64_t>(*Port)}));
            continue;
        }
        Logger().Warn(Format("Specified port (%d) was busy. Using port %d.",
                             {static_cast<int64_t>(*Port), static_cast<int64_t>(Chosen)}));
        *Port = Chosen;
    }
}

} // namespace ombrel
