/*
 * Keeps the process's current application object and runs HTTP requests through it. The TXApp
 * constructed last is the current one; XApp() hands it out and makes a plain one when there is
 * none, and objects passed to KeepXApp live until FreeXApp. A request enters at ProcessHttpRequest
 * and goes through the start-up check, the connection test, forwarding or a plug-in, and then a
 * handler chosen by request kind. gvXAppLock guards the current pointer and the list of owned
 * objects, not the fields of the objects themselves.
 */
#include <ombrel/server/XApp.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/Processes.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/SystemExt.h>

#include "ApacheServer.h"
#include "DesktopInterface.h"
#include "PortTest.h"
#include "XAppPlugins.h"

#include <grp.h>
#include <memory>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace ombrel {

namespace {

std::mutex gvXAppLock;
// Does not own its object: ownership lies in XAppObjects(), or with the creator until KeepXApp is
// called.
TXApp* gvXApp = nullptr;
// Objects replaced by a later one stay alive until the application object is freed.
std::vector<std::unique_ptr<TXApp>>& XAppObjects() {
    // A function-local static exists from its first use, so the list can be reached even while
    // other static objects are still being initialised.
    static std::vector<std::unique_ptr<TXApp>> Objects;
    return Objects;
}

// Also when this part is loaded, for the floors read before any start.
[[maybe_unused]] const bool gvServesLowerFloors = (ServeLowerFloors(), true);

// The name for Apache's user directive, taken from the effective user id. An id without a passwd
// entry gives an empty string, and root is replaced by "nobody".
std::string EligibleApacheUser() {
    const passwd* pw = getpwuid(geteuid());
    std::string Name = pw ? pw->pw_name : "";
    if (Name == "root") {
        Logger().Warn("Running under root! Apache \"user\" directive will point \"nobody\".");
        return "nobody";
    }
    return Name;
}

// Checked apart from the user, since a process can have root's group without running as root, or
// the reverse.
std::string EligibleApacheGroup() {
    const group* gr = getgrgid(getegid());
    std::string Name = gr ? gr->gr_name : "";
    if (Name == "root") {
        Logger().Warn("Running under root group! Apache \"group\" directive will point \"nogroup\".");
        return "nogroup";
    }
    return Name;
}

} // namespace

// Both callbacks ask XApp() at the moment they are invoked instead of capturing an object, so an
// application object constructed later takes over without a new registration.
void ServeLowerFloors() {
    SetServerSettingsSource([]() -> TServerSettings& { return XApp(); });
    SetRequestExceptionHandler([](const std::exception& E, THttpRequest& Request, THttpResponse& Response,
                                  THttpServer* Handler) { XApp().HandleException(E, Request, Response, Handler); });
}

// A new object inherits the names, mode, monitor switches and running flags of the current one, so
// replacing the object that XApp() made on demand loses none of these. Event handlers, the Apache
// server and the debug receiver are not carried over.
TXApp::TXApp() {
    ServeLowerFloors();
    std::lock_guard Lock(gvXAppLock);
    if (TXApp* Old = gvXApp) {
        ServerName = Old->ServerName;
        fServerMode = Old->fServerMode;
        // Atomics cannot be copied from one another, so the value is loaded from the old object
        // and stored in the new one.
        SQLMonitorEnabled = Old->SQLMonitorEnabled.load();
        HTTPMonitorEnabled = Old->HTTPMonitorEnabled.load();
        MonitorHTTPHeadersOnly = Old->MonitorHTTPHeadersOnly.load();
        SOAPMonitorEnabled = Old->SOAPMonitorEnabled.load();
        JSONMonitorEnabled = Old->JSONMonitorEnabled.load();
        IsRunning = Old->IsRunning.load();
        Terminated = Old->Terminated.load();
        Stopping = Old->Stopping.load();
        AllFormsCanBeTopLevel = Old->AllFormsCanBeTopLevel;
        UseTrayIcon = Old->UseTrayIcon;
    }
    PortTest = IsPortFree;
    ApacheUser = EligibleApacheUser();
    ApacheGroup = EligibleApacheGroup();
    // Set as the last step and still under the lock, so a thread waiting in XApp() gets this
    // object only after the fields above are filled.
    gvXApp = this;
}

