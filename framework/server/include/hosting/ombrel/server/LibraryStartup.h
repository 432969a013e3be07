// Start-up of a library as a whole: context stack, logging and the server core, then the
// library's own modules in table order, then its main block (the application's run). A step
// that raises is logged Fatal and recorded as the start-up failure on the application object;
// no later step runs. At unload the modules that started are finalised in reverse order.
// Both run once, on the thread that loads or unloads the library.
#pragma once

#include <span>

namespace ombrel {

// One module of a library's start-up: initialised in table order at load, finalised in
// reverse order at unload. Either step may be null (the module has nothing to do there).
struct TLibraryModule {
    const char* Name;
    void (*Initialize)();
    void (*Finalize)();
};

// MainBlock runs only when every module started.
void StartLibrary(std::span<const TLibraryModule> Modules, void (*MainBlock)());
void StopLibrary(std::span<const TLibraryModule> Modules);

// The plain application's main block: runs the application object, recording a failure.
void RunXApp();

} // namespace ombrel
