// Reports: documents laid out onto the pages of a PDF canvas and served as "application/pdf".
// Report is the document class of the catalogue's report data; it owns its generator, which
// runs three passes (measure, lay the pages out recording where each ends, draw). A sub-report
// runs only the drawing pass inside its master's page, on the master's canvas. TReportServer is
// the handler of report requests. One report, generator and canvas per request, used by that
// request's thread alone.
#pragma once

#include <ombrel/documents/ContentGenerator.h>
#include <ombrel/documents/WebDocument.h>
#include "handlers/WebDocumentServer.h"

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

    // A sub-report draws once; a top report opens the PDF document, measures, lays the pages
    // out and draws, then closes the document. BeforeExecute may stop the run.
    void Run(TWebCanvas& ACanvas) override;
    // A top report's later passes end at the detail line count the first pass found.
    void NextDetailRecord() override;
    // One pass over the report header, the detail records with their groups and the report footer.
    void ProcessAllBands(TWebDocumentGeneratorPass Pass, bool RebindParameters) override;

    virtual bool NeedToGoToNewRowColumnAfter();
    virtual bool NeedToGoToNewRowColumnBefore();
    virtual bool NoRoomLeftForAnExtraColumn();
    virtual bool NoRoomLeftForAnExtraRow();
    // Moves a group footer's record set to its next group.
    virtual void NextGroupRecord(std::int32_t BandType);
    // Draws the band within Clip in the final pass; the page is no longer blank.
    virtual void DoPrint(std::int32_t BandType, const TRect& Clip, bool SpareBand);
    // The part of the current band that goes on this page (and column).
    virtual TRect GetMainBandClipRect();
    // Prints the next segment of the current band; answers its height.
    virtual std::int32_t PrintMainBand(bool SpareBand);
    virtual void SetDocumentOriginOffset(bool FirstBatch);
    virtual void CalculateTotalNumberOfBatches() { TotalBatchCount = 1; }
    virtual void PrepareForTheNextBatch(bool FirstBatch);
    virtual void DoneBatch();
    // Measures (first pass) or lays out and prints (later passes) one band, in segments over pages.
    virtual void ProcessBand(std::int32_t BandType, bool SpareBand);

    void PushCurrentBandState();
    void PopCurrentBandState();
    void ResetCurrentBandState();

private:
    Report& Rep() const { return *static_cast<Report*>(WebDocument); }
    TAbstractWebBand* CurrentBand() const;
    bool IsTopReport() const { return !WebDocument->IsSubDocument(); }
    bool IsFinalPass() const { return CurrentPass == TWebDocumentGeneratorPass::gpFinalPrint; }
    bool DownThenAcross() const;
    std::int32_t DetailLineNo() const { return WebDocument->LineNos[btDetail]; }

    bool HeaderNeedsDrawing(TAbstractWebBand& Header);
    void GenerateGroupHeaderBands(bool Process);
    void GenerateGroupFooterBands(bool Process);
    void SkipToStartingOffset();
    void UpdateGroupHeights(std::int32_t BandType);
    // The group headers enclosing a band of BandType: the outer ones of a group header, all of
    // them for other bands; none for the report header and footer and the outermost header.
    std::int32_t LastEnclosingHeader(std::int32_t BandType) const;
    bool RepeatHeaderBandsIfRequired(TReasonToGoToNewPage Reason);
    bool SwitchToNewPageOrColumnIfRequired(TReasonToGoToNewPage& Reason, bool JustRepeated);
    bool NeedToForcePageBreakBefore();
    bool NeedToForcePageBreakAfter();
    bool EntireBandAreaPrinted();
    void MoveToNextColumn();
    void MoveToNextRow();
    void BeginNewPage(TReasonToGoToNewPage Reason);
    void EndPage();
    void PageEndStep(std::int32_t BandType);
    bool PageHeaderRequired() const;
    bool PageFooterRequired() const;
    std::int32_t PageHeaderHeight() const;
    std::int32_t PageFooterHeight() const;
    std::int32_t PageBodyTop() const;
    std::int32_t PageBodyBottom() const;
    void PrintPageBand(std::int32_t BandType, std::int32_t Top);
    void ResetCoordinates(TAbstractWebBand& Band);
    void FireRowEvent(bool NewRow);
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
