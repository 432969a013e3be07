// The entry points for a web host of libOmbrel.so (and of the test libraries built like it), and
// the library's start-up when it is loaded.
#include <ombrel/Catalog.h>
#include <ombrel/ContextStack.h>
#include <ombrel/LibraryStartup.h>
#include <ombrel/ServerImplementation.h>
#include <ombrel/ServerImplementationClass.h>
#include <ombrel/XApp.h>
#include <ombrel/isapi.h>

#include "LibraryModules.h"

#include <algorithm>
#include <cstring>
#include <memory>

using namespace ombrel;

namespace {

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
