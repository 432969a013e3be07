/*
 * Brings a library up and down around its table of modules. StartLibrary prepares the context
 * stack, the log and the request servers, then initialises the modules in table order and runs the
 * main block; StopLibrary finalises in reverse. Both need the same table, since they share only a
 * count.
 */
#include <ombrel/server/LibraryStartup.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/LogApplication.h>
#include <ombrel/server/ServerCore.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/server/XApp.h>

#include <cstddef>
#include <string>

namespace ombrel {

namespace {

// How many of the table's modules started; only those are finalised.
std::size_t gvStartedModules = 0;

} // namespace

void StartLibrary(std::span<const TLibraryModule> Modules, void (*MainBlock)()) {
    ServeLowerFloors();
    InitializeContextStack();
    SetLogApplication({[] { return TXApp::GetProperty_ApplicationName(); }, [] { return XApp().IsRunning.load(); },
                       [] { return Catalog().GetProperty_LogDirectory(); }});
    InitializeLog();
    RegisterServerCore();
    for (const TLibraryModule& Module : Modules) {
        try {
            if (Module.Initialize)
                Module.Initialize();
        } catch (const std::exception& E) {
            XApp().RecordStartupFailure("Module " + std::string(Module.Name) +
                                        " failed to start: " + ExceptionClassName(E) + " - " + ExceptionMessage(E));
            // The main block is skipped after a failure. If the third module throws, the count
            // stays at 2, and StopLibrary finalises the second module, then the first.
            return;
        }
        ++gvStartedModules;
    }
    MainBlock();
}

void StopLibrary(std::span<const TLibraryModule> Modules) {
    for (std::size_t i = gvStartedModules; i > 0; --i)
        if (Modules[i - 1].Finalize)
            Modules[i - 1].Finalize();
    gvStartedModules = 0;
}

void RunXApp() {
    TXApp& App = XApp();
    try {
        App.Run();
    } catch (const EXAppStartupFailure&) {
        // Logged and recorded where it was raised.
    } catch (const std::exception& E) {
        // The failure is recorded and not rethrown, so the caller of RunXApp returns normally in
        // this case too.
        App.RecordStartupFailure(ExceptionClassName(E) + " - " + ExceptionMessage(E));
    }
}

} // namespace ombrel
