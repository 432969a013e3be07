#include <ombrel/Documents.h>

#include <ombrel/DocumentServices.h>
#include <ombrel/ImageBundle.h>

namespace ombrel {

// The writer's fonts and folder are taken on first use; the catalogue makes its image bundles
// through the documents.
void RegisterDocuments() { SetImageBundleFactory(&MakeImageBundle); }

} // namespace ombrel
