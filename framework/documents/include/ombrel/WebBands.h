// Band: the concrete band of forms and reports (headers, footers, detail), which frames its HTML
// so continuous and multi-column views flow and can carry a record navigation bar built into a
// child panel; TRepeaterBand is the detail band of a repeater's form. The navigation panel is a
// child of the band, only referred to here. One request thread.
#pragma once

#include <ombrel/AbstractWebBand.h>
#include <ombrel/NavigationBarStyle.h>
#include <ombrel/WebContainers.h>
#include <ombrel/WebDocument.h>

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

protected:
    std::unique_ptr<TWebControlBackground> CreateControlBackground() override;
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
};

using TWebBand = Band;

} // namespace ombrel
