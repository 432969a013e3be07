#include <ombrel/documents/Documents.h>

#include <ombrel/documents/DocumentClasses.h>
#include <ombrel/server/DocumentServices.h>
#include "Form.h"
#include <ombrel/server/HttpServer.h>
#include <ombrel/documents/ImageBundle.h>
#include "handlers/PageServer.h"
#include "Report.h"
#include "SubReport.h"
#include <ombrel/documents/WebControlFactory.h>
#include "controls/StandardControls.h"

namespace ombrel {

// The writer's fonts and folder are taken on first use; the catalogue makes its image bundles
// and its template documents through the documents. The module's own control, SubReport, is
// registered before the standard controls (once, however often the documents start); then the
// report document class and the report request handler. Form data makes Form documents, served
// by the form handlers. Requests without a handler kind get the page handler.
void RegisterDocuments() {
    if (!WebControlFactory().GetWebControlInfo("SubReport"))
        WebControlFactory().RegisterWebControl(SubReport::StaticClass(), ccReport);
    SetImageBundleFactory(&MakeImageBundle);
    SetDocumentTemplateLoader(&LoadDocumentTemplate);
    RegisterStandardControls();
    RegisterDocumentClass("Report", Report::StaticClass());
    RegisterHttpServerClass(rkReport,
                            [](THttpRequest& Request, THttpResponse& Response) -> std::unique_ptr<THttpServer> {
                                return std::make_unique<TReportServer>(Request, Response);
                            });
    RegisterDocumentClass("Form", Form::StaticClass());
    RegisterFormServers();
    RegisterPageServer();
}

} // namespace ombrel