// The debug receiver goes first because its handlers capture this object. The current pointer is
// cleared only if it still points here, so destroying a replaced object leaves its successor in
// place.
TXApp::~TXApp() {
    TerminateDebugEventReceiver();
    if (FApache)
        FApache->Stop();
    std::lock_guard Lock(gvXAppLock);
    if (gvXApp == this)
        gvXApp = nullptr;
}

// The first lock must be released before the object is made, because the constructor takes the
// same non-recursive mutex. If two threads both find no object, both create one, both objects are
// kept in the list, and each caller gets the one that is current when it takes the lock again.
TXApp& XApp() {
    {
        std::lock_guard Lock(gvXAppLock);
        if (gvXApp)
            return *gvXApp;
    }
    auto* App = new TXApp;
    std::lock_guard Lock(gvXAppLock);
    XAppObjects().emplace_back(App);
    return *gvXApp;
}

// The list is swapped out under the lock but destroyed after the lock is released: ~TXApp takes
// gvXAppLock too, so clearing the list in place would deadlock.
void FreeXApp() {
    std::vector<std::unique_ptr<TXApp>> Objects;
    {
        std::lock_guard Lock(gvXAppLock);
        Objects.swap(XAppObjects());
    }
    Objects.clear();
}

// Takes over ownership only. The constructor has already made the object current, so the result of
// XApp() does not change here.
void KeepXApp(std::unique_ptr<TXApp> App) {
    std::lock_guard Lock(gvXAppLock);
    XAppObjects().push_back(std::move(App));
}

std::string TXApp::GetProperty_ServerName() const {
    return ServerName.empty() ? GetProperty_ApplicationName() : ServerName;
}

std::string TXApp::GetProperty_ApplicationName() { return TCatalog::GetProperty_ApplicationName(); }

std::string TXApp::ResolveURL(std::string_view Url) const { return Catalog().ResolveURL(Url); }

TYarquenLanguages* TXApp::GetLanguages() { return Catalog().Languages.get(); }

// Made on the first call and reused afterwards, so a process that never asks for the interface
// never builds one.
TDesktopInterface& TXApp::DesktopInterface() {
    if (!fDesktopInterface)
        fDesktopInterface = std::make_unique<TDesktopInterface>(*this);
    return *fDesktopInterface;
}

void TXApp::LaunchBrowser() { DesktopInterface().LaunchBrowser(); }

// A root directory of /srv/app and the application name Shop give /srv/app/_ShopBuild.
std::string TXApp::GetYarquenBuildFolder() const {
    return IncludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory()) + "_" + GetProperty_ApplicationName() +
           "Build";
}

// A relative path, without the root directory in front: Shop gives _ShopCache/Index.
std::string TXApp::GetDirectoryIndex() { return "_" + GetProperty_ApplicationName() + "Cache" + PathDelim + "Index"; }

// Folders are created only when missing, and a creation that fails is reported through FailStartup
// with the path in the message.
void TXApp::ValidateYarquenServerCache() {
    std::string Folder = GetYarquenCacheFolder();
    if (!FolderExists(Folder) && !ForceDirectories(Folder))
        FailStartup(Format("Cannot create the cache folder (%s)!", {Folder}));
    std::string ServerFolder = YarquenServerCacheFolder();
    if (!FolderExists(ServerFolder) && !ForceDirectories(ServerFolder))
        FailStartup(Format("Cannot create the server cache folder (%s)!", {ServerFolder}));
}

// OnShutdown is fired in the four modes named here; in any other mode only the two log lines are
// written.
void TXApp::OnTerminate() {
    Logger().Info("Unloading XApp...");
    TRunMode Mode = GetProperty_ServerMode();
    if (Mode == TRunMode::rmMaster || Mode == TRunMode::rmWorker || Mode == TRunMode::rmDebug ||
        Mode == TRunMode::rmPlugIn)
        FireOnShutdown("(ServerMode=" + std::string(RunModeName(Mode)) + ")");
    Logger().Info("XApp Shutdown Completed.");
}

// A failing handler is logged with its exception class, and with the context too for an
// EYRQException. The bare throw then passes the original exception on, so the start does not
// continue as if the handler had succeeded.
void TXApp::FireOnStart(std::string_view Mode) {
    if (!OnStart)
        return;
    Logger().Info("Calling OnStart event handler " + std::string(Mode));
    try {
        OnStart(*this);
    } catch (const std::exception& E) {
        std::string Text =
            "Error occurred in OnStart event " + std::string(Mode) + ":\r\n[" + ExceptionClassName(E) + "] " + E.what();
        if (auto* y = dynamic_cast<const EYRQException*>(&E))
            Text += "\r\n" + y->Context();
        Logger().Fatal(Text);
        throw;
    }
    Logger().Info("OnStart event completed  " + std::string(Mode));
}

