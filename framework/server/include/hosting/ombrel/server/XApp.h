// The application object: how the application runs (its run mode), where its folders are, the
// events it fires at start and shut-down, the start-up state the host asks about, and the
// dispatch of every request. One per process, reached through XApp().
// Threads: XApp() may be called from any thread; Run, the events, the settings and
// SetEventHandler belong to the loading thread at start-up, ProcessHttpRequest runs on every
// request thread at once, and the run mode (decided once), the start-up failure (under its own
// lock) and the monitor and running flags (atomic) may be read from any thread.
// Ownership: the process keeps every application object made until FreeXApp; an application
// object owns the Apache it starts, its desktop interface and its debug-event receiver.
//
// A stand-alone application runs in two processes. ombrel-xapp loads the library with
// OMBREL_SERVER_MODE set to Master, Service or Debug: the run picks the ports, writes the Apache
// configuration and starts Apache as a child, which the application object owns. Apache's
// serving process loads it through mod_ombrel with OMBREL_SERVING_HOST=apache and the mode
// Worker or Debug: it serves requests and finishes its run mode when mod_ombrel shuts it down.
#pragma once

#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/server/ServerSettings.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ombrel {

class THttpRequest;
class THttpResponse;
class THttpServer;
class TApacheServer;
class TDesktopInterface;
class TXApp;
class TYarquenLanguages;
struct THttpServerImplementationClass;

using TNotifyEvent = std::function<void(TXApp& Sender)>;
// The page-output events: called, when assigned, with the response and an in-out print flag.
using TPrintHTMLEvent = std::function<void(THttpResponse& Response, bool& Print)>;
// A published operation of an application class, of the kind of the event it serves.
using TXAppMethod = std::variant<std::monostate, TNotifyEvent, TPrintHTMLEvent, TOnBeforeUploadFinalize>;

// The settings the lower floors read (ServerSettings.h) are this object's.
class TXApp : public TServerSettings {
public:
    // Becomes the process's application object; a replaced object hands its settings over.
    TXApp();
    ~TXApp() override;
    TXApp(const TXApp&) = delete;
    TXApp& operator=(const TXApp&) = delete;

    virtual const char* ClassName() const { return "TXApp"; }

    std::string GetProperty_ServerName() const;
    static std::string GetProperty_ApplicationName();
    std::string ResolveURL(std::string_view Url) const;
    // The catalogue's language table; null until the catalogue has loaded its languages.
    static TYarquenLanguages* GetLanguages();

    // Builds the catalogue, validates the cache folders and starts by run mode. Master, service
    // and debug under ombrel-xapp return once Apache is started; WaitForServer waits for it.
    virtual void Run();
    // Fires the shut-down event of the run mode.
    virtual void OnTerminate();
    // What the run mode does once its server has ended (TerminateExtension): the worker and the
    // debug mode fire their shut-down event and unload the hosted applications (debug also ends
    // the debug-event receiver); a plug-in fires its shut-down event.
    void EndRun();
    // Whether Apache's serving process (mod_ombrel) loaded the library.
    static bool ServedByApache();

    // Port selection before the configuration is written: the -d/-e switches of Arguments, else
    // the catalogue's ports when PortTest finds them free, else the first free port of the
    // alternative range. Nothing is tested when -i or -u is among the arguments.
    void CheckXAppPorts();
    void CheckXAppPorts(std::span<const std::string> Arguments);
    // Whether a port is free on 127.0.0.1 (LocalHost) or on all addresses; IsPortFree unless a
    // test replaces it. Set before the run.
    std::function<bool(int32_t Port, bool LocalHost)> PortTest;

    // The Apache configuration: "httpd.conf" (or a copy of the manual one in the root), the
    // MIME types and the certificate files, in the configuration folder.
    virtual void GenerateApacheConfigurationFile();
    // The <Directory> block of this application for a hosting application, as lines of name,
    // "!@~#$" and value, each ending in CR LF.
    std::string GetHttpConfPluginBlock();

