// Bands.
#include <ombrel/WebBands.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(Band, Field<&Band::NavigationBar>("NavigationBar"))
OMBREL_DEFINE_CLASS(TRepeaterBand)

Band::Band() {
    CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont;
    FControlBackground = CreateControlBackground();
}

std::unique_ptr<TWebControlBackground> Band::CreateControlBackground() {
    return std::make_unique<BandBackground>(*this);
}

} // namespace ombrel
