// Band: the concrete band of forms and reports (headers, footers, detail), which frames its HTML
// so continuous and multi-column views flow and can carry a record navigation bar built into a
// child panel; TRepeaterBand is the detail band of a repeater's form. The navigation panel is a
// child of the band, only referred to here. One request thread.
#pragma once

#include <ombrel/WebContainers.h>
#include <ombrel/WebDocument.h>

#include <memory>
#include <string>

namespace ombrel {

// Whether a band's outer div floats left ("float:left;") and clears ("clear:both;") so that the
// document's content layout and view mode flow: only the detail band floats; FirstColumn says a
// multi-column detail row starts a new line.
struct TBandFlow {
    bool Float = false, Clear = false;
};
TBandFlow BandFlow(TContentLayout Layout, TPageViewMode ViewMode, bool MultiColumn, bool Detail, bool FirstColumn);

class Band : public TWebControl {
    OMBREL_DECLARE_CLASS(Band, TWebControl)
public:
    Band();
    std::string NavigationBar;               // the bar's style text
    TWebControl* fNavigationPanel = nullptr; // the panel the bar was built into
    bool EndOfDocument = false;              // set while the extra empty editable row is written

protected:
    std::unique_ptr<TWebControlBackground> CreateControlBackground() override;
};

class TRepeaterBand : public Band {
    OMBREL_DECLARE_CLASS(TRepeaterBand, Band)
};

using TWebBand = Band;

} // namespace ombrel
