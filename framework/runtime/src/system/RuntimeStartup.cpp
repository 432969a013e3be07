// Start-up and shut-down order of the runtime backbone.

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/Log.h>
#include "RuntimeStartup.h"

namespace ombrel {

void InitializeRuntime() {
    // Listeners on the debug channel match this exact text to know the library has started, so it
    // keeps the historical platform name whatever system the library was built for.
    DebugOut("Compiled for WIN32");
    InitializeContextStack();
    InitializeLog();
}

void FinalizeRuntime() {
    FinalizeLog();
    FinalizeContextStack();
}

} // namespace ombrel
