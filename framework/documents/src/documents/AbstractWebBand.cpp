// Bands: group bookkeeping, print extents at page breaks, and geometry from the document's
// layout cursor.
#include "AbstractWebBand.h"

#include <ombrel/server/ServiceConnector.h>
#include <ombrel/documents/WebDocument.h>

namespace ombrel {

// Works out where a band stands in its document: its line numbers, its group counters, its
// position and size, and how far it can print before a page break. Position is read afresh from
// the document's layout cursor, while width and height are reused once computed. Outside a
// TWebDocument, geometry falls back to the container's. The group counters are live only on group
// headers and footers, so the kind must be set before they are used.
OMBREL_DEFINE_CLASS(TAbstractWebBand, Field<&TAbstractWebBand::fKeepTogether>("KeepTogether"),
                    Field<&TAbstractWebBand::fRepeatBand>("RepeatBand"),
                    EnumField<&TAbstractWebBand::fForceNewPage>("ForceNewPage",
                                                                "pbNone|pbBefore|pbAfter|pbBeforeAndAfter"),
                    EnumField<&TAbstractWebBand::fNewRowOrColumn>("NewRowOrColumn",
                                                                  "rcNone|rcBefore|rcAfter|rcBeforeAndAfter"),
                    Field<&TAbstractWebBand::fLastGroupCount>("LastGroupCount"),
                    Field<&TAbstractWebBand::fLastDetailLineNo>("LastDetailLineNo"),
                    Field<&TAbstractWebBand::fLastGroupLineNo>("LastGroupLineNo"))

namespace {

// Header kinds run downwards, with 9 the lowest value and 0 the highest, while footer kinds run
// upwards from 0. Swapping the bounds to match the footers would make this test fail for every
// kind.
bool IsGroupHeader(std::int32_t Kind) { return Kind >= btGroupHeader9 && Kind <= btGroupHeader0; }
bool IsGroupFooter(std::int32_t Kind) { return Kind >= btGroupFooter0 && Kind <= btGroupFooter9; }

} // namespace

TAbstractWebBand::TAbstractWebBand() = default;

TAbstractWebBand::~TAbstractWebBand() {
    ppGroupHeights.Clear();
    ppGroupFirstDetailHeights.Clear();
}

// Null both without a document and with one of another class, so callers check the result before
// use.
TWebDocument* TAbstractWebBand::Document() const { return dynamic_cast<TWebDocument*>(WebDocument); }

bool TAbstractWebBand::IsGroupBand() const { return IsGroupHeader(Kind) || IsGroupFooter(Kind); }

std::int32_t TAbstractWebBand::LineNo() const {
    const TWebDocument* Doc = Document();
    // The range check guards the array: a negative kind cast to size_t would become a huge index.
    return Doc && Kind >= 0 && Kind < cBandTypeCount ? Doc->LineNos[static_cast<std::size_t>(Kind)] : 0;
}

// Reads through WebDocument directly, so unlike LineNo it does not need the document to be a
// TWebDocument.
std::int32_t TAbstractWebBand::ProcessedLineNo() const {
    return WebDocument && Kind >= 0 && Kind < cBandTypeCount
               ? WebDocument->ProcessedLineNos[static_cast<std::size_t>(Kind)]
               : 0;
}

std::int32_t TAbstractWebBand::GetProperty_CurrentGroupCount() const {
    if (!IsGroupBand() || !DBGroupCntField)
        return -1;
    return DBGroupCntField->GetProperty_AsInteger();
}

std::int32_t TAbstractWebBand::GetProperty_LastGroupCount() {
    if (!IsGroupBand())
        return -1;
    const TWebDocument* Doc = Document();
    if (IsGroupHeader(Kind) && Doc && Doc->LineNos[btDetail] == 1) {
        const std::int32_t Count = GetProperty_CurrentGroupCount();
        // A missing count field is stored as 0, which keeps -1 as the answer of bands that are not
        // group bands.
        fLastGroupCount = Count == -1 ? 0 : Count;
    }
    return fLastGroupCount;
}

void TAbstractWebBand::SetProperty_LastGroupCount(std::int32_t Value) {
    if (IsGroupBand())
        fLastGroupCount = Value;
}

std::int32_t TAbstractWebBand::GetProperty_LastDetailLineNo() const { return IsGroupBand() ? fLastDetailLineNo : -1; }

void TAbstractWebBand::SetProperty_LastDetailLineNo(std::int32_t Value) {
    if (IsGroupBand())
        fLastDetailLineNo = Value;
}

std::int32_t TAbstractWebBand::GetProperty_LastGroupLineNo() const { return IsGroupBand() ? fLastGroupLineNo : -1; }

void TAbstractWebBand::SetProperty_LastGroupLineNo(std::int32_t Value) {
    if (IsGroupBand())
        fLastGroupLineNo = Value;
}

std::int32_t TAbstractWebBand::GetPrintExtent(std::int32_t PrintedHeight, bool& HardBreak) {
    HardBreak = false;
    const std::int32_t Height = GetProperty_dynHeight();
    for (std::int32_t i = 0; i < ChildObjects->Count(); ++i) {
        TWebControl* Child = ChildObjects->GetItems(i);
        if (!Child->IsPageBreak())
            continue;
        // Widened to 64 bits so that the subtraction cannot overflow. In a band 500 high with a
        // break at 300, nothing printed gives 300 with HardBreak set; with 300 printed, Inside is
        // 0, so the same break is passed over and 500 is returned.
        const std::int64_t Inside = std::int64_t(Child->fTop) - PrintedHeight;
        if (Inside > 0 && Inside < Height) {
            HardBreak = true;
            return Child->fTop;
        }
    }
    return Height;
}

std::int32_t TAbstractWebBand::GetProperty_dynLeft() {
    const TWebDocument* Doc = Document();
    return Doc ? Doc->CurrentLeft : TWebControlContainer::GetProperty_dynLeft();
}

std::int32_t TAbstractWebBand::GetProperty_dynTop() {
    const TWebDocument* Doc = Document();
    return Doc ? Doc->CurrentTop : TWebControlContainer::GetProperty_dynTop();
}

std::int32_t TAbstractWebBand::GetProperty_dynWidth() {
    if (fdynWidth != cNotComputed)
        return fdynWidth;
    TWebDocument* Doc = Document();
    const bool ColumnBand = IsGroupBand() || Kind == btDetail || Kind == btDetailEditable;
    // Columns take precedence over justification: a justified detail band in a multi-column
    // document gets the column width.
    if (Doc && Doc->IsMultiColumn() && ColumnBand) {
        fdynWidth = Doc->fColumnWidth;
    } else if (Doc && fHorizontalPlacement == THorizontalPlacement::hpJustify) {
        const TRect Bounds = Doc->GetDocumentBounds();
        // Bounds running from 20 to 620 give a width of 600.
        fdynWidth = Bounds.Right - Bounds.Left;
    } else {
        return TWebControlContainer::GetProperty_dynWidth();
    }
    return fdynWidth;
}

std::int32_t TAbstractWebBand::GetProperty_dynHeight() {
    if (fdynHeight != cNotComputed)
        return fdynHeight;
    TWebDocument* Doc = Document();
    // Narrower than the width rule: btDetailEditable takes the column's width but not its height.
    if (Doc && Doc->IsMultiColumn() && Kind == btDetail)
        return fdynHeight = Doc->fColumnHeight;
    return TWebControlContainer::GetProperty_dynHeight();
}

void TAbstractWebBand::InitFromTemplate(TWebControl& Template) {
    // The band's own fields are set before the base runs, so its kind is already known there. The
    // database field pointers and the pre-pass lists are not copied here, as they belong to one
    // band's run over the records.
    if (auto* Band = dynamic_cast<TAbstractWebBand*>(&Template)) {
        fKeepTogether = Band->fKeepTogether;
        fRepeatBand = Band->fRepeatBand;
        fForceNewPage = Band->fForceNewPage;
        fNewRowOrColumn = Band->fNewRowOrColumn;
        fLastGroupCount = Band->fLastGroupCount;
        fLastDetailLineNo = Band->fLastDetailLineNo;
        fLastGroupLineNo = Band->fLastGroupLineNo;
        Kind = Band->Kind;
        GroupID = Band->GroupID;
        SortOrder = Band->SortOrder;
        GroupKeepTogether = Band->GroupKeepTogether;
        DataSource = Band->DataSource;
    }
    TWebControlContainer::InitFromTemplate(Template);
}

} // namespace ombrel
