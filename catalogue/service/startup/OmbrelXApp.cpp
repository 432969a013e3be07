#include "OmbrelXApp.h"

#include "SoapServerMain.h"

#include <ombrel/FacadeText.h>
#include <ombrel/Log.h>
#include <ombrel/LogAppenders.h>
#include <ombrel/SystemExceptions.h>
#include <ombrel/ZSqlLog.h>
#include <ombrel/_Config.h>
#include <ombrel/_Utils.h>
#include <ombrel/_yrq_ISCache.h>
#include <ombrel/_yrq_ISRemoteClient.h>

#include <memory>

namespace ombrel {

namespace {

constexpr std::int32_t cSlowQueryMilliseconds = 500;
constexpr std::int32_t cSessionMilliseconds = 20000;

} // namespace

void OmbrelXApp::Run() {
    SetCustomLogAndCacheDirectory(DataFolder());
    TXApp::Run();
}

void OmbrelXApp::XAppStart(TXApp&) {
    Logger().SetLogLevel(llInfo);
    gvSlowQueryDuration = cSlowQueryMilliseconds;
    SetIdentityServiceURL(IdentityServiceURL());
    cSessionCacheEnabled = true;
    cMaxSessionTime = cSessionMilliseconds;
    InitializeSoapServer();
}

// No background work of the catalogue runs yet, so there is nothing to stop.
void OmbrelXApp::XAppShutdown(TXApp&) {}

TXAppMethod OmbrelXApp::MethodAddress(std::string_view Name) {
    if (StringsEqual(Name, "XAppStart"))
        return TNotifyEvent([this](TXApp& Sender) { XAppStart(Sender); });
    if (StringsEqual(Name, "XAppShutdown"))
        return TNotifyEvent([this](TXApp& Sender) { XAppShutdown(Sender); });
    return TXApp::MethodAddress(Name);
}

OmbrelXApp& InstantiateProjectXApp() {
    auto App = std::make_unique<OmbrelXApp>();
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
            App.SetEventHandler("OnStart", "XAppStart");
            App.SetEventHandler("OnShutdown", "XAppShutdown");
            App.Run();
        }
        WriteToXAppLog("Startup Completed");
    } catch (const EXAppStartupFailure&) {
        // Logged and recorded where it was raised.
    } catch (const std::exception& E) {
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
