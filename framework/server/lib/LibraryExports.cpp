// libOmbrel.so's entry points for a web host, and the library's start-up when it is loaded.
#include <ombrel/APILayerStartup.h>
#include <ombrel/Catalog.h>
#include <ombrel/ContextStack.h>
#include <ombrel/LibraryStartup.h>
#include <ombrel/ServerImplementation.h>
#include <ombrel/ServerImplementationClass.h>
#include <ombrel/XApp.h>
#include <ombrel/isapi.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace ombrel;

namespace {

// The modules above the server core, in the library's module order.
void InitializeModules() { InitializeAPILayer(); }

// The process-wide objects go with the process (their holders are static).
__attribute__((constructor)) void LibraryLoaded() { StartLibrary(&InitializeModules); }

// The modules above the server core, in reverse order.
__attribute__((destructor)) void LibraryUnloaded() { FinalizeAPILayer(); }

} // namespace

extern "C" {

// Runs one request given the host's request context (an extension control block, or Apache's
// request record when the application is an Apache plug-in).
int32_t EntryProc(void* Context) {
    int32_t Raised = 0;
    try {
        const THttpServerImplementationClass& Class = XApp().ServerImplementationClass();
        Raised = Class.RaisedResult;
        std::unique_ptr<THttpServerImplementation> Binding = Class.Create(Context);
        return Binding->NativeRequestResult(XApp().ProcessHttpRequest(*Binding));
    } catch (...) {
        return Raised;
    }
}

uint32_t HttpExtensionProc(EXTENSION_CONTROL_BLOCK* Ecb) { return static_cast<uint32_t>(EntryProc(Ecb)); }

// False when the application failed to start; the description then says why.
ISAPI_BOOL GetExtensionVersion(HSE_VERSION_INFO* Version) {
    try {
        Version->dwExtensionVersion = 0;
        std::string Description =
            XApp().StartupFailed() ? XApp().StartupFailure() : TXApp::GetProperty_ApplicationName();
        std::size_t n = std::min(Description.size(), sizeof Version->lpszExtensionDesc - 1);
        std::memcpy(Version->lpszExtensionDesc, Description.data(), n);
        Version->lpszExtensionDesc[n] = '\0';
        return !XApp().StartupFailed();
    } catch (...) {
        return false;
    }
}

ISAPI_BOOL TerminateExtension(uint32_t) {
    try {
        XApp().OnTerminate();
    } catch (...) {
    }
    return true;
}

} // extern "C"