    // Waits until the Apache started by the run ends (1; Message says why and names its error
    // log) or StopServer stopped it (0). Without a started Apache: 0 at once.
    int WaitForServer(std::string& Message);
    // Stops the started Apache (SIGTERM, and its process group killed when it does not end).
    void StopServer();

    // The debug-event receiver of the debug mode's serving process (null otherwise).
    std::unique_ptr<TDebugEventReceiver> DebugEventReceiver;
    void SetupDebugEventReceiver();
    void TerminateDebugEventReceiver();
    // Handlers of the development host's events: "_PauseDebugger" to the host; the monitor
    // flags and the SQL monitor's options from "Monitor.txt" in the root (debug mode only; the
    // file is deleted; its errors are logged).
    void ForceDebugBreak();
    void UpdateSQLMonitorSettings();

    // The desktop interface, created on first use.
    TDesktopInterface& DesktopInterface();
    void LaunchBrowser();

    // Folders below the root directory (names with the application name).
    std::string GetConfigDir() { return GetYarquenCacheFolder(); }
    std::string GetLogDir() { return GetYarquenCacheFolder(); }
    std::string GetYarquenBuildFolder() const;
    static std::string GetDirectoryIndex();
    // Creates the cache folder and the server cache folder; start-up fails when it cannot.
    void ValidateYarquenServerCache();

    // Request dispatch: builds request and response over the binding, forwards or runs the
    // handler of the request kind, answers exceptions with the error page.
    virtual TRequestResult ProcessHttpRequest(THttpServerImplementation& Binding);
    virtual void HandleException(const std::exception& E, THttpRequest& Request, THttpResponse& Response,
                                 THttpServer* Handler = nullptr);
    // Redirects by the web-forwarding table, or hands the request to the hosted application
    // of its host or URL folder (setting Outcome when given).
    bool PerformWebForwarding(THttpRequest& Request, THttpResponse& Response, TRequestResult* Outcome = nullptr);
    // The host binding of this application's requests, by the catalogue's application type.
    virtual const THttpServerImplementationClass& ServerImplementationClass();

    std::atomic<bool> IsRunning{false}, Terminated{false};
    bool AllFormsCanBeTopLevel = true, UseTrayIcon = true, SuppressNoScript = false;
    std::string ServerName;
    std::string HTMLDocType;
    std::string ApacheUser, ApacheGroup;
    TNotifyEvent OnStart, OnShutdown;
    TPrintHTMLEvent OnPrintHTML, OnPrintHTMLHeader, OnPrintHTMLBodyStart, OnPrintLoadingMessage, OnPrintHTMLBodyEnd;

    // Binds the event EventName (any letter case: OnStart, OnShutdown, the five OnPrint... events,
    // OnBeforeUploadFinalize) to the published operation HandlerName; another event name is
    // ignored. An unknown operation, or one of another kind, leaves the event unassigned.
    // Start-up only.
    void SetEventHandler(std::string_view EventName, std::string_view HandlerName);

protected:
    // The class's published operations by name; the plain application publishes none.
    virtual TXAppMethod MethodAddress(std::string_view Name);
    void FireOnStart(std::string_view Mode);
    void FireOnShutdown(std::string_view Mode);

private:
    void RunMaster(TRunMode Mode);
    void RunServing(TRunMode Mode);
    void StartApache(TRunMode Mode);
    std::unique_ptr<TDesktopInterface> fDesktopInterface;
    std::unique_ptr<TApacheServer> FApache;
};

// The application object, creating a plain TXApp when there is none.
TXApp& XApp();
// Makes the application object the settings the lower floors read (ServerSettings()) and the
// answer to their handlers' exceptions (SetRequestExceptionHandler). The library's start, every
// application object and the loading of this part call it, as a library's start may run before
// the part is initialised.
void ServeLowerFloors();
// Frees the application object (library shut-down and tests).
void FreeXApp();
// Keeps App, a project's application object (the process's since its construction), with the
// objects FreeXApp frees.
void KeepXApp(std::unique_ptr<TXApp> App);

} // namespace ombrel
