// The report document: its published page values, its creation for a request and its page
// rectangle.
#include "Report.h"

#include <ombrel/server/HttpServer.h>
#include <ombrel/documents/PDFCanvas.h>
#include "ReportManager.h"

namespace ombrel {

// Publishes the report's page settings by name, prepares a report for a request and answers its
// page rectangle. Create sets the defaults, InitFromTemplate copies the settings of another
// report, and the generator made on demand later reads them to place bands. The names in each list
// stand in the order of the enumerators in Report.h, so the two must be kept in step.
OMBREL_DEFINE_CLASS(
    Report,
    EnumField<&Report::fPageHeader>(
        "PageHeader", "poAllPages|poNotWithReportHeader|poNotWithReportFooter|poNotWithReportHeaderFooter"),
    EnumField<&Report::fPageFooter>(
        "PageFooter", "poAllPages|poNotWithReportHeader|poNotWithReportFooter|poNotWithReportHeaderFooter"),
    Field<&Report::fPageWidth>("PageWidth"), Field<&Report::fPageHeight>("PageHeight"),
    Field<&Report::fLeftMargin>("LeftMargin"), Field<&Report::fTopMargin>("TopMargin"),
    Field<&Report::fRightMargin>("RightMargin"), Field<&Report::fBottomMargin>("BottomMargin"),
    EnumField<&Report::fPageOrientation>("PageOrientation", "poPortrait|poLandscape"),
    EnumField<&Report::fPageSize>(
        "PageSize", "psA2|psA3|psA4|psA5|psLetter|psLedger|psFolio|psExecutive|psLegal|psB2|psB3|psB4|psB5|psC2|psC3|"
                    "psC4|psC5|psCustom"),
    Field<&Report::fReportEngine>("ReportEngine"),
    EnumField<&Report::fGroupKeepTogether>("GroupKeepTogether", "rktPerColumn|rktPerPage"))

Report::Report() { IsReport = true; }

// Called here because the object is still a whole Report; in the base destructor its own fields
// would be gone.
Report::~Report() { DoOnDestroy(); }

void Report::Create(THttpServer* AHttpServer, std::string_view Capabilities, std::string_view ATemplateFile,
                    std::string_view ADocumentName) {
    TWebDocument::Create(AHttpServer, Capabilities, ATemplateFile, ADocumentName);
    IsReport = true;
    // -1 stands for a page count not known yet; the generator sets it after its laying-out pass.
    ppTotalPageCount = -1;
    CurrentPage = 1;
    PageIsBlank = true;
    if (HttpServer)
        HttpServer->Response.ContentType = "application/pdf";
    // Last, so that a handler sees the finished defaults and can change them.
    DoOnCreate();
}

// The report keeps ownership; callers must not delete the pointer.
TContentGenerator* Report::GetProperty_Generator() {
    if (!fGenerator)
        fGenerator = std::make_unique<TReportGenerator>(this);
    return fGenerator.get();
}

TRect Report::GetDocumentBounds() { return GetPageClipRect(); }

TRect Report::GetPageClipRect() {
    if (SubDocumentControl) {
        TWebControl& Control = *SubDocumentControl;
        const std::int32_t Left = Control.GetProperty_dynLeft(), Top = Control.GetProperty_dynTop();
        return TRect{Left, Top, Left + Control.GetProperty_dynWidth(), Top + Control.GetProperty_dynHeight()};
    }
    // With the default sizes this is 10000, 10000, 200000, 287000.
    return TRect{fLeftMargin, fTopMargin, fPageWidth - fRightMargin, fPageHeight - fBottomMargin};
}

void Report::InitFromTemplate(TWebControl& Template) {
    TWebDocument::InitFromTemplate(Template);
    // A template that is no report gives only the base settings. The running state, such as
    // CurrentPage, is not copied.
    if (auto* Source = dynamic_cast<Report*>(&Template)) {
        fPageHeader = Source->fPageHeader;
        fPageFooter = Source->fPageFooter;
        fPageWidth = Source->fPageWidth;
        fPageHeight = Source->fPageHeight;
        fLeftMargin = Source->fLeftMargin;
        fTopMargin = Source->fTopMargin;
        fRightMargin = Source->fRightMargin;
        fBottomMargin = Source->fBottomMargin;
        fPageOrientation = Source->fPageOrientation;
        fPageSize = Source->fPageSize;
        fGroupKeepTogether = Source->fGroupKeepTogether;
        fReportEngine = Source->fReportEngine;
    }
}

std::unique_ptr<TPDFCanvas> Report::CreatePDFCanvas(THttpServer* AHttpServer) {
    return ReportManager().CreatePDFCanvas(AHttpServer, this);
}

} // namespace ombrel
