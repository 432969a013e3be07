#include <ombrel/Documents.h>

#include <ombrel/DocumentClasses.h>
#include <ombrel/DocumentServices.h>
#include <ombrel/ImageBundle.h>
#include <ombrel/StandardControls.h>

namespace ombrel {

// The writer's fonts and folder are taken on first use; the catalogue makes its image bundles
// and its template documents through the documents, whose controls the factory knows from here on.
void RegisterDocuments() {
    SetImageBundleFactory(&MakeImageBundle);
    SetDocumentTemplateLoader(&LoadDocumentTemplate);
    RegisterStandardControls();
}

} // namespace ombrel
