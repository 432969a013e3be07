#include <ombrel/LibraryStartup.h>

#include <ombrel/Catalog.h>
#include <ombrel/ContextStack.h>
#include <ombrel/Log.h>
#include <ombrel/ServerCore.h>
#include <ombrel/LogApplication.h>
#include <ombrel/SystemExceptions.h>
#include <ombrel/XApp.h>

namespace ombrel {

void StartLibrary(std::span<const TLibraryModule> Modules) {
    InitializeContextStack();
    SetLogApplication({[] { return TXApp::GetProperty_ApplicationName(); }, [] { return XApp().IsRunning.load(); },
                       [] { return Catalog().GetProperty_LogDirectory(); }});
    InitializeLog();
    RegisterServerCore();
    for (const TLibraryModule& Module : Modules)
        Module.Initialize();
    TXApp& App = XApp();
    try {
        App.Run();
    } catch (const EXAppStartupFailure&) {
        // Logged and recorded where it was raised.
    } catch (const std::exception& E) {
        App.RecordStartupFailure(ExceptionClassName(E) + " - " + ExceptionMessage(E));
    }
}

void StopLibrary(std::span<const TLibraryModule> Modules) {
    for (auto Module = Modules.rbegin(); Module != Modules.rend(); ++Module)
        Module->Finalize();
}

} // namespace ombrel
