// The extension library ombrel-host serves: loaded once (which runs its start-up), its entry
// points looked up by name.
#pragma once

#include <ombrel/server/isapi.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace ombrel::host {

class ELibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TExtensionLibrary {
public:
    // Loads the library; raises ELibraryError when it cannot be loaded or lacks
    // GetExtensionVersion or HttpExtensionProc.
    explicit TExtensionLibrary(const std::filesystem::path& Path);
    TExtensionLibrary(const TExtensionLibrary&) = delete;
    TExtensionLibrary& operator=(const TExtensionLibrary&) = delete;

    // GetExtensionVersion; false when the library's start-up failed.
    bool Start(std::string& Description);
    uint32_t HandleRequest(EXTENSION_CONTROL_BLOCK& Ecb) { return FHttpExtensionProc(&Ecb); }
    // StopServingProc when the library exports it: the host has begun to stop, so calls waiting
    // inside the library answer at once.
    void StopServing();
    // ShutdownProc when the library exports it, otherwise TerminateExtension (both end in the
    // application's terminate handler, so only one is called).
    void Stop();
    // Another entry point of the library by name; null when it has none.
    void* Symbol(const char* Name) const;

private:
    void* FHandle;
    PFN_GETEXTENSIONVERSION FGetExtensionVersion;
    PFN_HTTPEXTENSIONPROC FHttpExtensionProc;
    PFN_TERMINATEEXTENSION FTerminateExtension;
    PFN_SHUTDOWNPROC FShutdownProc;
    PFN_STOPSERVINGPROC FStopServingProc;
};

} // namespace ombrel::host