// A failure is logged as an error and rethrown, so whatever the caller has planned after this call
// is skipped.
void TXApp::FireOnShutdown(std::string_view Mode) {
    if (!OnShutdown)
        return;
    Logger().Info("Calling OnShutDown event hander " + std::string(Mode));
    try {
        OnShutdown(*this);
    } catch (const std::exception& E) {
        Logger().Error("Error occurred in OnShutDown event " + std::string(Mode) + ":\r\n[" + ExceptionClassName(E) +
                       "] " + E.what());
        throw;
    }
    Logger().Info("OnShutDown event completed " + std::string(Mode));
}

// Returns true when the request has been dealt with here, which makes ProcessHttpRequest skip its
// choice of handler. The forwarding table is tried first and its first matching line wins; only
// then is a plug-in looked up.
bool TXApp::PerformWebForwarding(THttpRequest& Request, THttpResponse& Response, TRequestResult* Outcome) {
    std::string Host = Request.GetFieldByName("HTTP_HOST");
    // Cuts off the port, so "shop:8080" is compared as "shop". Without a colon, find returns npos
    // and the whole name stays.
    Host = Host.substr(0, Host.find(':'));
    for (const auto& Line : Catalog().WebForwardingTable) {
        // The line is split at its first '=', so the target URL may contain more of them. A line
        // without '=' is passed over.
        auto Eq = Line.find('=');
        if (Eq != std::string::npos && StringsEqual(Line.substr(0, Eq), Host)) {
            Response.AddHeader("location", Line.substr(Eq + 1));
            Response.StatusCode = 302;
            return true;
        }
    }
    TXAppPlugIn* PlugIn = Catalog().GetPluginXApp(Request);
    if (!PlugIn)
        return false;
    TRequestResult PlugInOutcome = rrOK;
    // After the plug-in has taken the request, DoNotRespond marks that this response is not to be
    // sent as well, and the plug-in's result becomes the outcome. A plug-in that could not be run
    // turns into a 404.
    if (Request.ServerImplementation.HandlePlugin(*PlugIn, PlugInOutcome)) {
        Response.DoNotRespond = true;
        if (Outcome)
            *Outcome = PlugInOutcome;
    } else {
        Response.StatusCode = 404;
    }
    return true;
}

void TXApp::HandleException(const std::exception& E, THttpRequest& Request, THttpResponse& Response,
                            THttpServer* Handler) {
    AnswerRequestException(E, Request, Response, Handler);
}

TRequestResult TXApp::ProcessHttpRequest(THttpServerImplementation& Binding) {
    TRequestResult Outcome = rrOK;
    if (StartupFailed()) {
        // The application did not start: every request is told the service is unavailable.
        THttpResponse Response(Binding);
        Response.StatusCode = 503;
        Response.ContentType = "text/plain";
        Response.Content = "Service Unavailable";
        Response.Compose();
        return Outcome;
    }
    THttpRequest Request(Binding);
    THttpResponse Response(Binding);
    // Answered before forwarding and handler choice, so a connection test reaches neither a
    // plug-in nor a handler.
    if (Request.RequestKind() == rkTestConnection) {
        Response.HeadersOnly = true;
        Response.Compose();
        return Outcome;
    }
    try {
        if (!PerformWebForwarding(Request, Response, &Outcome)) {
            // Class is a factory, and a null one means there is no handler for this kind of
            // request. The throw stays inside the try block, so it is answered through
            // HandleException like a failure in the handler itself.
            THttpServerClass Class = HttpServerClass(Request.RequestKind());
            if (!Class)
                throw TUnknownRequestException(Request.GetProperty_Url());
            Class(Request, Response)->ProcessRequest();
        }
    } catch (const std::exception& E) {
        HandleException(E, Request, Response);
    }
    // Reached after success and after a handled exception alike, since HandleException works on
    // the same Response object.
    Response.ComposeResponse(Request);
    return Outcome;
}

} // namespace ombrel
