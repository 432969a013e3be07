// Plain containers, rectangles and their sliced backgrounds.
#include <ombrel/WebContainers.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(Container)
OMBREL_DEFINE_CLASS(TCustomControl)
OMBREL_DEFINE_CLASS(ContainerSetPage)
OMBREL_DEFINE_CLASS(ContainerSetRibbon)
OMBREL_DEFINE_CLASS(PopupHeader)
OMBREL_DEFINE_CLASS(PopupWindow)
OMBREL_DEFINE_CLASS(PopupWindowContainer)
OMBREL_DEFINE_CLASS(ProgressBar)
OMBREL_DEFINE_CLASS(ProgressBarProgress)
OMBREL_DEFINE_CLASS(ContainerSet)
OMBREL_DEFINE_CLASS(Rectangle)

Container::Container() {
    // csFont is cleared after the two other flags are added, so it is off whatever the base
    // constructor set.
    CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont;
    // This reaches Container's own version even while a derived object is being built.
    FControlBackground = CreateControlBackground();
}

std::unique_ptr<TWebControlBackground> Container::CreateControlBackground() {
    return std::make_unique<ContainerBackground>(*this);
}

ProgressBarProgress::ProgressBarProgress() { fCanGrow = TCanGrow::Yes; }

// Gains only the overflow flag here; no background is created in this constructor.
ContainerSet::ContainerSet() { CtrlStyles |= csOverflow; }

Rectangle::Rectangle() {
    // Unlike Container, this leaves csFont as the base constructor set it.
    CtrlStyles |= csOverflow | csBackgroundImg;
    FControlBackground = CreateControlBackground();
}

std::unique_ptr<TWebControlBackground> Rectangle::CreateControlBackground() {
    return std::make_unique<RectangleBackground>(*this);
}

} // namespace ombrel
