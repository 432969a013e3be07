#include <ombrel/Documents.h>

#include <ombrel/DocumentClasses.h>
#include <ombrel/DocumentServices.h>
#include <ombrel/Form.h>
#include <ombrel/ImageBundle.h>
#include <ombrel/PageServer.h>
#include <ombrel/SubReport.h>
#include <ombrel/WebControlFactory.h>
#include <ombrel/StandardControls.h>

namespace ombrel {

// The writer's fonts and folder are taken on first use; the catalogue makes its image bundles
// and its template documents through the documents. The module's own control, SubReport, is
// registered before the standard controls (once, however often the documents start). Form data
// makes Form documents, served by the form handlers; requests without a handler kind get the
// page handler.
void RegisterDocuments() {
    if (!WebControlFactory().GetWebControlInfo("SubReport"))
        WebControlFactory().RegisterWebControl(SubReport::StaticClass(), ccReport);
    SetImageBundleFactory(&MakeImageBundle);
    SetDocumentTemplateLoader(&LoadDocumentTemplate);
    RegisterStandardControls();
    RegisterDocumentClass("Form", Form::StaticClass());
    RegisterFormServers();
    RegisterPageServer();
}

} // namespace ombrel
