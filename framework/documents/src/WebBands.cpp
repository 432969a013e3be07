// Bands.
#include <ombrel/WebBands.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(Band, Field<&Band::NavigationBar>("NavigationBar"))
OMBREL_DEFINE_CLASS(TRepeaterBand)

TBandFlow BandFlow(TContentLayout Layout, TPageViewMode ViewMode, bool MultiColumn, bool Detail, bool FirstColumn) {
    const bool Continuous = ViewMode != TPageViewMode::vmSingle;
    switch (Layout) {
    case TContentLayout::clHorizontal:
    case TContentLayout::clHorizontalFixed:
        return {Detail && MultiColumn, !Detail || (MultiColumn && FirstColumn)};
    case TContentLayout::clVertical:
    case TContentLayout::clVerticalFixed:
        return {false, MultiColumn && !Detail};
    case TContentLayout::clFlow:
        return {Detail && Continuous, Continuous && !Detail};
    }
    return {};
}

Band::Band() {
    CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont;
    FControlBackground = CreateControlBackground();
}

std::unique_ptr<TWebControlBackground> Band::CreateControlBackground() {
    return std::make_unique<BandBackground>(*this);
}

} // namespace ombrel
