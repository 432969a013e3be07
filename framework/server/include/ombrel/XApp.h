// The application object: how the application runs (its run mode), where its folders are, the
// events it fires at start and shut-down, the start-up state the host asks about, and the
// dispatch of every request. One per process, reached through XApp().
#pragma once

#include <ombrel/Exception.h>
#include <ombrel/FacadeTypes.h>
#include <ombrel/ServerImplementation.h>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

namespace ombrel {

class THttpRequest;
class THttpResponse;
class THttpServer;
class TXApp;
class TUploadData;
class TYarquenLanguages;
struct THttpServerImplementationClass;

using TNotifyEvent = std::function<void(TXApp& Sender)>;
// Called by the upload handlers before an upload is stored; clearing DoProceed stores nothing.
using TOnBeforeUploadFinalize = std::function<void(TUploadData& Data, THttpResponse& Response, bool& DoProceed)>;
// The page-output events: called, when assigned, with the response and an in-out print flag.
using TPrintHTMLEvent = std::function<void(THttpResponse& Response, bool& Print)>;
// A published operation of an application class, of the kind of the event it serves.
using TXAppMethod = std::variant<std::monostate, TNotifyEvent, TPrintHTMLEvent, TOnBeforeUploadFinalize>;

// Start-up cannot go on; the Fatal message has been logged.
class EXAppStartupFailure : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EXAppStartupFailure"; }
};

class TXApp {
public:
    // Becomes the process's application object; a replaced object hands its settings over.
    TXApp();
    virtual ~TXApp();
    TXApp(const TXApp&) = delete;
    TXApp& operator=(const TXApp&) = delete;

    virtual const char* ClassName() const { return "TXApp"; }

    std::string GetProperty_ServerName() const;
    // Decided on first read: rmPlugIn unless the catalogue's application type is stand-alone,
    // else the run mode of the command line.
    TRunMode GetProperty_ServerMode();
    static std::string GetProperty_ApplicationName();
    std::string ResolveURL(std::string_view Url) const;
    // The catalogue's language table; null until the catalogue has loaded its languages.
    static TYarquenLanguages* GetLanguages();

    // Builds the catalogue, validates the cache folders and starts by run mode.
    virtual void Run();
    // Fires the shut-down event of the run mode.
    virtual void OnTerminate();

    // Folders below the root directory (names with the application name).
    std::string GetYarquenCacheFolder();
    std::string GetConfigDir() { return GetYarquenCacheFolder(); }
    std::string GetLogDir() { return GetYarquenCacheFolder(); }
    std::string GetYarquenResourceFolder() const;
    std::string GetYarquenBuildFolder() const;
    std::string YarquenServerCacheFolder();
    static std::string GetDirectoryIndex();
    // Creates the cache folder and the server cache folder; start-up fails when it cannot.
    void ValidateYarquenServerCache();

    // Start-up state reported to the host: after FailStartup the host's start answers false and
    // every request is answered 503.
    bool StartupFailed() const { return FStartupFailed; }
    std::string StartupFailure() const;
    // Logs Message at level Fatal and records the failure (the first one is kept).
    void RecordStartupFailure(std::string_view Message);
    // RecordStartupFailure, then raises EXAppStartupFailure.
    [[noreturn]] void FailStartup(std::string_view Message);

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

    // Debug monitors (copied to the development host in the debug run mode).
    std::atomic<bool> SQLMonitorEnabled{false}, HTTPMonitorEnabled{false}, MonitorHTTPHeadersOnly{false},
        SOAPMonitorEnabled{false}, JSONMonitorEnabled{false};
    std::atomic<bool> IsRunning{false}, Terminated{false};
    bool AllFormsCanBeTopLevel = true, UseTrayIcon = true, SuppressNoScript = false;
    std::string CacheFolder; // parent of the cache folder; empty: the root directory
    std::string ServerName;
    std::string HTMLDocType;
    std::string ApacheUser, ApacheGroup;
    TNotifyEvent OnStart, OnShutdown;
    TOnBeforeUploadFinalize OnBeforeUploadFinalize;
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
    // The worker mode: hosted applications loaded around the start and shut-down events.
    void RunWorker();
    TRunMode fServerMode = TRunMode::rmUnknown;
    std::once_flag FServerModeOnce;
    std::atomic<bool> FStartupFailed{false};
    mutable std::mutex FFailureLock;
    std::string FStartupFailure;
};

// The application object, creating a plain TXApp when there is none.
TXApp& XApp();
// Frees the application object (library shut-down and tests).
void FreeXApp();
// Keeps App, a project's application object (the process's since its construction), with the
// objects FreeXApp frees.
void KeepXApp(std::unique_ptr<TXApp> App);

// The run-mode texts of the start and shut-down log lines ("Plugin", "Master", ...).
std::string_view RunModeName(TRunMode Mode);

} // namespace ombrel
