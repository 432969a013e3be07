// Band: the concrete band of forms and reports (headers, footers, detail), which frames its HTML
// so continuous and multi-column views flow, writes the current record as hidden inputs in the
// editable continuous view, and can carry a record navigation bar built into a child panel; TRepeaterBand is the detail band of a repeater's form. The navigation panel is a
// child of the band, only referred to here. One request thread.
#pragma once

#include "AbstractWebBand.h"
#include "controls/NavigationBarStyle.h"
#include "controls/WebContainers.h"
#include <ombrel/documents/WebDocument.h>

#include <memory>
#include <string_view>
#include <string>

namespace ombrel {

// Whether a band's outer div floats left ("float:left;") and clears ("clear:both;") so that the
// document's content layout and view mode flow: only the detail band floats; FirstColumn says a
// multi-column detail row starts a new line.
struct TBandFlow {
    bool Float = false, Clear = false;
};
TBandFlow BandFlow(TContentLayout Layout, TPageViewMode ViewMode, bool MultiColumn, bool Detail, bool FirstColumn);

class Band : public TAbstractWebBand {
    OMBREL_DECLARE_CLASS(Band, TAbstractWebBand)
public:
    Band();
    std::string NavigationBar;               // the bar's style text
    TWebControl* fNavigationPanel = nullptr; // the panel the bar was built into
    bool EndOfDocument = false;              // set while the extra empty editable row is written

    void InitFromTemplate(TWebControl& Template) override;
    // Builds the navigation bar into the children "__NavigationPanel" and "__HNavigationPanel".
    void Loaded() override;
    void BuildNavigatorBar(TWebControl* Panel);
    // The bar's buttons when its style text (read with the band's theme) makes it visible.
    std::string GetVisibleNavigationButtons() override;

    // 0 for every band but the detail band when the request asks for it alone ("CE=true").
    std::int32_t GetProperty_Height() const override;
    // Bands spanning a multi-column document are as wide as all its columns.
    std::string GetCtrlHTMLSizeStyle() override;
    std::string GetCtrlHTMLPostionStyle() const override;
    // Bands follow one another: never placed by coordinates.
    std::string GetCtrlHTMLCoordinateStyle() override { return {}; }
    // Opening: an outer div that hides, floats or clears the band as the document's layout and
    // view mode say, the band's own div, its background and, for horizontal flow, an inner
    // flow div. Closing: the same divs closed.
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
    // The band's framed and filled rectangle; nothing when hidden, outside the clip or of no height.
    bool RenderPDF(TWebCanvas& Canvas) override;

protected:
    TControlBackgroundPtr CreateControlBackground() override;

private:
    // One hidden input per field of the band's current record (values escaped, download
    // addresses as the connector gives them), when the document has scripts and data.
    void RenderHiddenFields(TWebCanvas& Canvas);
};

// Builds a record navigation bar from its style text: one navigation image per button, with an
// edit for the current record or page and a label for the counts. Made per build.
class TNavigationBarBuilder : public TNavigationBarStyle {
public:
    TNavigationBarBuilder(std::string_view StyleText, std::string_view ThemeName);
    std::string fThemeName;

    // Only when the bar is visible and a panel is given; the panel owns what is made.
    void RebuildNavigationBar(const TWebControl& ABand, TWebControl* Panel);
};

class TRepeaterBand : public Band {
    OMBREL_DECLARE_CLASS(TRepeaterBand, Band)
public:
    // Writes nothing: a repeater's row shows only its controls.
    bool RenderHTML(TWebCanvas&, bool) override { return true; }
};

using TWebBand = Band;

} // namespace ombrel
