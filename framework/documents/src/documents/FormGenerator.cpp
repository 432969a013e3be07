// The form generator: bands written as HTML over the records of the current page, in columns
// across or down, with group headers and footers around the groups.
#include "Form.h"

#include "AbstractWebBand.h"
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include "WebBands.h"
#include "WebSubDocument.h"
#include "WebSubDocuments.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace ombrel {

namespace {

// Writes a form's bands as HTML. Run wraps one or two passes of ProcessAllBands in the outer divs;
// each pass resets the line counters, then takes every detail record through the group headers,
// the detail band and the group footers. ProcessBand picks the row and column, PrintMainBand moves
// the layout on, and DoPrint fires the events and draws in the final pass. The passes share
// ppDetailCount, a queue of row counts that the measuring pass fills and the final pass uses up.
// PreviousBandType marks whether a run of detail bands is still open.
bool IsVertical(TContentLayout Layout) {
    return Layout == TContentLayout::clVertical || Layout == TContentLayout::clVerticalFixed;
}

bool IsHorizontal(TContentLayout Layout) {
    return Layout == TContentLayout::clHorizontal || Layout == TContentLayout::clHorizontalFixed;
}

bool IsGroupType(std::int32_t Type) {
    return (Type >= btGroupHeader9 && Type <= btGroupHeader0) || (Type >= btGroupFooter0 && Type <= btGroupFooter9);
}

// Adds in 64 bits and clamps, so heights that sum past the 32-bit range stop at its edge:
// 2147483000 + 1000 gives 2147483647, not a negative number.
std::int32_t SaturatedSum(std::int32_t A, std::int32_t B) {
    const std::int64_t Sum = std::int64_t(A) + B;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Sum, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Clears the group bookkeeping of every band beneath Control and, in a measuring pass, the
// measured height of every sub-document.
void ResetNestedBands(TWebControl& Control, bool FirstPass) {
    if (auto* Band = dynamic_cast<TAbstractWebBand*>(&Control)) {
        Band->SetProperty_LastGroupCount(0);
        Band->SetProperty_LastDetailLineNo(0);
    }
    // Only a measuring pass zeroes the height; a later pass still finds what was summed up before
    // it.
    if (auto* Sub = dynamic_cast<TWebSubDocument*>(&Control); Sub && FirstPass && Sub->SubDocument)
        Sub->SubDocument->ppBandsTotalHeight = 0;
    for (std::int32_t I = 0; I < Control.ChildObjects->Count(); ++I)
        ResetNestedBands(*Control.ChildObjects->GetItems(I), FirstPass);
}

// The band without its print events (the generator fires them around it).
void DrawBand(TAbstractWebBand& Band, TWebCanvas& Canvas) {
    // An HTML canvas gets RenderHTML twice, with false before the children and true after them. If
    // the first call answers false, the children and the closing call are both skipped. Another
    // canvas needs IsPDF and a true answer from RenderPDF, or nothing beneath the band is drawn.
    const bool Html = dynamic_cast<THTMLCanvas*>(&Canvas) != nullptr;
    if (Html ? !Band.RenderHTML(Canvas, false) : !(Canvas.IsPDF() && Band.RenderPDF(Canvas)))
        return;
    for (std::int32_t I = 0; I < Band.ChildObjects->Count(); ++I)
        Band.ChildObjects->GetItems(I)->Draw(Canvas);
    if (Html)
        Band.RenderHTML(Canvas, true);
}

} // namespace

// The cast is unchecked: this generator may only be attached to a Form.
Form& TFormGenerator::Document() const { return static_cast<Form&>(*WebDocument); }

// The range is tested before the array is indexed, so a type such as -1 answers false instead of
// reading outside Bands.
bool TFormGenerator::HasBand(std::int32_t Type) const {
    return Type >= 0 && Type < cBandTypeCount && WebDocument->Bands[Type] != nullptr;
}

// WriteTableStart and WriteTableEnd both ask this to decide on the extra div, so the answer must
// not change between the two calls or the divs no longer match.
bool TFormGenerator::HasColumnLayout() const {
    return Document().IsMultiColumn() && WebDocument->fContentLayout != TContentLayout::clFlow;
}

bool TFormGenerator::IsVerticalMultiColumn() const {
    return Document().IsMultiColumn() && IsVertical(WebDocument->fContentLayout);
}

void TFormGenerator::Run(TWebCanvas& ACanvas) {
    Canvas = &ACanvas;
    bool Continue = true;
    WebDocument->BeforeExecute(Continue);
    // When the run is stopped here, nothing has been written and AfterExecute is not called.
    if (!Continue)
        return;
    auto* Html = dynamic_cast<THTMLCanvas*>(Canvas);
    // A sub-document writes into the HTML its master has already opened, so only a top document
    // opens one.
    if (!WebDocument->IsSubDocument() && Html)
        Html->OpenDocument();
    // Columns filled top to bottom need each detail run's rows before the final pass writes them.
    if (IsVerticalMultiColumn())
        ProcessAllBands(TWebDocumentGeneratorPass::gpPreProcess1, true);
    WriteTableStart();
    ProcessAllBands(TWebDocumentGeneratorPass::gpFinalPrint, true);
    WriteTableEnd();
    if (!WebDocument->IsSubDocument() && WebDocument->JavaScriptSupported && Html)
        if (auto* Top = dynamic_cast<Form*>(Canvas->TopDocument))
            Top->InsertOutParametersIntoHTML(*Html);
    WebDocument->AfterExecute();
}

// Opens one div, or two for a column layout: an outer one that controls scrolling and an inner one
// that carries the width. WriteTableEnd closes the same number.
void TFormGenerator::WriteTableStart() {
    TWebDocument& Doc = *WebDocument;
    const bool Columns = HasColumnLayout();
    if (Columns) {
        std::string Layout;
        switch (Doc.fContentLayout) {
        case TContentLayout::clHorizontalFixed:
        case TContentLayout::clVerticalFixed:
            Layout = "overflow-x:auto;overflow-y:hidden;height:100%";
            break;
        case TContentLayout::clHorizontal:
        case TContentLayout::clVertical:
            Layout = "overflow-x:visible";
            break;
        case TContentLayout::clFlow:
            break;
        }
        Canvas->WriteString("<div style=\"" + Layout + "\">");
    }
    // With script on, the area starts invisible and stays so until something on the page changes
    // its style.
    std::string Style = Doc.JavaScriptSupported ? "visibility:hidden;" : "";
    if (Columns) {
        const TAbstractWebBand* Detail = Doc.Bands[btDetail];
        // The width holds all columns side by side: a detail band of 300 pixels in 3 columns gives
        // 900px. Without a detail band it is 0, and a column count below 1 counts as 1. The
        // product is taken in 64 bits.
        const std::int64_t Width =
            std::int64_t(Detail ? GetCoordIntInPixel(Detail->fWidth) : 0) * std::max(Doc.fColumnCount, 1);
        Style += "width:" + ToPx(Width) + ";";
    }
    if (Doc.JavaScriptSupported)
        Canvas->WritelnString("<div id=\"" + Doc.fInstanceName + "\" style=\"" + Style + "\">");
    else
        Canvas->WriteString("<div style=\"" + Style + "\">");
}

void TFormGenerator::WriteTableEnd() {
    if (HasColumnLayout())
        Canvas->WritelnString("</div>");
    Canvas->WritelnString("</div>");
}

// Runs one pass. View mode vmSingle processes each band type once in order, without a record loop;
// the other modes loop over the detail records and keep the line counters that the group bands
// depend on.
void TFormGenerator::ProcessAllBands(TWebDocumentGeneratorPass Pass, bool RebindParameters) {
    Form& Doc = Document();
    // Set before ResetGenerator, which clears more in a measuring pass than in a final one.
    CurrentPass = Pass;
    // A sub-form measured before its master's run has no canvas yet: nothing to measure on.
    if (!Canvas)
        Canvas = TopGenerator()->Canvas;
    // Still without a canvas, the method leaves before the reset, so counters and data source stay
    // as they were.
    if (!Canvas)
        return;
    ResetGenerator(RebindParameters);
    // A refusal skips the whole pass, the after-print event included.
    if (!Doc.DoOnBeforePrint(*Canvas))
        return;
    if (Doc.GetProperty_ViewMode() == TPageViewMode::vmSingle) {
        for (std::int32_t Type = btDocumentHeader; Type <= btDocumentFooter; ++Type) {
            // No record loop counts lines in this mode, so the single detail line is entered by
            // hand.
            if (Type == btDetail)
                Doc.ProcessedLineNos[btDetail] = 1;
            ProcessBand(Type);
        }
    } else {
        IncrementLineNo(btDocumentHeader);
        if (IncrementProcessedLineNo(btDocumentHeader))
            ProcessBand(btDocumentHeader);
        // The end of the data only suppresses the details when a data source is named. A form
        // without one still goes through the loop below once and writes its detail band a single
        // time.
        const bool HasData = !Doc.fDataSource.empty();
        TAnyDBRecordset* Detail = Doc.BandRecordSet(btDetail);
        if (!(EndOfDocument && HasData)) {
            if (Detail && Doc.fStartingOffset > 0) {
                Detail->MoveBy(Doc.fStartingOffset);
                EndOfDocument = Detail->EOF_();
            }
            // The skipped records' lines, so that the group counters match the page's records;
            // counted here too, as a form without a detail band counts no detail lines.
            for (std::int32_t Skipped = Doc.LineNo(); !EndOfDocument && Skipped < Doc.fStartingOffset; ++Skipped) {
                IncrementLineNo(btDetail);
                GenerateGroupHeaderBands(false);
                GenerateGroupFooterBands(false);
            }
        }
        if (!(EndOfDocument && HasData)) {
            auto* Row = dynamic_cast<RepeaterForm*>(&Doc);
            // Zero or less means no limit. With 3, the counter reaches 3 after the third record
            // and the loop ends even if records remain.
            const std::int32_t MaxRepeats = Row && Row->FRepeater ? Row->FRepeater->MaxRepeats : 0;
            std::int32_t Repeats = 0;
            do {
                IncrementLineNo(btDetail);
                GenerateGroupHeaderBands(true);
                if (IncrementProcessedLineNo(btDetail))
                    ProcessBand(btDetail);
                // Footers are decided before the move to the next record, while the line number
                // and the data still belong to the record just written.
                GenerateGroupFooterBands(true);
                NextDetailRecord();
            } while (!EndOfDocument && !(MaxRepeats > 0 && ++Repeats >= MaxRepeats));
        }
        // Closes a run that no later band would close, so the last column's div ends before the
        // editable row or the footer.
        EndDetailRun();
        if (Doc.GetProperty_ViewMode() == TPageViewMode::vmContinuousEditable) {
            auto* DetailBand = dynamic_cast<Band*>(Doc.Bands[btDetail]);
            // This applies only when there is a detail record set and no detail line was
            // processed. The band's EndOfDocument flag is raised just for this one call, and the
            // line is counted afterwards.
            if (Detail && Doc.ProcessedLineNos[btDetail] == 0) {
                // An empty row to enter a first record in.
                if (DetailBand)
                    DetailBand->EndOfDocument = true;
                ProcessBand(btDetail);
                if (DetailBand)
                    DetailBand->EndOfDocument = false;
                ++Doc.ProcessedLineNos[btDetail];
            }
            ProcessBand(btDetailEditable);
            ++Doc.ProcessedLineNos[btDetailEditable];
        }
        IncrementLineNo(btDocumentFooter);
        if (IncrementProcessedLineNo(btDocumentFooter))
            ProcessBand(btDocumentFooter);
        // Ends the row that ResetGenerator or the last MoveToNextRow began.
        FireEndRow();
        if (IsFirstPass())
            for (std::int32_t Type = btGroupHeader9; Type <= btGroupFooter9; ++Type)
                Doc.ppTotalLineCounts[Type] = Doc.LineNos[Type];
    }
    Doc.DoOnAfterPrint(*Canvas);
}

// Brings data, counters and layout position back to the start of a pass. The totals and measured
// runs are cleared in a measuring pass only, because the final pass reads them.
void TFormGenerator::ResetGenerator(bool RebindParameters) {
    Form& Doc = Document();
    // Cleared before the data source is reset, so that an end of data found by the reset is not
    // overwritten.
    EndOfDocument = false;
    ResetDataSource(RebindParameters);
    InitDBFields();
    const bool FirstPass = IsFirstPass();
    Doc.LineNos.fill(0);
    Doc.ProcessedLineNos.fill(0);
    if (FirstPass) {
        Doc.ppTotalLineCounts.fill(0);
        Doc.ppBandsTotalHeight = 0;
        // A new measurement: the runs of an earlier one would be taken for this one's.
        if (Doc.ppDetailCount)
            Doc.ppDetailCount->Clear();
    }
    for (TAbstractWebBand* Band : Doc.Bands)
        if (Band)
            ResetNestedBands(*Band, FirstPass);
    Doc.CurrentColumn = Doc.CurrentRow = 1;
    CurrentBandType = btDocumentHeader;
    // -1 matches no band type, so the first detail band is seen as the start of a run.
    PreviousBandType = -1;
    ColumnOpen = false;
    FireNewRow();
}

// Looks from the outermost group, 9, to the innermost, 0, for the first one that starts at this
// line, then counts and prints it with every group inside it. With Process false the same
// bookkeeping runs without output, which keeps the counters right over skipped records.
void TFormGenerator::GenerateGroupHeaderBands(bool Process) {
    TWebDocument& Doc = *WebDocument;
    const std::int32_t Line = Doc.LineNo();
    for (std::int32_t Type = btGroupHeader9; Type <= btGroupHeader0; ++Type) {
        TAbstractWebBand* Header = Doc.Bands[Type];
        if (!Header)
            continue;
        std::int32_t LastLine = Header->GetProperty_LastDetailLineNo();
        if (Line == 1)
            LastLine = 1 - std::max(Header->GetProperty_CurrentGroupCount(), 0);
        if (std::int64_t(Header->GetProperty_LastGroupCount()) + LastLine != Line && !Doc.NeedDrawGroupBand(Type))
            continue;
        for (std::int32_t Inner = Type; Inner <= btGroupHeader0; ++Inner) {
            TAbstractWebBand* Band = Doc.Bands[Inner];
            if (!Band)
                continue;
            // Size and first line are stored now because the next start is computed from them.
            Band->SetProperty_LastGroupCount(Band->GetProperty_CurrentGroupCount());
            Band->SetProperty_LastDetailLineNo(Line);
            IncrementLineNo(Inner);
            if (Inner != Type)
                Band->SetProperty_LastGroupLineNo(Band->LineNo());
            if (Process && IncrementProcessedLineNo(Inner))
                ProcessBand(Inner);
        }
        // The groups inside were handled by the inner loop; going on would test and print them
        // again.
        return;
    }
}

void TFormGenerator::GenerateGroupFooterBands(bool Process) {
    TWebDocument& Doc = *WebDocument;
    const std::int32_t Line = Doc.LineNo();
    for (std::int32_t Type = btGroupFooter9; Type >= btGroupFooter0; --Type) {
        TAbstractWebBand* Footer = Doc.Bands[Type];
        if (!Footer)
            continue;
        if (std::int64_t(Footer->GetProperty_LastDetailLineNo()) + Footer->GetProperty_CurrentGroupCount() != Line &&
            !Doc.NeedDrawGroupBand(Type))
            continue;
        for (std::int32_t Inner = btGroupFooter0; Inner <= Type; ++Inner) {
            TAbstractWebBand* Band = Doc.Bands[Inner];
            if (!Band)
                continue;
            Band->SetProperty_LastDetailLineNo(Line);
            IncrementLineNo(Inner);
            if (Process && IncrementProcessedLineNo(Inner))
                ProcessBand(Inner);
        }
        // A separate loop, so that no count record set moves to its next group until all the
        // footers of this line are printed.
        for (std::int32_t Inner = btGroupFooter0; Inner <= Type; ++Inner) {
            TAnyDBRecordset* Counts = Doc.Bands[Inner] ? Doc.BandRecordSet(Inner) : nullptr;
            if (Counts && !Counts->EOF_())
                Counts->Next();
        }
        return;
    }
}

// Ends a run of consecutive detail bands, if one is open. The measuring pass queues CurrentRow,
// which starts at 1 and grows after each row, so 7 rows are stored as 8. The final pass drops the
// front entry, so the next run finds its own count there.
void TFormGenerator::EndDetailRun() {
    if (PreviousBandType != btDetail)
        return;
    Form& Doc = Document();
    if (IsFirstPass()) {
        Doc.ppDetailCount->Add(Doc.CurrentRow);
    } else if (CurrentPass == TWebDocumentGeneratorPass::gpFinalPrint) {
        if (IsVerticalMultiColumn())
            CloseColumn();
        if (Doc.ppDetailCount->Count() > 0)
            Doc.ppDetailCount->Delete(0);
    }
    // A second call before the next detail band then does nothing, and no further entry is queued
    // or dropped.
    PreviousBandType = -1;
}

// Handles one band: opens or closes the detail run, measures, recalculates expressions, chooses
// the place and prints. A type without a band returns before any state changes, so it does not
// break a detail run.
void TFormGenerator::ProcessBand(std::int32_t Type) {
    Form& Doc = Document();
    TAbstractWebBand* Band = HasBand(Type) ? Doc.Bands[Type] : nullptr;
    if (!Band)
        return;
    const bool FinalPass = CurrentPass == TWebDocumentGeneratorPass::gpFinalPrint;
    // This must come before PreviousBandType is overwritten below, as that field tells whether a
    // run is ending or beginning.
    if (Type != btDetail)
        EndDetailRun();
    else if (PreviousBandType != btDetail) {
        Doc.CurrentRow = 1;
        if (FinalPass && IsVerticalMultiColumn())
            OpenColumn();
    }
    PreviousBandType = Type;
    CurrentBandType = Type;
    if (IsFirstPass()) {
        Band->ResetVCoordinates();
        Band->ResetHCoordinates();
        if (Type != btPageHeader && Type != btPageFooter) {
            const std::int32_t Height = Band->GetProperty_dynHeight();
            Doc.ppBandsTotalHeight = SaturatedSum(Doc.ppBandsTotalHeight, Height);
            if (Band->IsGroupBand()) {
                Band->ppGroupHeights.Add(Height);
                Band->ppGroupFirstDetailHeights.Add(Height);
                Band->ppGroupFirstDetailDone = false;
            }
        }
    }
    if (!(IsFirstPass() && EndOfDocument)) {
        try {
            Doc.RecalculateExpressions(Band->Kind);
        } catch (const std::exception&) {
            // A failing expression leaves its control's last value; the band is still written.
        }
    }
    if (Doc.IsMultiColumn()) {
        const TContentLayout Layout = Doc.fContentLayout;
        // Bands other than the detail start a row of their own. With 3 columns, CurrentColumn is 4
        // after the third detail, so the fourth one moves to a new row first.
        if (IsHorizontal(Layout)) {
            if (Type != btDetail || Doc.CurrentColumn > Doc.fColumnCount)
                MoveToNextRow(Type);
        } else if (IsVertical(Layout) && !IsFirstPass() && Type == btDetail) {
            // The queued value is one more than the rows. An entry of 8 means 7 rows; over 3
            // columns that is (7 + 2) / 3 = 3 per column, so they fill as 3, 3 and 1. Without an
            // entry each column takes one row.
            const std::int64_t Rows =
                Doc.ppDetailCount->Count() > 0 ? std::int64_t(Doc.ppDetailCount->GetItems(0)) - 1 : 0;
            const std::int64_t Columns = std::max(Doc.fColumnCount, 1);
            const std::int64_t RowsPerColumn = std::max<std::int64_t>((Rows + Columns - 1) / Columns, 1);
            if (Doc.CurrentRow > RowsPerColumn) {
                CloseColumn();
                OpenColumn();
                MoveToNextColumn(Type);
            }
        }
    }
    if (!Doc.JavaScriptSupported) {
        Band->ResetVCoordinates();
        Band->ResetHCoordinates();
    }
    PrintMainBand(Type);
}

// Prints the band, then advances the layout unless MoveLayout was cleared, in which case the next
// band keeps this row and column.
void TFormGenerator::PrintMainBand(std::int32_t Type) {
    Form& Doc = Document();
    TAbstractWebBand* Band = Doc.Bands[Type];
    DoPrint(Type);
    if (Doc.MoveLayout) {
        // Drawn on a page (a repeater's rows in a report), the next band goes below this one.
        if (Canvas->IsPDF())
            Doc.CurrentTop = SaturatedSum(Doc.CurrentTop, Band->GetProperty_dynHeight());
        if (Doc.IsMultiColumn() && (Type == btDetail || IsGroupType(Type))) {
            MaxHeightInCurrentRow = std::max(MaxHeightInCurrentRow, Band->GetProperty_dynHeight());
            const TContentLayout Layout = Doc.fContentLayout;
            if (IsHorizontal(Layout) || Layout == TContentLayout::clFlow)
                MoveToNextColumn(Type);
            else
                MoveToNextRow(Type);
        } else {
            MoveToNextRow(Type);
        }
    }
    // Raised again here, so clearing it affects a single band.
    Doc.MoveLayout = true;
}

// The events fire in both passes, but drawing happens in the final one only. PrintBand set to
// false suppresses one drawing and is then raised again. The after-print event follows even when
// the before-print event refuses the band.
void TFormGenerator::DoPrint(std::int32_t Type) {
    TWebDocument& Doc = *WebDocument;
    TAbstractWebBand& Band = *Doc.Bands[Type];
    if (Band.DoOnBeforePrint(*Canvas)) {
        if (CurrentPass == TWebDocumentGeneratorPass::gpFinalPrint && Doc.PrintBand)
            DrawBand(Band, *Canvas);
        Doc.PrintBand = true;
    }
    Band.DoOnAfterPrint(*Canvas);
}

// The left float places this div beside the previous column. Callers must be in the final pass,
// since the text goes straight to the canvas.
void TFormGenerator::OpenColumn() {
    Canvas->WritelnString("<div style=\"float:left\">");
    ColumnOpen = true;
    WebDocument->NewColumn = true;
}

// Does nothing when no column is open, so ProcessBand and EndDetailRun can both call it without
// writing a surplus closing tag.
void TFormGenerator::CloseColumn() {
    if (!ColumnOpen)
        return;
    Canvas->WritelnString("</div>");
    ColumnOpen = false;
}

void TFormGenerator::MoveToNextColumn(std::int32_t Type) {
    TWebDocument& Doc = *WebDocument;
    if (!Doc.IsMultiColumn() || Type != btDetail)
        return;
    ++Doc.CurrentColumn;
    Doc.CurrentRow = 1;
}

// Ends one row and begins the next through the canvas events; without columns that is all it does.
// Horizontal and flow layouts go back to column 1, while vertical ones stay in their column, where
// the next row lies below.
void TFormGenerator::MoveToNextRow(std::int32_t Type) {
    TWebDocument& Doc = *WebDocument;
    FireEndRow();
    if (Doc.IsMultiColumn() && (Type == btDetail || IsGroupType(Type) || Type == btDocumentFooter)) {
        if (Type == btDetail)
            ++Doc.CurrentRow;
        if (IsHorizontal(Doc.fContentLayout) || Doc.fContentLayout == TContentLayout::clFlow)
            Doc.CurrentColumn = 1;
        MaxHeightInCurrentRow = 0;
    }
    FireNewRow();
}

void TFormGenerator::FireNewRow() {
    if (Canvas && Canvas->OnNewRow)
        Canvas->OnNewRow(*Canvas);
}

void TFormGenerator::FireEndRow() {
    if (Canvas && Canvas->OnEndRow)
        Canvas->OnEndRow(*Canvas);
}

} // namespace ombrel
