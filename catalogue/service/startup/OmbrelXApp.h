// The catalogue's application object: it replaces the placeholder application object at start,
// moves the logs and caches under the configured data folder, and publishes the start and
// shut-down handlers that fix the catalogue's process-wide settings. Owned with the other
// application objects (KeepXApp); start-up and shut-down run on the host's loading thread.
#pragma once

#include <ombrel/server/XApp.h>

namespace ombrel {

class OmbrelXApp : public TXApp {
public:
    const char* ClassName() const override { return "OmbrelXApp"; }
    // The data folder's logs and cache, then the plain application's run.
    void Run() override;

    // Logger Info, the check of LocalOrrin.ini (ConfigurationCheck.h), slow queries from 500 ms,
    // the embedded database's check after an unclean stop (DatabaseStartCheck.h), the identity
    // service's address, the session cache on with sessions of 20000 ms, then
    // InitializeSoapServer and the data source required, then the update manager's watchdog (which
    // loads the supplier plug-ins later, on its own thread). A check that fails fails the start
    // (EXAppStartupFailure), letting go of the embedded database's marker.
    void XAppStart(TXApp& Sender);
    // Stops the watchdog and every price-refresh thread, then marks the embedded database stopped
    // cleanly.
    void XAppShutdown(TXApp& Sender);

protected:
    // "XAppStart" and "XAppShutdown".
    TXAppMethod MethodAddress(std::string_view Name) override;

private:
    // The start's steps after the embedded database's check.
    void StartServing();
};

// Makes an OmbrelXApp the process's application object, taking over the placeholder's state.
OmbrelXApp& InstantiateProjectXApp();

// The library's main block and the plug-in host's start: does nothing after a failed module
// step; otherwise, unless the application already runs, installs and runs the OmbrelXApp with
// its handlers bound. A failure is recorded as the start-up failure, never raised.
void StartupProc();
// The application object's terminate (its shut-down event); a failure is logged, never raised.
void ShutdownProc();

} // namespace ombrel
