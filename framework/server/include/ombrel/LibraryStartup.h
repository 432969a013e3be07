// Start-up of the library as a whole: context stack, logging, the application object and its
// run. A failed start is recorded on the application object, never raised.
#pragma once

namespace ombrel {

void StartLibrary();

} // namespace ombrel
