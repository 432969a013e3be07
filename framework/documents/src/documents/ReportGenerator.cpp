// The report generator: the three passes over the report's bands, the page layout with page
// headers and footers, groups, columns, split bands and page breaks.
#include "Report.h"

#include "AbstractWebBand.h"
#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/server/ServiceConnector.h>
#include "WebSubDocument.h"

#include <algorithm>
#include <limits>

namespace ombrel {

namespace {

using TPass = TWebDocumentGeneratorPass;

// Lays a report out on pages in up to three passes. The first sums band and group heights and
// counts lines, the second finds where pages end, and the third draws. Each band goes through
// ProcessBand, which asks for a new page or column, repeats group headers there and prints segment
// by segment through PrintMainBand. The passes hand on ppTotalLineCounts, the group height lists,
// ppPageFootersLineNo and ppTotalPageCount, so their order is fixed. The position lives in the
// report, while the state of the band being printed lives in the generator and is stacked when
// another band interrupts it.
bool IsGroupHeader(std::int32_t Type) { return Type >= btGroupHeader9 && Type <= btGroupHeader0; }
bool IsGroupFooter(std::int32_t Type) { return Type >= btGroupFooter0 && Type <= btGroupFooter9; }
bool IsGroupOrDetail(std::int32_t Type) { return IsGroupHeader(Type) || IsGroupFooter(Type) || Type == btDetail; }
// The bands laid out in columns of a multi-column report.
bool IsColumnBand(std::int32_t Type) { return IsGroupOrDetail(Type) || Type == btDocumentFooter; }

// Positions are summed in 64 bits and brought back here, so an extreme sum stops at the 32-bit
// limit instead of wrapping.
std::int32_t Clamped(std::int64_t Value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

bool ForcesBefore(TBandPageBreak Break) {
    return Break == TBandPageBreak::pbBefore || Break == TBandPageBreak::pbBeforeAndAfter;
}
bool ForcesAfter(TBandPageBreak Break) {
    return Break == TBandPageBreak::pbAfter || Break == TBandPageBreak::pbBeforeAndAfter;
}

bool WithoutHeader(TPageHeaderFooterOption Option) {
    return Option == TPageHeaderFooterOption::poNotWithReportHeader ||
           Option == TPageHeaderFooterOption::poNotWithReportHeaderFooter;
}
bool WithoutFooter(TPageHeaderFooterOption Option) {
    return Option == TPageHeaderFooterOption::poNotWithReportFooter ||
           Option == TPageHeaderFooterOption::poNotWithReportHeaderFooter;
}

// Calls Visit for every control beneath Control (not Control itself).
template <class TVisit>
void ForEachBeneath(TWebControl& Control, TVisit&& Visit) {
    for (std::int32_t i = 0; i < Control.ChildObjects->Count(); ++i) {
        TWebControl* Child = Control.ChildObjects->GetItems(i);
        Visit(*Child);
        ForEachBeneath(*Child, Visit);
    }
}

} // namespace

TReportGenerator::TReportGenerator(Report* AReport) : TWebDocumentGenerator(AReport) {}

// Null when the report has no band of the current type; callers have to test it.
TAbstractWebBand* TReportGenerator::CurrentBand() const { return Rep().Band(CurrentBandType); }

bool TReportGenerator::DownThenAcross() const {
    return Rep().GetProperty_ColumnLayout() == TDocumentColumnLayout::clDownThenAcross;
}

void TReportGenerator::Run(TWebCanvas& ACanvas) {
    Canvas = &ACanvas;
    Report& R = Rep();
    bool Continue = true;
    R.BeforeExecute(Continue);
    if (!Continue)
        return;
    // Growing texts measure on the canvas drawn on, while the report is generated.
    struct TTextCanvas {
        TControlDocument& Doc;
        TWebCanvas* Saved;
        // As a destructor this also runs when a pass throws, so the report never keeps a pointer
        // to a canvas that may be gone.
        ~TTextCanvas() { Doc.TextCanvas = Saved; }
    } Restore{R, R.TextCanvas};
    R.TextCanvas = TopGenerator()->Canvas ? TopGenerator()->Canvas : &ACanvas;
    if (R.IsSubDocument()) {
        ProcessAllBands(TPass::gpFinalPrint, true);
    } else {
        auto* Pdf = dynamic_cast<TPDFCanvas*>(&ACanvas);
        if (Pdf)
            Pdf->OpenDocument(static_cast<std::int32_t>(R.fPageSize), static_cast<std::int32_t>(R.fPageOrientation),
                              R.fPageWidth, R.fPageHeight);
        // The order matters: the second pass needs the group heights and line counts of the first,
        // and the third needs the page ends and page count of the second.
        for (TPass Pass : {TPass::gpPreProcess1, TPass::gpPreprocess2, TPass::gpFinalPrint})
            ProcessAllBands(Pass, true);
        if (Pdf)
            Pdf->CloseDocument();
    }
    R.AfterExecute();
}

void TReportGenerator::FireRowEvent(bool NewRow) {
    if (!Canvas)
        return;
    if (const auto& Event = NewRow ? Canvas->OnNewRow : Canvas->OnEndRow)
        Event(*Canvas);
}

// Runs one pass, once per batch for a top report's later passes. The second parameter is ignored,
// as PrepareForTheNextBatch decides from the pass whether parameters are bound again.
void TReportGenerator::ProcessAllBands(TWebDocumentGeneratorPass Pass, bool) {
    Report& R = Rep();
    CurrentPass = Pass;
    PrepareForTheNextBatch(true);
    do {
        IncrementLineNo(btDocumentHeader);
        if (IncrementProcessedLineNo(btDocumentHeader))
            ProcessBand(btDocumentHeader, false);
        if (!(EndOfDocument && !R.fDataSource.empty())) {
            SkipToStartingOffset();
            while (!EndOfDocument) {
                IncrementLineNo(btDetail);
                GenerateGroupHeaderBands(true);
                if (IncrementProcessedLineNo(btDetail))
                    ProcessBand(btDetail, false);
                GenerateGroupFooterBands(true);
                NextDetailRecord();
            }
        }
        IncrementLineNo(btDocumentFooter);
        if (IncrementProcessedLineNo(btDocumentFooter))
            ProcessBand(btDocumentFooter, false);
        // Raises CurrentBatchInx and resets for the next slice. With one batch it goes from 1 to
        // 2, which ends the loop. In the first pass it returns at once, and the loop ends because
        // of the pass.
        PrepareForTheNextBatch(false);
    } while (CurrentBatchInx <= TotalBatchCount && Pass != TPass::gpPreProcess1 && IsTopReport());
    DoneBatch();
    FireRowEvent(false);
    // Kept for the passes to come. The counters are still filled because PrepareForTheNextBatch
    // returned before its reset when no batch was left.
    if (Pass == TPass::gpPreProcess1)
        for (std::int32_t Type = btGroupHeader9; Type <= btGroupFooter9; ++Type)
            R.ppTotalLineCounts[static_cast<std::size_t>(Type)] = R.LineNos[static_cast<std::size_t>(Type)];
    else if (Pass == TPass::gpPreprocess2)
        R.ppTotalPageCount = R.CurrentPage;
}

// The records before the starting offset are counted with their groups, without output.
void TReportGenerator::SkipToStartingOffset() {
    TWebDocument& Doc = *WebDocument;
    TAnyDBRecordset* Detail = Doc.BandRecordSet(btDetail);
    if (!Detail || Doc.fStartingOffset <= 0)
        return;
    Detail->MoveBy(Doc.fStartingOffset);
    EndOfDocument = Detail->EOF_();
    for (std::int32_t Skipped = 0; !EndOfDocument && Skipped < Doc.fStartingOffset; ++Skipped) {
        IncrementLineNo(btDetail);
        GenerateGroupHeaderBands(false);
        GenerateGroupFooterBands(false);
    }
}

void TReportGenerator::NextDetailRecord() {
    // Without a record set there is nothing to advance, so the detail loop runs just once.
    if (!WebDocument->BandRecordSet(btDetail)) {
        EndOfDocument = true;
        return;
    }
    if (EndOfDocument)
        return;
    // The stored totals and page ends hold only for the lines first counted. If the set yields
    // more records in a later pass, the extra ones are left out.
    if (IsTopReport() && CurrentPass != TPass::gpPreProcess1 &&
        DetailLineNo() == WebDocument->ppTotalLineCounts[btDetail]) {
        EndOfDocument = true;
        return;
    }
    TWebDocumentGenerator::NextDetailRecord();
}

// Called after the footer's line was counted, so reaching the total means the last group has just
// been printed and the set stays on it.
void TReportGenerator::NextGroupRecord(std::int32_t BandType) {
    TAnyDBRecordset* RecordSet = WebDocument->BandRecordSet(BandType);
    if (!RecordSet || RecordSet->EOF_())
        return;
    const auto Index = static_cast<std::size_t>(BandType);
    if (IsTopReport() && CurrentPass != TPass::gpPreProcess1 &&
        WebDocument->LineNos[Index] >= WebDocument->ppTotalLineCounts[Index])
        return;
    RecordSet->Next();
}

bool TReportGenerator::HeaderNeedsDrawing(TAbstractWebBand& Header) {
    const std::int32_t Line = DetailLineNo();
    std::int64_t LastDetail = Header.GetProperty_LastDetailLineNo();
    if (Line == 1)
        LastDetail = 1 - std::max(Header.GetProperty_CurrentGroupCount(), 0);
    return Header.GetProperty_LastGroupCount() + LastDetail == Line;
}

// The outermost group that starts at this line takes all groups inside it along. The loop ends
// after that one match, since the inner headers have then been handled.
void TReportGenerator::GenerateGroupHeaderBands(bool Process) {
    Report& R = Rep();
    for (std::int32_t Type = btGroupHeader9; Type <= btGroupHeader0; ++Type) {
        TAbstractWebBand* First = R.Band(Type);
        if (!First || !HeaderNeedsDrawing(*First))
            continue;
        for (std::int32_t Inner = Type; Inner <= btGroupHeader0; ++Inner) {
            TAbstractWebBand* Header = R.Band(Inner);
            if (!Header)
                continue;
            // These values and the line number are set before ProcessBand, which uses them: the
            // line number picks the group's measured height, and the first line tells whether a
            // header is repeated on a new page.
            Header->SetProperty_LastGroupCount(std::max(Header->GetProperty_CurrentGroupCount(), 0));
            Header->SetProperty_LastDetailLineNo(DetailLineNo());
            IncrementLineNo(Inner);
            if (Inner != Type)
                Header->SetProperty_LastGroupLineNo(Header->LineNo());
            if (Process && IncrementProcessedLineNo(Inner))
                ProcessBand(Inner, false);
        }
        return;
    }
}

void TReportGenerator::GenerateGroupFooterBands(bool Process) {
    Report& R = Rep();
    for (std::int32_t Type = btGroupFooter9; Type >= btGroupFooter0; --Type) {
        TAbstractWebBand* Last = R.Band(Type);
        if (!Last || std::int64_t(Last->GetProperty_LastDetailLineNo()) + Last->GetProperty_CurrentGroupCount() !=
                         DetailLineNo())
            continue;
        for (std::int32_t Inner = btGroupFooter0; Inner <= Type; ++Inner) {
            TAbstractWebBand* Footer = R.Band(Inner);
            if (!Footer)
                continue;
            Footer->SetProperty_LastDetailLineNo(DetailLineNo());
            IncrementLineNo(Inner);
            if (Process && IncrementProcessedLineNo(Inner))
                ProcessBand(Inner, false);
        }
        // The count record sets move on only after all footers are printed; during the printing
        // they still stand on the groups being closed.
        for (std::int32_t Inner = btGroupFooter0; Inner <= Type; ++Inner)
            if (R.Band(Inner))
                NextGroupRecord(Inner);
        return;
    }
}

// Resets data, counters and position for a pass or for the next slice of it. Each early return
// leaves the counters as the finished batch left them, and ProcessAllBands then reads its totals
// from them.
void TReportGenerator::PrepareForTheNextBatch(bool FirstBatch) {
    Report& R = Rep();
    // BeginNewPage inserts pages in the laying-out pass too, so the canvas stays disabled until
    // the final pass.
    if (Canvas)
        Canvas->Disabled = CurrentPass != TPass::gpFinalPrint;
    if (CurrentPass == TPass::gpPreProcess1) {
        if (!FirstBatch)
            return;
        R.ppBandsTotalHeight = 0;
    }
    // A sub-report is one slice drawn inside its master's page.
    if (!IsTopReport() && !FirstBatch)
        return;
    // Must come before CurrentBatchInx is raised, because it takes that value as the number of
    // slices already printed.
    SetDocumentOriginOffset(FirstBatch);
    if (!IsTopReport()) {
        CurrentBatchInx = TotalBatchCount = 1;
        R.CurrentPage = 1;
    } else {
        CalculateTotalNumberOfBatches();
        if (FirstBatch) {
            CurrentBatchInx = 1;
            R.CurrentPage = 1;
        } else if (++CurrentBatchInx > TotalBatchCount) {
            return;
        }
    }
    EndOfDocument = false;
    // Parameters are bound again in the first pass only; the later ones work with the same
    // binding.
    ResetDataSource(CurrentPass == TPass::gpPreProcess1);
    InitDBFields();
    R.LineNos.fill(0);
    R.ProcessedLineNos.fill(0);
    // Later passes read the totals and the group heights, and the final one reads the page ends
    // recorded by the second, so none of these may be cleared after the first pass.
    if (CurrentPass == TPass::gpPreProcess1) {
        R.ppTotalLineCounts.fill(0);
        R.ppPageFootersLineNo.clear();
        for (TAbstractWebBand* Band : R.Bands)
            if (Band) {
                Band->ppGroupHeights.Clear();
                Band->ppGroupFirstDetailHeights.Clear();
            }
    }
    for (TAbstractWebBand* Band : R.Bands) {
        if (!Band)
            continue;
        Band->SetProperty_LastGroupCount(0);
        Band->SetProperty_LastDetailLineNo(0);
        // Bands nested inside controls keep group counters too and would carry them over from the
        // previous pass.
        ForEachBeneath(*Band, [&](TWebControl& Control) {
            if (auto* Inner = dynamic_cast<TAbstractWebBand*>(&Control)) {
                Inner->SetProperty_LastGroupCount(0);
                Inner->SetProperty_LastDetailLineNo(0);
            } else if (auto* Sub = dynamic_cast<TWebSubDocument*>(&Control);
                       Sub && Sub->SubDocument && CurrentPass == TPass::gpPreProcess1) {
                Sub->SubDocument->ppBandsTotalHeight = 0;
            }
        });
    }
    R.CurrentTop = R.TopOffset;
    R.CurrentLeft = R.LeftOffset;
    R.CurrentColumn = 1;
    FireRowEvent(true);
    if (CurrentBatchInx <= TotalBatchCount)
        BeginNewPage(TReasonToGoToNewPage::rnReportFirstPage);
}

// Sets where the layout begins. A later slice moves the origin left, so that the part beyond the
// right edge lands on the page. A sub-report begins inside the border of its control.
void TReportGenerator::SetDocumentOriginOffset(bool FirstBatch) {
    Report& R = Rep();
    if (IsTopReport()) {
        if (FirstBatch) {
            R.LeftOffset = R.fLeftMargin;
            R.TopOffset = R.fTopMargin;
        } else {
            // With a page of 210000 and margins of 10000, 190000 is printable. For the second
            // slice the origin is 10000 - 190000 = -180000, so a control at 190000 from the origin
            // appears at the left margin.
            const std::int64_t Printable = std::int64_t(R.fPageWidth) - R.fLeftMargin - R.fRightMargin;
            R.LeftOffset = Clamped(R.fLeftMargin - Printable * CurrentBatchInx);
        }
    } else if (FirstBatch) {
        TWebControl& Control = *R.SubDocumentControl;
        const std::int32_t Border = Control.GetProperty_BorderWidth();
        R.LeftOffset = Clamped(std::int64_t(Control.GetProperty_dynLeft()) + Border);
        R.TopOffset = Clamped(std::int64_t(Control.GetProperty_dynTop()) + Border);
    }
}

void TReportGenerator::DoneBatch() {
    // A sub-report draws inside its master's clips, which stay.
    if (IsFinalPass() && Canvas && IsTopReport())
        Canvas->ClearClipRectStack();
}

void TReportGenerator::ResetCoordinates(TAbstractWebBand& Band) {
    Band.ResetVCoordinates();
    Band.ResetHCoordinates();
}

// In the first pass the band is only measured. Later, the loop makes room and prints one segment
// per turn: with 60000 left on the page, a band of 100000 prints 60000, then 40000 on the next
// page.
void TReportGenerator::ProcessBand(std::int32_t BandType, bool SpareBand) {
    Report& R = Rep();
    CurrentBandType = BandType;
    TAbstractWebBand* Band = R.Band(BandType);
    // The step at the end still runs without a band, so a report that has no footer band still
    // closes its last page.
    if (!Band) {
        if (IsTopReport() && CurrentPass != TPass::gpPreProcess1)
            PageEndStep(BandType);
        return;
    }
    if (!(CurrentPass == TPass::gpPreProcess1 && EndOfDocument))
        R.RecalculateExpressions(Band->Kind);
    if (CurrentPass == TPass::gpPreProcess1) {
        UpdateGroupHeights(BandType);
        return;
    }
    BandHeightAlreadyPrinted = 0;
    PrintingBandFirstSeg = true;
    for (;;) {
        ResetCoordinates(*Band);
        TReasonToGoToNewPage Reason = TReasonToGoToNewPage::rnNoRoomLeft;
        // Repeated headers take up space on the new page, so the room is checked a second time.
        // The true argument keeps a forced break before the band from firing again.
        if (SwitchToNewPageOrColumnIfRequired(Reason, false) && RepeatHeaderBandsIfRequired(Reason)) {
            ResetCoordinates(*Band);
            SwitchToNewPageOrColumnIfRequired(Reason, true);
        }
        // The position may have changed since the last reset, so the coordinates are taken anew
        // before printing.
        ResetCoordinates(*Band);
        // A segment of height 0 ends the loop as well; otherwise a band that makes no progress
        // would turn pages without end.
        if (PrintMainBand(SpareBand) <= 0 || EntireBandAreaPrinted())
            break;
    }
    // A new page already sets row and column, so the column move is only considered when no page
    // was forced.
    if (NeedToForcePageBreakAfter()) {
        BeginNewPage(TReasonToGoToNewPage::rnForcedAfter);
        RepeatHeaderBandsIfRequired(TReasonToGoToNewPage::rnForcedAfter);
    } else if (R.IsMultiColumn() && NeedToGoToNewRowColumnAfter()) {
        if (DownThenAcross())
            MoveToNextColumn();
        else
            MoveToNextRow();
    }
    if (IsTopReport())
        PageEndStep(BandType);
}

// Decides whether the page is complete after a band. The report footer always ends it. In the
// final pass a detail line can too, so the page footer is printed while the data still stands on
// the page's last record.
void TReportGenerator::PageEndStep(std::int32_t BandType) {
    Report& R = Rep();
    bool EndsPage = BandType == btDocumentFooter;
    if (!EndsPage && BandType == btDetail && IsFinalPass()) {
        const auto Page = static_cast<std::size_t>(R.CurrentPage - 1);
        if (R.CurrentPage >= 1 && Page < R.ppPageFootersLineNo.size()) {
            const std::int64_t EndLine =
                std::int64_t(R.ppPageFootersLineNo[Page]) - (R.CurrentPage < R.ppTotalPageCount);
            TAbstractWebBand* Footer = R.Band(btDocumentFooter);
            // On the last detail line the page stays open for a report footer that will follow on
            // it; it ends here only if there is no footer band or the footer starts a page of its
            // own.
            EndsPage = DetailLineNo() == EndLine && (DetailLineNo() < R.ppTotalLineCounts[btDetail] || !Footer ||
                                                     ForcesBefore(Footer->fForceNewPage));
        }
    }
    if (EndsPage)
        EndPage();
    // BeginNewPage leaves the page header off the page with the report header. Where the option
    // allows both, it is printed here below the report header, with the band state stacked because
    // the report header is still being processed.
    if (BandType == btDocumentHeader && R.Band(btPageHeader) && R.Band(btDocumentHeader) &&
        (R.fPageHeader == TPageHeaderFooterOption::poAllPages ||
         R.fPageHeader == TPageHeaderFooterOption::poNotWithReportFooter)) {
        PushCurrentBandState();
        ProcessBand(btPageHeader, false);
        PopCurrentBandState();
    }
}

// Nothing printed also counts as finished, which ends the loop in ProcessBand.
bool TReportGenerator::EntireBandAreaPrinted() {
    TAbstractWebBand* Band = CurrentBand();
    return BandHeightAlreadyPrinted == 0 || !Band || BandHeightAlreadyPrinted >= Band->GetProperty_dynHeight();
}

// Adds the band's height to the report total and to every enclosing group. A header of 10000 with
// three details of 8000 and a footer of 5000 gives a whole-group height of 39000 and a
// first-detail height of 10000 + 8000 = 18000.
void TReportGenerator::UpdateGroupHeights(std::int32_t BandType) {
    if (InRepeatHeaderBands || BandType == btPageHeader || BandType == btPageFooter)
        return;
    Report& R = Rep();
    TAbstractWebBand& Band = *R.Band(BandType);
    ResetCoordinates(Band);
    const std::int32_t Height = Band.GetProperty_dynHeight();
    R.ppBandsTotalHeight = Clamped(std::int64_t(R.ppBandsTotalHeight) + Height);
    if (Band.IsGroupBand()) {
        Band.ppGroupHeights.Add(Height);
        Band.ppGroupFirstDetailHeights.Add(Height);
        Band.ppGroupFirstDetailDone = false;
    }
    for (std::int32_t Type = btGroupHeader9; Type <= LastEnclosingHeader(BandType); ++Type) {
        TAbstractWebBand* Header = R.Band(Type);
        // Each printed group has one entry, and the header's line number minus one picks the
        // current one. A header that has not been counted yet gives -1 and is passed over.
        const std::int32_t Index = Header ? Header->LineNo() - 1 : -1;
        if (Index < 0 || Index >= Header->ppGroupHeights.Count())
            continue;
        Header->ppGroupHeights.SetItems(Index, Clamped(std::int64_t(Header->ppGroupHeights.GetItems(Index)) + Height));
        if (!Header->ppGroupFirstDetailDone)
            Header->ppGroupFirstDetailHeights.SetItems(
                Index, Clamped(std::int64_t(Header->ppGroupFirstDetailHeights.GetItems(Index)) + Height));
        // Set after adding, so the first detail is included and the following ones are not.
        if (BandType == btDetail)
            Header->ppGroupFirstDetailDone = true;
    }
}

std::int32_t TReportGenerator::LastEnclosingHeader(std::int32_t BandType) const {
    // One below the first header makes the callers' loops run zero times.
    if (BandType == btDocumentHeader || BandType == btGroupHeader9 || BandType == btDocumentFooter)
        return btGroupHeader9 - 1;
    return IsGroupHeader(BandType) ? BandType - 1 : btGroupHeader0;
}

bool TReportGenerator::RepeatHeaderBandsIfRequired(TReasonToGoToNewPage Reason) {
    if (InRepeatHeaderBands || (Reason != TReasonToGoToNewPage::rnForcedAfter && DetailLineNo() == 1))
        return false;
    Report& R = Rep();
    const std::int64_t Line = DetailLineNo() + (Reason == TReasonToGoToNewPage::rnForcedAfter ? 1 : 0);
    bool Repeated = false;
    InRepeatHeaderBands = true;
    try {
        for (std::int32_t Type = btGroupHeader9; Type <= LastEnclosingHeader(CurrentBandType); ++Type) {
            TAbstractWebBand* Header = R.Band(Type);
            if (!Header || !Header->fRepeatBand)
                continue;
            const std::int64_t First = Header->GetProperty_LastDetailLineNo();
            if (DetailLineNo() < First || Line >= First + Header->GetProperty_CurrentGroupCount())
                continue;
            // The interrupted band's type and printed height are stacked, as ProcessBand
            // overwrites them. The page position is not restored, so the band continues below the
            // repeated header.
            PushCurrentBandState();
            ProcessBand(Type, false);
            PopCurrentBandState();
            Repeated = true;
        }
    } catch (...) {
        // If the flag stayed set after an error, no later page would repeat its headers.
        InRepeatHeaderBands = false;
        throw;
    }
    InRepeatHeaderBands = false;
    return Repeated;
}

// Makes room for the current band and answers true when it moved to a new page or a new column,
// which is the caller's cue to repeat headers. Reason changes only with a new page. The causes are
// tested in order: hard break, forced break, then lack of room.
bool TReportGenerator::SwitchToNewPageOrColumnIfRequired(TReasonToGoToNewPage& Reason, bool JustRepeated) {
    Report& R = Rep();
    // A sub-report starts no pages: its master's page holds it.
    auto NewPage = [&](TReasonToGoToNewPage Why) {
        if (!IsTopReport())
            return false;
        BeginNewPage(Why);
        Reason = Why;
        return true;
    };
    // Set while the previous segment was being measured; cleared before use so that one break
    // starts at most one page.
    if (HardPageBreakEncountered) {
        HardPageBreakEncountered = false;
        return NewPage(TReasonToGoToNewPage::rnHardPageBreak);
    }
    // Headers repeated on the page a forced break began belong with the band: no second break.
    if (!JustRepeated && NeedToForcePageBreakBefore())
        return NewPage(TReasonToGoToNewPage::rnForcedBefore);
    if (R.IsMultiColumn() && IsColumnBand(CurrentBandType)) {
        // Across, then down: stay in the row while a column is free, else begin a row and take a
        // new page only if that row does not fit. A mere new row answers false, so no headers are
        // repeated for it.
        if (!DownThenAcross()) {
            if (R.CurrentColumn <= R.fColumnCount && !NeedToGoToNewRowColumnBefore() && !NoRoomLeftForAnExtraColumn())
                return false;
            MoveToNextRow();
            return NoRoomLeftForAnExtraRow() && NewPage(TReasonToGoToNewPage::rnNoRoomLeft);
        }
        // Down, then across: a full column leads to the next one, and a page is started only when
        // the columns are used up. A new column answers true, so its top gets the repeated
        // headers.
        if (!NoRoomLeftForAnExtraRow() && !NeedToGoToNewRowColumnBefore())
            return false;
        MoveToNextColumn();
        if (R.CurrentColumn <= R.fColumnCount && !NoRoomLeftForAnExtraColumn())
            return true;
        return NewPage(TReasonToGoToNewPage::rnNoRoomLeft);
    }
    return NoRoomLeftForAnExtraRow() && NewPage(TReasonToGoToNewPage::rnNoRoomLeft);
}

// A blank page satisfies the break already, and a continued segment must not trigger it again;
// without these two tests empty pages would appear.
bool TReportGenerator::NeedToForcePageBreakBefore() {
    TAbstractWebBand* Band = CurrentBand();
    return Band && !Rep().PageIsBlank && PrintingBandFirstSeg && ForcesBefore(Band->fForceNewPage);
}

// After the last detail line no break is forced, so the report does not gain an empty page at its
// end.
bool TReportGenerator::NeedToForcePageBreakAfter() {
    TAbstractWebBand* Band = CurrentBand();
    return Band && DetailLineNo() < WebDocument->ppTotalLineCounts[btDetail] && ForcesAfter(Band->fForceNewPage);
}

// At the top of a fresh column the request is already met, hence the test of NewColumn.
bool TReportGenerator::NeedToGoToNewRowColumnBefore() {
    TAbstractWebBand* Band = CurrentBand();
    return Band && PrintingBandFirstSeg && !Rep().NewColumn &&
           (Band->fNewRowOrColumn == TNewRowColumnType::rcBefore ||
            Band->fNewRowOrColumn == TNewRowColumnType::rcBeforeAndAfter);
}

// Asked once the band is printed: whether it asks for a new row or column after itself.
bool TReportGenerator::NeedToGoToNewRowColumnAfter() {
    TAbstractWebBand* Band = CurrentBand();
    return Band && (Band->fNewRowOrColumn == TNewRowColumnType::rcAfter ||
                    Band->fNewRowOrColumn == TNewRowColumnType::rcBeforeAndAfter);
}

bool TReportGenerator::NoRoomLeftForAnExtraColumn() {
    Report& R = Rep();
    if (!R.IsMultiColumn())
        return true;
    // In this layout the report footer and the continued part of a split band begin a row of their
    // own.
    if (!DownThenAcross() && (CurrentBandType == btDocumentFooter || !PrintingBandFirstSeg ||
                              (R.CurrentTop < PageBodyTop() && R.CurrentColumn > 1)))
        return true;
    // Only the left edge is compared: on a page of 210000 with a right margin of 10000, a column
    // starting at 200000 or beyond has no room.
    return std::int64_t(R.CurrentLeft) >= std::int64_t(R.fPageWidth) - R.fRightMargin;
}

// Compares the height that must stay together with what is left above the page footer. With the
// body ending at 287000, a group of 39000 at 270000 would reach 309000, so it does not fit.
bool TReportGenerator::NoRoomLeftForAnExtraRow() {
    Report& R = Rep();
    TAbstractWebBand* Band = CurrentBand();
    std::int64_t Needed = 0;
    // On a blank page nothing is demanded. A group taller than a page is therefore split rather
    // than pushed to one new page after another.
    if (Band && PrintingBandFirstSeg && !R.PageIsBlank) {
        const bool ColumnHeight = R.IsMultiColumn() && DownThenAcross();
        const std::int32_t Index = Band->LineNo() - 1;
        auto Recorded = [&](const _IntegerList& Heights) -> std::int64_t {
            // In columns filled downwards only the band's own height counts, not that of its
            // group.
            if (ColumnHeight)
                return Band->GetProperty_dynHeight();
            return Index >= 0 && Index < Heights.Count() ? Heights.GetItems(Index) : Band->GetProperty_dynHeight();
        };
        switch (Band->GroupKeepTogether) {
        case TGroupKeepTogether::gktNone:
            Needed = Band->fKeepTogether ? Band->GetProperty_dynHeight() : 0;
            break;
        case TGroupKeepTogether::gktWholeGroup:
            Needed = Recorded(Band->ppGroupHeights);
            break;
        case TGroupKeepTogether::gktHearWithFirstBand:
            Needed = Recorded(Band->ppGroupFirstDetailHeights);
            break;
        }
    }
    // A band with height left needs some room: at the body's very bottom it would print an
    // empty segment and be lost.
    if (Band && !R.PageIsBlank && BandHeightAlreadyPrinted < Band->GetProperty_dynHeight())
        Needed = std::max<std::int64_t>(Needed, 1);
    // The flag is raised before PageBodyBottom is asked, because a page footer left off next to
    // the report footer gives back its height. If there is still no room, the flag is taken back.
    if (CurrentBandType == btDocumentFooter) {
        if (R.PageHeaderPrinted && WithoutFooter(R.fPageHeader))
            return true;
        ReportFooterPrintedOnCurrentPage = true;
        const bool NoRoom = std::int64_t(R.CurrentTop) + Needed > PageBodyBottom();
        if (NoRoom)
            ReportFooterPrintedOnCurrentPage = false;
        return NoRoom;
    }
    return std::int64_t(R.CurrentTop) + Needed > PageBodyBottom();
}

// Moves right by column width plus spacing: from 10000 with 60000 and 5000 to 75000. In columns
// filled downwards the top also returns to ColumnTop, while across the page it stays, as the row
// is the same.
void TReportGenerator::MoveToNextColumn() {
    Report& R = Rep();
    if (!R.IsMultiColumn())
        return;
    if (DownThenAcross()) {
        R.CurrentTop = R.ColumnTop;
        R.NewColumn = true;
    }
    ++R.CurrentColumn;
    R.CurrentLeft = Clamped(std::int64_t(R.CurrentLeft) + R.fColumnWidth + R.fColumnSpacing);
}

// Moves below the current band. For bands laid across, the tallest one in the row decides the
// step, so the next row clears all of them.
void TReportGenerator::MoveToNextRow() {
    Report& R = Rep();
    FireRowEvent(false);
    TAbstractWebBand* Band = CurrentBand();
    const std::int64_t Height = Band ? Band->GetProperty_dynHeight() : 0;
    if (!R.IsMultiColumn() || !IsColumnBand(CurrentBandType)) {
        R.CurrentTop = Clamped(R.CurrentTop + Height + R.fRowSpacing);
        R.CurrentLeft = R.LeftOffset;
    } else if (DownThenAcross()) {
        R.CurrentTop = Clamped(R.CurrentTop + Height + R.fRowSpacing);
    } else {
        R.CurrentTop = Clamped(std::int64_t(R.CurrentTop) + MaxHeightInCurrentRow + R.fRowSpacing);
        R.CurrentLeft = R.LeftOffset;
        R.CurrentColumn = 1;
        MaxHeightInCurrentRow = 0;
    }
    FireRowEvent(true);
}

// Works out the visible part of a band that may be split. With 60000 of 100000 printed and a body
// starting at 30000, CurrentTop is -30000, so the band ends at 70000 and the segment is 70000 -
// 30000 = 40000.
TRect TReportGenerator::GetMainBandClipRect() {
    Report& R = Rep();
    TAbstractWebBand& Band = *CurrentBand();
    bool HardBreak = false;
    const std::int32_t Extent = Band.GetPrintExtent(BandHeightAlreadyPrinted, HardBreak);
    // Kept for the next turn of ProcessBand, where SwitchToNewPageOrColumnIfRequired starts the
    // page; this segment is still printed here.
    if (HardBreak)
        HardPageBreakEncountered = true;
    TRect Clip = Band.absBoundingRect();
    Clip.Top = Clamped(std::int64_t(Clip.Top) + BandHeightAlreadyPrinted);
    const std::int64_t Bottom = std::min<std::int64_t>(PageBodyBottom(), std::int64_t(R.CurrentTop) + Extent);
    const std::int64_t Top = std::max<std::int64_t>(PageBodyTop(), R.CurrentTop);
    Clip.Bottom = Clamped(Clip.Top + std::max<std::int64_t>(0, Bottom - Top));
    return Clip;
}

std::int32_t TReportGenerator::PrintMainBand(bool SpareBand) {
    Report& R = Rep();
    // Moves the band's top up by what is already printed, so the rest lines up with the page.
    // MoveToNextRow later adds the full height: -30000 + 100000 leaves the position at 70000,
    // right below the remaining 40000.
    R.CurrentTop = Clamped(std::int64_t(R.CurrentTop) - BandHeightAlreadyPrinted);
    const TRect Clip = GetMainBandClipRect();
    const std::int32_t Segment = Clip.Bottom - Clip.Top;
    DoPrint(CurrentBandType, Clip, SpareBand);
    if (R.MoveLayout) {
        if (!R.IsMultiColumn() || !IsGroupOrDetail(CurrentBandType) || DownThenAcross()) {
            MoveToNextRow();
        } else {
            if (TAbstractWebBand* Band = CurrentBand())
                MaxHeightInCurrentRow = std::max(MaxHeightInCurrentRow, Band->GetProperty_dynHeight());
            MoveToNextColumn();
        }
    }
    // Clearing the flag holds the layout in place for one segment only.
    R.MoveLayout = true;
    BandHeightAlreadyPrinted = Clamped(std::int64_t(BandHeightAlreadyPrinted) + Segment);
    PrintingBandFirstSeg = false;
    // Columns begin below the report or page header, so later columns return to this height.
    if (CurrentBandType == btDocumentHeader || CurrentBandType == btPageHeader)
        R.ColumnTop = R.CurrentTop;
    return Segment;
}

// Fires the band's events in each pass that prints, but draws only in the final one and within
// Clip. A spare band is made invisible for the drawing; its visibility and the clip are restored
// on an error too.
void TReportGenerator::DoPrint(std::int32_t BandType, const TRect& Clip, bool SpareBand) {
    Report& R = Rep();
    TAbstractWebBand* Band = R.Band(BandType);
    if (Band && Canvas && Band->DoOnBeforePrint(*Canvas)) {
        if (IsFinalPass() && R.PrintBand) {
            const std::uint8_t Visible = Band->fVisible;
            Canvas->PushClipRect(Clip);
            try {
                if (SpareBand)
                    Band->fVisible = 0;
                Band->Draw(*Canvas);
            } catch (...) {
                Band->fVisible = Visible;
                Canvas->PopClipRect();
                throw;
            }
            Band->fVisible = Visible;
            Canvas->PopClipRect();
        }
        R.PrintBand = true;
    }
    if (Band && Canvas)
        Band->DoOnAfterPrint(*Canvas);
    // The column now holds a band, so a request for a new column before the next band is obeyed
    // again.
    if (IsGroupOrDetail(BandType))
        R.NewColumn = false;
    ReportFooterPrintedOnCurrentPage = BandType == btDocumentFooter;
    R.PageIsBlank = false;
}

// Closes the current page and opens the next. The two report header and footer flags are set
// twice: first for the page being closed, since EndPage decides on its page footer from them, then
// for the new page, whose page header and body height depend on them.
void TReportGenerator::BeginNewPage(TReasonToGoToNewPage Reason) {
    if (!IsTopReport())
        return;
    Report& R = Rep();
    const bool HasHeader = R.Band(btDocumentHeader) != nullptr, HasFooter = R.Band(btDocumentFooter) != nullptr;
    const bool First = Reason == TReasonToGoToNewPage::rnReportFirstPage;
    if (!First) {
        if (HasHeader)
            ReportHeaderPrintedOnCurrentPage = ReportHeaderPrintedOnCurrentPage || CurrentBandType == btDocumentHeader;
        if (HasFooter)
            ReportFooterPrintedOnCurrentPage =
                CurrentBandType == btDocumentFooter &&
                (Reason == TReasonToGoToNewPage::rnForcedAfter ||
                 ((Reason == TReasonToGoToNewPage::rnNoRoomLeft || Reason == TReasonToGoToNewPage::rnHardPageBreak) &&
                  !PrintingBandFirstSeg));
    } else if (CurrentBatchInx == 1) {
        ReportHeaderPrintedOnCurrentPage = ReportFooterPrintedOnCurrentPage = false;
    }
    // The very first page has none before it to close. The first page of a later slice does, so it
    // ends that page and inserts another.
    if (!First || CurrentBatchInx > 1) {
        EndPage();
        if (auto* Pdf = dynamic_cast<TPDFCanvas*>(Canvas))
            Pdf->InsertNewPage();
        ++R.CurrentPage;
    }
    if (First) {
        ReportFooterPrintedOnCurrentPage = false;
        ReportHeaderPrintedOnCurrentPage = HasHeader;
    } else {
        if (HasFooter)
            ReportFooterPrintedOnCurrentPage = CurrentBandType == btDocumentFooter;
        if (HasHeader)
            ReportHeaderPrintedOnCurrentPage =
                CurrentBandType == btDocumentHeader && Reason != TReasonToGoToNewPage::rnForcedAfter;
    }
    if (IsFinalPass() && Canvas)
        Canvas->PushClipRect(R.GetPageClipRect());
    // Reset before the page header is printed, because PrintPageBand skips a band already marked
    // as printed.
    R.PageIsBlank = true;
    R.NewColumn = true;
    R.PageHeaderPrinted = R.PageFooterPrinted = false;
    R.CurrentColumn = 1;
    if (PageHeaderRequired())
        PrintPageBand(btPageHeader, R.fTopMargin);
    // Set after the page header, which leaves the position at its own top. The body starts below
    // it, or at the origin when no header is due.
    R.CurrentTop = Clamped(std::int64_t(R.TopOffset) + PageHeaderHeight());
    R.CurrentLeft = R.LeftOffset;
    R.ColumnTop = R.CurrentTop;
}

void TReportGenerator::EndPage() {
    if (!IsTopReport())
        return;
    Report& R = Rep();
    // Recorded in the laying-out pass only; PageEndStep looks these lines up in the final pass.
    if (CurrentPass == TPass::gpPreprocess2 && !R.PageFooterPrinted)
        R.ppPageFootersLineNo.push_back(DetailLineNo());
    if (PageFooterRequired())
        PrintPageBand(btPageFooter, Clamped(std::int64_t(R.fPageHeight) - R.fBottomMargin - PageFooterHeight()));
    if (IsFinalPass() && Canvas)
        Canvas->ClearClipRectStack();
}

// The page header or footer, once per page, at Top; the layout position is kept.
void TReportGenerator::PrintPageBand(std::int32_t BandType, std::int32_t Top) {
    Report& R = Rep();
    // A reference to the flag of this band, so the assignment at the end marks the right one. A
    // second EndPage on the same page then prints no second footer.
    bool& Printed = BandType == btPageHeader ? R.PageHeaderPrinted : R.PageFooterPrinted;
    TAbstractWebBand* Band = R.Band(BandType);
    if (Printed || !Band)
        return;
    const std::int32_t SavedTop = R.CurrentTop, SavedLeft = R.CurrentLeft;
    R.CurrentTop = Top;
    R.CurrentLeft = R.LeftOffset;
    ResetCoordinates(*Band);
    if (!(CurrentPass == TPass::gpPreProcess1 && EndOfDocument)) {
        try {
            R.RecalculateExpressions(Band->Kind);
        } catch (const std::exception&) {
            // A page header or footer whose expressions fail is printed with its last values.
        }
    }
    // The earlier passes only mark the band as printed; its place on the page is reserved through
    // the header and footer heights.
    if (IsFinalPass() && Canvas && Band->DoOnBeforePrint(*Canvas)) {
        Canvas->PushClipRect(Band->absBoundingRect());
        try {
            Band->Draw(*Canvas);
        } catch (...) {
            Canvas->PopClipRect();
            throw;
        }
        Canvas->PopClipRect();
        Band->DoOnAfterPrint(*Canvas);
    }
    // Only the footer gives the position back. After a page header, BeginNewPage sets it itself.
    if (BandType == btPageFooter) {
        R.CurrentTop = SavedTop;
        R.CurrentLeft = SavedLeft;
    }
    Printed = true;
}

// On the page with the report header this answers false; PageEndStep prints the page header there
// if the option allows it.
bool TReportGenerator::PageHeaderRequired() const {
    const Report& R = Rep();
    return R.Band(btPageHeader) && !ReportHeaderPrintedOnCurrentPage &&
           !(ReportFooterPrintedOnCurrentPage && WithoutFooter(R.fPageHeader));
}

bool TReportGenerator::PageFooterRequired() const {
    const Report& R = Rep();
    return R.Band(btPageFooter) && !(ReportHeaderPrintedOnCurrentPage && WithoutHeader(R.fPageFooter)) &&
           (!ReportFooterPrintedOnCurrentPage || R.fPageFooter == TPageHeaderFooterOption::poAllPages ||
            R.fPageFooter == TPageHeaderFooterOption::poNotWithReportHeader);
}

// The height follows the flags of the moment, so the body's limits change as soon as a report
// header or footer is noted on the page.
std::int32_t TReportGenerator::PageHeaderHeight() const {
    return PageHeaderRequired() ? Rep().Band(btPageHeader)->GetProperty_dynHeight() : 0;
}

std::int32_t TReportGenerator::PageFooterHeight() const {
    return PageFooterRequired() ? Rep().Band(btPageFooter)->GetProperty_dynHeight() : 0;
}

std::int32_t TReportGenerator::PageBodyTop() const {
    return Clamped(std::int64_t(Rep().TopOffset) + PageHeaderHeight());
}

// On a page of 297000 with a bottom margin of 10000 and a page footer of 15000, the body ends at
// 272000.
std::int32_t TReportGenerator::PageBodyBottom() const {
    const Report& R = Rep();
    return Clamped(std::int64_t(R.fPageHeight) - R.fBottomMargin - PageFooterHeight());
}

// Saves the interrupted band's state and starts the next band from defaults. Each call needs its
// PopCurrentBandState; the page position is not part of the state.
void TReportGenerator::PushCurrentBandState() {
    PrinterBandStates.push_back(
        {CurrentBandType, PrintingBandFirstSeg, BandHeightAlreadyPrinted, MaxHeightInCurrentRow});
    ResetCurrentBandState();
}

void TReportGenerator::PopCurrentBandState() {
    // An empty stack leaves the current state untouched.
    if (PrinterBandStates.empty())
        return;
    const TPrinterBandState State = PrinterBandStates.back();
    PrinterBandStates.pop_back();
    CurrentBandType = State.CurrentBandType;
    PrintingBandFirstSeg = State.PrintingBandFirstSeg;
    BandHeightAlreadyPrinted = State.BandHeightAlreadyPrinted;
    MaxHeightInCurrentRow = State.MaxHeightInCurrentRow;
}

void TReportGenerator::ResetCurrentBandState() {
    const TPrinterBandState Defaults;
    CurrentBandType = Defaults.CurrentBandType;
    PrintingBandFirstSeg = Defaults.PrintingBandFirstSeg;
    BandHeightAlreadyPrinted = Defaults.BandHeightAlreadyPrinted;
    MaxHeightInCurrentRow = Defaults.MaxHeightInCurrentRow;
}

} // namespace ombrel
