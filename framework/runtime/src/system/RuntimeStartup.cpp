// Start-up and shut-down order of the runtime backbone.

#include <ombrel/ContextStack.h>
#include <ombrel/DebugChannel.h>
#include <ombrel/Log.h>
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
