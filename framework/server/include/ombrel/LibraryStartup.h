// Start-up of the library as a whole: context stack, logging, the server core, the library's
// own modules (in table order, before anything touches the catalogue), then the application
// object and its run. A failed start is recorded on the application object, never raised.
// Both run once, on the thread that loads or unloads the library.
#pragma once

#include <span>

namespace ombrel {

// One module of a library's start-up: initialised in table order at load, finalised in
// reverse order at unload.
struct TLibraryModule {
    void (*Initialize)();
    void (*Finalize)();
};

void StartLibrary(std::span<const TLibraryModule> Modules = {});
void StopLibrary(std::span<const TLibraryModule> Modules = {});

} // namespace ombrel
