// TAbstractWebBand: one horizontal section of a form or report (document, page and group
// headers and footers, the detail band). The document gives each band its kind and owns it as a
// child; the generators place it at the document's layout cursor, and the report's pre-passes
// fill its group lists. The group fields are references into the generator's record sets. One
// request thread.
#pragma once

#include "controls/WebControlContainer.h"
#include <ombrel/runtime/_IntegerListUnit.h>

#include <cstdint>
#include <string>

namespace ombrel {

class TWebDocument;

enum class TGroupKeepTogether : std::uint8_t { gktNone, gktWholeGroup, gktHearWithFirstBand };
enum class TBandPageBreak : std::uint8_t { pbNone, pbBefore, pbAfter, pbBeforeAndAfter };
enum class TNewRowColumnType : std::uint8_t { rcNone, rcBefore, rcAfter, rcBeforeAndAfter };

class TAbstractWebBand : public TWebControlContainer {
    OMBREL_DECLARE_CLASS(TAbstractWebBand, TWebControlContainer)
public:
    TAbstractWebBand();
    ~TAbstractWebBand() override;

    std::int32_t Kind = btDetail; // set from the band's name when the document is built
    std::string GroupID;
    std::string SortOrder = "ASC";
    TGroupKeepTogether GroupKeepTogether = TGroupKeepTogether::gktNone;
    std::string DataSource;
    TAnyDBField* DBGroupField = nullptr;    // the group identifier of the current record
    TAnyDBField* DBGroupCntField = nullptr; // the group's record count
    _IntegerList ppGroupHeights, ppGroupFirstDetailHeights;
    bool ppGroupFirstDetailDone = false;
    std::uint8_t fKeepTogether = 1, fRepeatBand = 0;
    TBandPageBreak fForceNewPage = TBandPageBreak::pbNone;
    TNewRowColumnType fNewRowOrColumn = TNewRowColumnType::rcNone;
    std::int32_t fLastGroupCount = 0, fLastDetailLineNo = 0, fLastGroupLineNo = 0;

    // Group headers 9 to 0 and group footers 0 to 9.
    bool IsGroupBand() const;
    // The document's current and processed line numbers for the band's kind; 0 outside a document.
    std::int32_t LineNo() const;
    std::int32_t ProcessedLineNo() const;
    // A group band's count field as an integer; -1 without one.
    std::int32_t GetProperty_CurrentGroupCount() const;
    // -1 on bands that are not group bands, whose setters store nothing. A group header takes
    // the current group count (0 when none) while the document is on its first detail line.
    std::int32_t GetProperty_LastGroupCount();
    void SetProperty_LastGroupCount(std::int32_t Value);
    std::int32_t GetProperty_LastDetailLineNo() const;
    void SetProperty_LastDetailLineNo(std::int32_t Value);
    std::int32_t GetProperty_LastGroupLineNo() const;
    void SetProperty_LastGroupLineNo(std::int32_t Value);
    // The height to print with PrintedHeight already printed: the band's height, or the top of
    // the first page-break child whose top lies strictly within what remains (HardBreak set).
    std::int32_t GetPrintExtent(std::int32_t PrintedHeight, bool& HardBreak);
    // The comma-separated buttons of the navigation bar the band shows, read with its theme;
    // empty when it shows none (bands with a navigation bar answer it).
    virtual std::string GetVisibleNavigationButtons() { return {}; }

    // The document's layout cursor, not cached.
    std::int32_t GetProperty_dynLeft() override;
    std::int32_t GetProperty_dynTop() override;
    // Cached: the column width in a multi-column document for group and detail bands, the
    // document's bounds for a justified band, else the control width.
    std::int32_t GetProperty_dynWidth() override;
    // Cached: the column height for the detail band of a multi-column document, else the
    // container's height.
    std::int32_t GetProperty_dynHeight() override;
    void InitFromTemplate(TWebControl& Template) override;

protected:
    // The document the band belongs to, when it is a TWebDocument.
    TWebDocument* Document() const;
};

} // namespace ombrel
