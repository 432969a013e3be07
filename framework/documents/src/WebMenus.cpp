// Drop-downs, menus and their buttons.
#include <ombrel/WebMenus.h>

namespace ombrel {

// Defines the drop-down and menu classes, which publish no fields of their own here, and gives
// each drop container a background object that is built with a reference to that container.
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

DropContainer::DropContainer() : FDropBackground(std::make_unique<TDropContainerBackground>(*this)) {}

} // namespace ombrel
