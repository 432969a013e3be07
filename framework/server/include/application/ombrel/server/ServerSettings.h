// What the floors below hosting read of the application: its run mode, its folders, the debug
// monitor switches, the start-up failure and the upload event. They read it through
// ServerSettings() and never reach the application object itself.
// The application object (TXApp, hosting) is the process's settings: hosting installs it as the
// source at the library's start (ServeLowerFloors), and a project's application object hands them
// over to the one that replaces it. Without hosting a process-wide plain object answers.
// Threads: ServerSettings() may be called from any thread; the run mode is decided once, the
// monitor switches, the stopping flag and the failure flag are atomic and the failure text is
// under its own lock; the cache folder, the upload event, the upload rules and the trusted
// proxies are set on the loading thread at start-up and only read after.
#pragma once

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeTypes.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class THttpRequest;
class THttpResponse;
class TUploadData;

// Called by the upload handlers before an upload is stored; clearing DoProceed stores nothing.
using TOnBeforeUploadFinalize = std::function<void(TUploadData& Data, THttpResponse& Response, bool& DoProceed)>;
// Whether the caller of an upload may store it (Data: the form as read), or the caller of a read
// of the upload folder read it (Data empty); called on the request's thread, before the upload
// event.
using TMayUpload = std::function<bool(THttpRequest& Request, const TUploadData& Data)>;

// Start-up cannot go on; the Fatal message has been logged.
class EXAppStartupFailure : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EXAppStartupFailure"; }
};

// A call that waited for something the stopping process will no longer give it; the message is
// what the caller is answered.
class EServerStopping : public Exception {
public:
    EServerStopping() : Exception("The service is stopping; send the call again.") {}
    const char* ClassName() const noexcept override { return "EServerStopping"; }
};

class TServerSettings {
public:
    TServerSettings() = default;
    virtual ~TServerSettings() = default;
    TServerSettings(const TServerSettings&) = delete;
    TServerSettings& operator=(const TServerSettings&) = delete;

    // Decided on first read: rmPlugIn unless the catalogue's application type is stand-alone,
    // else the run mode of the command line.
    TRunMode GetProperty_ServerMode();

    // Folders below the root directory (names with the application name).
    std::string GetYarquenCacheFolder();
    std::string GetYarquenResourceFolder() const;
    std::string YarquenServerCacheFolder();

    // Start-up state reported to the host: after FailStartup the host's start answers false and
    // every request is answered 503.
    bool StartupFailed() const { return FStartupFailed; }
    std::string StartupFailure() const;
    // Logs Message at level Fatal and records the failure (the first one is kept).
    void RecordStartupFailure(std::string_view Message);
    // RecordStartupFailure, then raises EXAppStartupFailure.
    [[noreturn]] void FailStartup(std::string_view Message);

    // Set once the host has begun to stop (StopServingProc): it accepts no new connection and
    // serves those it accepted, so calls waiting for the application answer at once.
    std::atomic<bool> Stopping{false};
    // Debug monitors (copied to the development host in the debug run mode).
    std::atomic<bool> SQLMonitorEnabled{false}, HTTPMonitorEnabled{false}, MonitorHTTPHeadersOnly{false},
        SOAPMonitorEnabled{false}, JSONMonitorEnabled{false};
    std::string CacheFolder; // parent of the cache folder; empty: the root directory
    TOnBeforeUploadFinalize OnBeforeUploadFinalize;
    // Who may upload and read the upload folder's files (empty: anyone; a read passes no form),
    // the disk the files in the upload folder may take together (bytes, whole blocks per file)
    // and how many files it may hold (0: no limit).
    TMayUpload MayUpload;
    std::uint64_t UploadFolderQuota = 0;
    std::uint64_t UploadFolderMaxFiles = 0;
    // The proxies and balancers in front whose X-Forwarded-For names the client (THttpRequest's
    // ClientAddress), each in the form of CanonicalIPAddress (ClientAddress.h); empty: none, the
    // client is always the connection's peer.
    std::vector<std::string> TrustedProxies;

protected:
    TRunMode fServerMode = TRunMode::rmUnknown;

private:
    std::once_flag FServerModeOnce;
    std::atomic<bool> FStartupFailed{false};
    mutable std::mutex FFailureLock;
    std::string FStartupFailure;
};

// The process's settings: those of the installed source, else a plain process-wide object.
TServerSettings& ServerSettings();
// Installed by hosting at start: the application object, made on first use.
using TServerSettingsSource = TServerSettings& (*)();
void SetServerSettingsSource(TServerSettingsSource Source);

// The run-mode texts of the start and shut-down log lines ("Plugin", "Master", ...).
std::string_view RunModeName(TRunMode Mode);
// The run mode named by OMBREL_SERVER_MODE (Master, Worker, Service, ApacheCmd or Debug, any
// letter case); rmMaster when it is unset (as without a switch), rmUnknown when it names none.
// A stand-alone application does not run without it (only ombrel-xapp and mod_ombrel set it).
TRunMode RunModeFromEnvironment();

} // namespace ombrel
