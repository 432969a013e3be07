/*
 * Binds a shared library's entry points once, at construction, and forwards the host's calls to
 * them. The two required ones are checked there, so Start and HandleRequest call them without a
 * test; the optional ones may stay null and are tested at each use.
 */
#include "ExtensionLibrary.h"

#include <dlfcn.h>

namespace ombrel::host {

namespace {

template <class F>
F Lookup(void* Handle, const char* Name) {
    return reinterpret_cast<F>(dlsym(Handle, Name));
}

} // namespace

TExtensionLibrary::TExtensionLibrary(const std::filesystem::path& Path) {
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load rather than a
    // later request.
    FHandle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        // Reading dlerror also clears it, so the result is kept and not asked for twice.
        const char* Error = dlerror();
        throw ELibraryError("cannot load \"" + Path.string() + "\": " + (Error ? Error : "unknown error"));
    }
    FGetExtensionVersion = Lookup<PFN_GETEXTENSIONVERSION>(FHandle, "GetExtensionVersion");
    FHttpExtensionProc = Lookup<PFN_HTTPEXTENSIONPROC>(FHandle, "HttpExtensionProc");
    FTerminateExtension = Lookup<PFN_TERMINATEEXTENSION>(FHandle, "TerminateExtension");
    FShutdownProc = Lookup<PFN_SHUTDOWNPROC>(FHandle, "ShutdownProc");
    FStopServingProc = Lookup<PFN_STOPSERVINGPROC>(FHandle, "StopServingProc");
    if (!FGetExtensionVersion || !FHttpExtensionProc)
        throw ELibraryError("\"" + Path.string() + "\" does not export GetExtensionVersion and HttpExtensionProc");
}

bool TExtensionLibrary::Start(std::string& Description) {
    HSE_VERSION_INFO Version{};
    bool Ok = FGetExtensionVersion(&Version);
    // Ends the text within its array even if the library filled every byte.
    Version.lpszExtensionDesc[sizeof Version.lpszExtensionDesc - 1] = '\0';
    Description = Version.lpszExtensionDesc;
    return Ok;
}

void TExtensionLibrary::StopServing() {
    if (FStopServingProc)
        FStopServingProc();
}

void TExtensionLibrary::Stop() {
    if (FShutdownProc)
        FShutdownProc();
    else if (FTerminateExtension)
        FTerminateExtension(0);
}

void* TExtensionLibrary::Symbol(const char* Name) const { return dlsym(FHandle, Name); }

} // namespace ombrel::host
