// The entry points for a web host of libOmbrel.so (and of the test libraries built like it), and
// the library's start-up when it is loaded.
#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/StatementWatch.h>
#include <ombrel/server/LibraryStartup.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/server/XApp.h>
#include <ombrel/server/isapi.h>

#include "DesktopInterface.h"
#include "ServerImplementationClass.h"

#include "LibraryModules.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

using namespace ombrel;

namespace {

constexpr std::size_t cPluginConfBufferSize = 8192;

// Logs the failure an export is handling (called inside its catch), naming the export; never
// raises, as nothing may leave an export.
void LogExportFailure(const char* Export) noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& E) {
            Logger().Error(E, std::string(Export) + " failed");
        } catch (...) {
            Logger().Error(std::string(Export) + " failed: an exception of an unknown kind");
        }
    } catch (...) {
        // A log that fails loses this line; the export still answers.
    }
}

// The one border of every export: runs Body; an exception of any kind is logged naming the export
// and answers Failed (read when the failure is caught, so a body may set it on its way).
template <class R, class F>
R Guarded(const char* Export, const R& Failed, F&& Body) noexcept {
    try {
        return Body();
    } catch (...) {
        LogExportFailure(Export);
        return Failed;
    }
}

template <class F>
void Guarded(const char* Export, F&& Body) noexcept {
    try {
        Body();
    } catch (...) {
        LogExportFailure(Export);
    }
}

// The library's modules start when it is loaded and stop when it is unloaded; the process-wide
// objects go with the process (their holders are static).
__attribute__((constructor)) void LibraryLoaded() { StartLibrary(LibraryModules(), LibraryMainBlock); }
__attribute__((destructor)) void LibraryUnloaded() { StopLibrary(LibraryModules()); }

} // namespace

extern "C" {

// Runs one request given the host's request context (an extension control block, or Apache's
// request record when the application is an Apache plug-in).
int32_t EntryProc(void* Context) {
    int32_t Raised = 0;
    return Guarded("EntryProc", Raised, [&] {
        const THttpServerImplementationClass& Class = XApp().ServerImplementationClass();
        Raised = Class.RaisedResult;
        std::unique_ptr<THttpServerImplementation> Binding = Class.Create(Context);
        // The request's statements are cancelled once they pass their limit or the client goes.
        TRequestStatementScope Statements([&Binding] { return Binding->ClientGone(); });
        return Binding->NativeRequestResult(XApp().ProcessHttpRequest(*Binding));
    });
}

uint32_t HttpExtensionProc(EXTENSION_CONTROL_BLOCK* Ecb) { return static_cast<uint32_t>(EntryProc(Ecb)); }

// False when the application failed to start; the description then says why.
ISAPI_BOOL GetExtensionVersion(HSE_VERSION_INFO* Version) {
    return Guarded("GetExtensionVersion", ISAPI_BOOL(false), [&]() -> ISAPI_BOOL {
        Version->dwExtensionVersion = 0;
        std::string Description =
            XApp().StartupFailed() ? XApp().StartupFailure() : TXApp::GetProperty_ApplicationName();
        std::size_t n = std::min(Description.size(), sizeof Version->lpszExtensionDesc - 1);
        std::memcpy(Version->lpszExtensionDesc, Description.data(), n);
        Version->lpszExtensionDesc[n] = '\0';
        return !XApp().StartupFailed();
    });
}

// The run mode's end once its server stops serving (the host shuts the library down).
ISAPI_BOOL TerminateExtension(uint32_t) {
    Guarded("TerminateExtension", [] { XApp().EndRun(); });
    return true;
}

// The host has begun to stop: it accepts no new connection and serves those it accepted, then
// shuts the library down. Calls that wait for the application (for its supplier plug-ins, say)
// answer at once that the service is stopping, rather than holding their connection past the
// host's stop.
void StopServingProc() {
    Guarded("StopServingProc", [] {
        if (!ServerSettings().Stopping.exchange(true))
            Logger().Info("Stopping: the calls still waiting are answered that the service is stopping");
    });
}

// The folder block of this application for a hosting Apache, NUL-terminated into a buffer of
// at least 8192 bytes; an empty text when it does not fit there.
void PluginConfProc(char* Buffer) {
    if (!Buffer)
        return;
    Buffer[0] = '\0';
    Guarded("PluginConfProc", [Buffer] {
        std::string Block = XApp().GetHttpConfPluginBlock();
        if (Block.size() < cPluginConfBufferSize)
            std::memcpy(Buffer, Block.c_str(), Block.size() + 1);
    });
}

// The length of the folder block; the block, NUL-terminated, is written only when it fits in
// Size bytes. -1 when it cannot be made.
int32_t PluginConfProcEx(char* Buffer, uint32_t Size) {
    return Guarded("PluginConfProcEx", int32_t(-1), [&] {
        std::string Block = XApp().GetHttpConfPluginBlock();
        if (Buffer && Block.size() < Size)
            std::memcpy(Buffer, Block.c_str(), Block.size() + 1);
        return static_cast<int32_t>(Block.size());
    });
}

// A stand-alone application's shut-down ("Shut Down" or "Restart"): in the master and service
// modes the application's shut-down runs, the starting process's event is set and the
// application is marked terminated; other modes do nothing.
void InitiateShutDown(int32_t Restart) {
    Guarded("InitiateShutDown", [Restart] {
        TXApp& App = XApp();
        App.DesktopInterface().InitiateShutDown(Restart != 0);
        if (App.DesktopInterface().NeedShutDown())
            App.Terminated = true;
    });
}

// Waits until the Apache the application started ends: 0 when StopServer ended it (or none was
// started), 1 when it ended on its own; then Message (Size bytes, NUL-terminated, cut to fit)
// says why and names Apache's error log.
int32_t WaitForServer(char* Message, uint32_t Size) {
    return Guarded("WaitForServer", int32_t(1), [&] {
        std::string Text;
        int32_t Result = XApp().WaitForServer(Text);
        if (Message && Size > 0) {
            std::size_t n = std::min<std::size_t>(Text.size(), Size - 1);
            std::memcpy(Message, Text.data(), n);
            Message[n] = '\0';
        }
        return Result;
    });
}

// Stops the Apache the application started and waits for it to end.
void StopServer() {
    Guarded("StopServer", [] { XApp().StopServer(); });
}

} // extern "C"
