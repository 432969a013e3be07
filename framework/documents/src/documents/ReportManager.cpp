// The PDF canvas reports draw on.
#include "ReportManager.h"

#include <ombrel/documents/PDFCanvas.h>

namespace ombrel {

std::unique_ptr<TPDFCanvas> TWebReportManager::CreatePDFCanvas(THttpServer* HTTPServer,
                                                               TControlDocument* Report) const {
    // PDFCanvas starts as null, and calling a null function pointer is undefined, so it is tested
    // first.
    if (PDFCanvas)
        return PDFCanvas(HTTPServer, Report);
    return std::make_unique<TDevicePDFCanvas>(HTTPServer, Report);
}

TWebReportManager& ReportManager() {
    // Initialisation of this local static is thread-safe; later writes to its fields are not
    // synchronised.
    static TWebReportManager Manager;
    return Manager;
}

} // namespace ombrel
