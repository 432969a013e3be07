// Drop-downs, menus and their buttons.
#include "WebMenus.h"

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/WebCanvas.h>

namespace ombrel {

// Registers the menu classes and gives behaviour to those that need it. A drop container carries a
// second background for its dropped part: it follows the template copy, loads after the
// container's own resources and is written to the page ahead of the normal background. A drop-down
// passes its caption on to its button part, and a submenu's button takes its value and field name
// from the control that holds it.
OMBREL_DEFINE_CLASS(MenuSeparator)
OMBREL_DEFINE_CLASS(DropDown)
OMBREL_DEFINE_CLASS(PopupContainer)
OMBREL_DEFINE_CLASS(SubMenu)
OMBREL_DEFINE_CLASS(Menu)
OMBREL_DEFINE_CLASS(DropContainer)
OMBREL_DEFINE_CLASS(SubMenuBar)
OMBREL_DEFINE_CLASS(MenuBar)
OMBREL_DEFINE_CLASS(DropButton)
OMBREL_DEFINE_CLASS(SplitButton)
OMBREL_DEFINE_CLASS(SubMenuButton)
OMBREL_DEFINE_CLASS(SplitMenuButton)

// --- the drop background --------------------------------------------------------------------

void TDropContainerBackground::LoadedFromResources() {
    const TWebControl* DropDownControl = fOwner.Parent;
    const TWebControlBackground* Own = DropDownControl ? DropDownControl->Background() : nullptr;
    // Without an image on the owner's parent, the name already held by this background is kept.
    if (Own && !Own->fBackgroundImage.empty()) {
        const std::string& Image = Own->fBackgroundImage;
        const std::size_t Dot = Image.rfind('.');
        const std::size_t Slash = Image.find_last_of("/\\");
        // A dot counts as the start of an extension only after the last slash: "img/menu.png"
        // gives "img/menu__Drop.png", while "v1.2/menu" gives "v1.2/menu__Drop".
        const bool HasExtension = Dot != std::string::npos && (Slash == std::string::npos || Dot > Slash);
        fBackgroundImage = HasExtension ? Image.substr(0, Dot) + "__Drop" + Image.substr(Dot) : Image + "__Drop";
    }
    // Comes last so that the base loads with the derived image name already in place.
    ContainerBackground::LoadedFromResources();
}

std::string TDropContainerBackground::GetBackgroundSizeStyle(const TBackgroundObject& Object, std::int32_t Left,
                                                             std::int32_t Top, std::int32_t Right,
                                                             std::int32_t Bottom) const {
    // With a 2 pixel border on the left and top sides only, offsets of 0, 0, 0, 0 reach the base
    // as 2, 2, 0, 0.
    if (fOwner.fBorderStyle != TBorderStyle::bsNone) {
        const std::int32_t B = GetCoordIntInPixel(fOwner.fBorderWidth);
        const auto Side = [&](THTMLBorderSide S) { return (fOwner.fBorderSides & BorderSideBit(S)) != 0; };
        if (Side(THTMLBorderSide::bsLeft))
            Left += B;
        if (Side(THTMLBorderSide::bsRight))
            Right += B;
        if (Side(THTMLBorderSide::bsTop))
            Top += B;
        if (Side(THTMLBorderSide::bsBottom))
            Bottom += B;
    }
    return ContainerBackground::GetBackgroundSizeStyle(Object, Left, Top, Right, Bottom);
}

// --- drop-downs -----------------------------------------------------------------------------

std::string DropDown::GetProperty_Caption() const {
    if (const TWebControl* Button = GetPart(DropButton::StaticClass()))
        return Button->Design().fCaption;
    return Design().fCaption;
}

// Picks its target by the same part lookup as the getter; if the two differed, a caption just set
// would not be read back.
void DropDown::SetProperty_Caption(std::string_view Value) {
    if (TWebControl* Button = GetPart(DropButton::StaticClass()))
        Button->EditDesign().fCaption = std::string(Value);
    else
        EditDesign().fCaption = std::string(Value);
}

DropContainer::DropContainer() : FDropBackground(std::make_unique<TDropContainerBackground>(*this)) {}

void DropContainer::InitFromTemplate(TWebControl& Template) {
    Container::InitFromTemplate(Template);
    // A template of another class has no drop background, so this control then keeps the one made
    // in its constructor.
    if (auto* T = dynamic_cast<DropContainer*>(&Template))
        FDropBackground->InitFromTemplate(*T->FDropBackground);
}

void DropContainer::LoadedFromResources() {
    Container::LoadedFromResources();
    FDropBackground->LoadedFromResources();
}

std::string DropContainer::GetCtrlHTMLOverflowStyle() const {
    // Clipping would cut off an effect background that reaches past the container's box, so
    // overflow stays visible when both conditions hold.
    if ((CtrlStyles & csBackgroundImg) && FDropBackground->HasEffectBackground())
        return "overflow:visible;";
    return Container::GetCtrlHTMLOverflowStyle();
}

void DropContainer::RenderBackgroundHTML(TWebCanvas& Canvas) {
    // The drop background has a div and an ID extension of its own, which keep it apart from the
    // container's background written after it.
    if (FDropBackground->HasBackground()) {
        Canvas.WritelnString("<div " + GetCtrlIDExt("DropBackground") + " style=\"" +
                             FDropBackground->GetBackgroundStyle() + "\">");
        FDropBackground->RenderBackground(Canvas);
        Canvas.WritelnString("</div>");
    }
    Container::RenderBackgroundHTML(Canvas);
}

// --- submenu buttons ------------------------------------------------------------------------

std::string SubMenuButton::GetProperty_Value() {
    return Parent ? Parent->GetProperty_Value() : DropButton::GetProperty_Value();
}

// Has to follow the same parent as GetProperty_Value, or the button would show one field and be
// bound to another.
std::string SubMenuButton::DataFieldSysName() const {
    return Parent ? Parent->DataFieldSysName() : DropButton::DataFieldSysName();
}

} // namespace ombrel
