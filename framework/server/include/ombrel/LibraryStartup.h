// Start-up of the library as a whole: context stack, logging, the server core, the modules
// above it (InitializeModules, when given), then the application object and its run. A failed
// start is recorded on the application object, never raised.
#pragma once

namespace ombrel {

void StartLibrary(void (*InitializeModules)() = nullptr);

} // namespace ombrel
