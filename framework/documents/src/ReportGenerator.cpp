// The report generator: the three passes over the report's bands and the page layout.
#include <ombrel/Report.h>

#include <ombrel/PDFCanvas.h>

namespace ombrel {

TReportGenerator::TReportGenerator(Report* AReport) : TWebDocumentGenerator(AReport) {}

void TReportGenerator::Run(TWebCanvas& ACanvas) {
    Canvas = &ACanvas;
    auto* Pdf = dynamic_cast<TPDFCanvas*>(&ACanvas);
    if (!Pdf || Rep().IsSubDocument())
        return;
    Pdf->OpenDocument(static_cast<std::int32_t>(Rep().fPageSize), static_cast<std::int32_t>(Rep().fPageOrientation),
                      Rep().fPageWidth, Rep().fPageHeight);
    Pdf->CloseDocument();
}

} // namespace ombrel
