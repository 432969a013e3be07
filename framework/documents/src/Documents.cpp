#include <ombrel/Documents.h>

namespace ombrel {

// The writer's fonts and folder are taken on first use, so the start has nothing to set yet;
// the module's later parts register here.
void RegisterDocuments() {}

} // namespace ombrel
