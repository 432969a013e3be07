// Reports: documents laid out onto the pages of a PDF canvas and served as "application/pdf".
// Report is the document class of the catalogue's report data; it owns its generator, which
// runs three passes (measure, lay the pages out recording where each ends, draw). A sub-report
// runs only the drawing pass inside its master's page, on the master's canvas. TReportServer is
// the handler of report requests. One report, generator and canvas per request, used by that
// request's thread alone.
#pragma once

#include <ombrel/ContentGenerator.h>
#include <ombrel/WebDocument.h>
#include <ombrel/WebDocumentServer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ombrel {

class TAbstractWebBand;
class TPDFCanvas;

enum class TReportPageType : std::uint8_t {
    psA2,
    psA3,
    psA4,
    psA5,
    psLetter,
    psLedger,
    psFolio,
    psExecutive,
    psLegal,
    psB2,
    psB3,
    psB4,
    psB5,
    psC2,
    psC3,
    psC4,
    psC5,
    psCustom
};
enum class TReportPageOrientation : std::uint8_t { poPortrait, poLandscape };
enum class TPageHeaderFooterOption : std::uint8_t {
    poAllPages,
    poNotWithReportHeader,
    poNotWithReportFooter,
    poNotWithReportHeaderFooter
};
enum class TReportGroupKeepTogether : std::uint8_t { rktPerColumn, rktPerPage };
enum class TReasonToGoToNewPage : std::uint8_t {
    rnReportFirstPage,
    rnNoRoomLeft,
    rnForcedBefore,
    rnForcedAfter,
    rnHardPageBreak
};

class Report : public TWebDocument {
    OMBREL_DECLARE_CLASS(Report, TWebDocument)
public:
    Report();
    ~Report() override;

    std::int32_t ppTotalPageCount = -1;
    // Per page of the laying-out pass: the detail line number at which the page ended.
    std::vector<std::int32_t> ppPageFootersLineNo;
    bool PageFooterPrinted = false, PageHeaderPrinted = false;
    TPageHeaderFooterOption fPageHeader = TPageHeaderFooterOption::poAllPages;
    TPageHeaderFooterOption fPageFooter = TPageHeaderFooterOption::poAllPages;
    // Micrometres.
    std::int32_t fPageWidth = 210000, fPageHeight = 297000;
    std::int32_t fLeftMargin = 10000, fTopMargin = 10000, fRightMargin = 10000, fBottomMargin = 10000;
    TReportPageOrientation fPageOrientation = TReportPageOrientation::poPortrait;
    // The paper; the record page size stays TWebDocument::fPageSize.
    TReportPageType fPageSize = TReportPageType::psA4;
    std::string fReportEngine;
    TReportGroupKeepTogether fGroupKeepTogether = TReportGroupKeepTogether::rktPerPage;
    bool PageIsBlank = true;
    std::int32_t CurrentPage = 1;
    // The printable area's origin: the margins of a top report, the control's place of a sub-report.
    std::int32_t LeftOffset = 0, TopOffset = 0;

    // The defaults, the response's content type "application/pdf" when there is a request, OnCreate.
    void Create(THttpServer* AHttpServer, std::string_view Capabilities, std::string_view ATemplateFile,
                std::string_view ADocumentName) override;
    TPageViewMode GetProperty_ViewMode() const override { return TPageViewMode::vmContinuous; }
    // A TReportGenerator, made on first use.
    TContentGenerator* GetProperty_Generator() override;
    // The page clip rectangle.
    TRect GetDocumentBounds() override;
    void InitFromTemplate(TWebControl& Template) override;
    // The report manager's PDF canvas for the handler and this report.
    virtual std::unique_ptr<TPDFCanvas> CreatePDFCanvas(THttpServer* AHttpServer);

    // A top report's page inside its margins; a sub-report's control rectangle.
    TRect GetPageClipRect();
    TAbstractWebBand* Band(std::int32_t BandType) const { return Bands[static_cast<std::size_t>(BandType)]; }
};

// One saved band state of the report generator.
struct TPrinterBandState {
    std::int32_t CurrentBandType = btDetail;
    bool PrintingBandFirstSeg = true;
    std::int32_t BandHeightAlreadyPrinted = 0;
    std::int32_t MaxHeightInCurrentRow = 0;
};

class TReportGenerator : public TWebDocumentGenerator {
public:
    explicit TReportGenerator(Report* AReport);

    std::vector<TPrinterBandState> PrinterBandStates; // a stack
    bool PrintingBandFirstSeg = true;
    std::int32_t BandHeightAlreadyPrinted = 0;
    bool InRepeatHeaderBands = false, ReportHeaderPrintedOnCurrentPage = false,
         ReportFooterPrintedOnCurrentPage = false, HardPageBreakEncountered = false;
    // A batch is one horizontal slice of a report wider than the page; there is always one.
    std::int32_t CurrentBatchInx = 1, TotalBatchCount = 1;

    // A sub-report draws once; a top report opens the PDF document, measures, lays out and draws.
    void Run(TWebCanvas& ACanvas) override;

protected:
    Report& Rep() const { return *static_cast<Report*>(WebDocument); }
};

// The handler of report requests: the catalogue's report data of the requested name, served as
// the PDF the report draws.
class TReportServer : public TWebDocumentServer {
public:
    TReportServer(THttpRequest& ARequest, THttpResponse& AResponse);
    const char* ClassName() const override { return "TReportServer"; }
    // "Report '<name>' not found in catalog!" without report data.
    void Execute() override;
    // The error page with status 500.
    void HandleException(const std::exception& E) override;
    // "private, max-age=0" for browser cache style ccNoStore, else the base's headers.
    void SetHTTPCacheControlHeaders() override;
};

} // namespace ombrel
