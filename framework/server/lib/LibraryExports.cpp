// libOmbrel.so's entry points for a web host, and the library's start-up when it is loaded.
#include <ombrel/Catalog.h>
#include <ombrel/ContextStack.h>
#include <ombrel/LibraryStartup.h>
#include <ombrel/ServerImplementation.h>
#include <ombrel/XApp.h>
#include <ombrel/isapi.h>

#include <algorithm>
#include <cstring>

using namespace ombrel;

namespace {

// The process-wide objects go with the process (their holders are static).
__attribute__((constructor)) void LibraryLoaded() { StartLibrary(); }

} // namespace

extern "C" {

// Runs one request given the host's request context (the extension control block).
uint32_t EntryProc(void* Context) {
    try {
        TISAPIServerImplementation Binding(static_cast<EXTENSION_CONTROL_BLOCK*>(Context));
        return static_cast<uint32_t>(Binding.NativeRequestResult(XApp().ProcessHttpRequest(Binding)));
    } catch (...) {
        return 0;
    }
}

uint32_t HttpExtensionProc(EXTENSION_CONTROL_BLOCK* Ecb) { return EntryProc(Ecb); }

// False when the application failed to start; the description then says why.
ISAPI_BOOL GetExtensionVersion(HSE_VERSION_INFO* Version) {
    try {
        Version->dwExtensionVersion = 0;
        std::string Description = XApp().StartupFailed() ? XApp().StartupFailure() : TXApp::GetProperty_ApplicationName();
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
