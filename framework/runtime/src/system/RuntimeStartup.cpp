// Start-up and shut-down order of the runtime backbone.

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/DebugChannel.h>
#include <ombrel/runtime/Log.h>
#include "RuntimeStartup.h"

namespace ombrel {

void InitializeRuntime() {
    DebugOut("Compiled for WIN32");
    InitializeContextStack();
    InitializeLog();
}

void FinalizeRuntime() {
    FinalizeLog();
    FinalizeContextStack();
}

} // namespace ombrel
