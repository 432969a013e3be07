/*
 * Installs the catalogue's application object and drives its start and stop. StartupProc binds the
 * two handlers by name and runs the object; the start handler checks the configuration, takes the
 * embedded database's marker and then lets StartServing bring up the service. ShutdownProc leads
 * through the terminate event to the stop handler, which stops the update manager before giving
 * the marker back.
 */
#include "OmbrelXApp.h"

#include "ConfigurationCheck.h"
#include "DatabaseStartCheck.h"
#include "SecuritySettings.h"
#include "SoapServerMain.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogAppenders.h>
#include <ombrel/runtime/StatementWatch.h>
#include "SupplierCallMarkers.h"
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/dbc/ZSqlLog.h>
#include <ombrel/data/_Config.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>
#include "_UpdateThread.h"
#include <ombrel/api/_Utils.h>
#include <ombrel/identity/_yrq_ISCache.h>
#include <ombrel/identity/_yrq_ISRemoteClient.h>

#include <memory>
#include <string>

namespace ombrel {

namespace {

constexpr std::int32_t cSlowQueryMilliseconds = 500;
constexpr std::int32_t cSessionMilliseconds = 20000;

// The folder for logs and cache: DataFolder, but an empty "DataPath" (DataFolder's "/") means the
// folder holding LocalOrrin.ini, and a relative one is taken from there, never from the
// file-system root or the process's working folder.
std::string LogAndCacheFolder() {
    const std::string Folder = DataFolder();
    const std::string ConfigFolder = IncludeTrailingPathDelimiter(ExtractFileDir(ConfigFileName()));
    if (Folder == "/")
        return ConfigFolder;
    // With LocalOrrin.ini in "/srv/app/", "data/" becomes "/srv/app/data/". Folder must not be
    // empty, as front() reads its first character.
    return Folder.front() == '/' ? Folder : ConfigFolder + Folder;
}

} // namespace

void OmbrelXApp::Run() {
    SetCustomLogAndCacheDirectory(LogAndCacheFolder());
    TXApp::Run();
}

void OmbrelXApp::XAppStart(TXApp&) {
    Logger().SetLogLevel(llInfo);
    // Comes before the limits below are read, since they are settings of the same file.
    CheckConfiguration();
    gvSlowQueryDuration = cSlowQueryMilliseconds;
    SetRequestStatementLimit(QueryTimeLimit());
    SetEmbeddedEngineRequests(EngineRequests());
    // Precedes StartServing, whose connection test may attach the database. It stands outside the
    // try because on failure this process holds no marker to give back, and one left behind must
    // stay.
    CheckDatabaseAfterUncleanStop();
    try {
        StartServing();
    } catch (...) {
        // A start that fails lets go of the database it took: no unclean stop to notice later.
        MarkDatabaseStoppedCleanly();
        throw;
    }
}

void OmbrelXApp::StartServing() {
    SetIdentityServiceURL(IdentityServiceURL());
    TIdentityServiceLimits Limits;
    Limits.ConnectTimeout = ServicesMilliseconds("IdentityConnectTimeout", Limits.ConnectTimeout);
    Limits.ReadTimeout = ServicesMilliseconds("IdentityReadTimeout", Limits.ReadTimeout);
    Limits.ProbeInterval = ServicesMilliseconds("IdentityProbeInterval", Limits.ProbeInterval);
    SetIdentityServiceLimits(Limits);
    ApplySecuritySettings(LogAndCacheFolder());
    cSessionCacheEnabled = true;
    cMaxSessionTime = cSessionMilliseconds;
    InitializeSoapServer();
    // Has to follow InitializeSoapServer, whose connection test is the first try at the data
    // source.
    RequireDataSource();
    InstallSupplierCallMarkers(LogAndCacheFolder() + "supplier-calls");
    // Last, because the catch in XAppStart gives back only the marker and would leave a running
    // update manager behind.
    InitializeUpdateManager();
}

void OmbrelXApp::XAppShutdown(TXApp&) {
    // The threads stop before the pooled attachments are released, so none works on a database
    // being let go.
    FinalizeUpdateManager();
    MarkDatabaseStoppedCleanly();
}

TXAppMethod OmbrelXApp::MethodAddress(std::string_view Name) {
    // The names must match those StartupProc gives to SetEventHandler.
    if (StringsEqual(Name, "XAppStart"))
        return TNotifyEvent([this](TXApp& Sender) { XAppStart(Sender); });
    if (StringsEqual(Name, "XAppShutdown"))
        return TNotifyEvent([this](TXApp& Sender) { XAppShutdown(Sender); });
    return TXApp::MethodAddress(Name);
}

OmbrelXApp& InstantiateProjectXApp() {
    auto App = std::make_unique<OmbrelXApp>();
    // Taken before the move empties App; the object itself stays where it is.
    OmbrelXApp& Installed = *App;
    KeepXApp(std::move(App));
    return Installed;
}

void StartupProc() {
    if (XApp().StartupFailed())
        return;
    try {
        WriteToXAppLog("Loading Ombrel [version 2018.1.0.2]...");
        if (!XApp().IsRunning) {
            OmbrelXApp& App = InstantiateProjectXApp();
            // Both handlers are bound before Run, so the start event finds its handler.
            App.SetEventHandler("OnStart", "XAppStart");
            App.SetEventHandler("OnShutdown", "XAppShutdown");
            App.Run();
        }
        WriteToXAppLog("Startup Completed");
    } catch (const EXAppStartupFailure&) {
        // Logged and recorded where it was raised.
    } catch (const std::exception& E) {
        // An EXAppStartupFailure goes to the handler above, so a failure is not recorded twice.
        XApp().RecordStartupFailure(ExceptionClassName(E) + " - " + ExceptionMessage(E));
    }
}

void ShutdownProc() {
    try {
        XApp().OnTerminate();
    } catch (const std::exception& E) {
        Logger().Error("Shutdown failed: " + ExceptionClassName(E) + " - " + ExceptionMessage(E));
    }
}

} // namespace ombrel
