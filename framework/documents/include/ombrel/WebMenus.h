// Drop-downs and menus: containers that open below a button (DropDown, PopupContainer, SubMenu,
// Menu), bars of drop buttons (DropContainer, SubMenuBar, MenuBar) with a background of their
// own for the dropped part, the drop and split buttons and the menu separator. Backgrounds are
// owned by their control. One request thread.
#pragma once

#include <ombrel/WebButtons.h>
#include <ombrel/WebContainers.h>

#include <memory>

namespace ombrel {

class TDropContainerBackground : public ContainerBackground {
public:
    using ContainerBackground::ContainerBackground;
};

class MenuSeparator : public Rectangle {
    OMBREL_DECLARE_CLASS(MenuSeparator, Rectangle)
};

class DropDown : public Container {
    OMBREL_DECLARE_CLASS(DropDown, Container)
};

class PopupContainer : public DropDown {
    OMBREL_DECLARE_CLASS(PopupContainer, DropDown)
};

class SubMenu : public DropDown {
    OMBREL_DECLARE_CLASS(SubMenu, DropDown)
};

class Menu : public SubMenu {
    OMBREL_DECLARE_CLASS(Menu, SubMenu)
};

class DropContainer : public Container {
    OMBREL_DECLARE_CLASS(DropContainer, Container)
public:
    DropContainer();
    std::unique_ptr<TDropContainerBackground> FDropBackground;
};

class SubMenuBar : public DropContainer {
    OMBREL_DECLARE_CLASS(SubMenuBar, DropContainer)
};

class MenuBar : public SubMenuBar {
    OMBREL_DECLARE_CLASS(MenuBar, SubMenuBar)
};

class DropButton : public ButtonPart {
    OMBREL_DECLARE_CLASS(DropButton, ButtonPart)
};

class SplitButton : public ButtonPart {
    OMBREL_DECLARE_CLASS(SplitButton, ButtonPart)
};

class SubMenuButton : public DropButton {
    OMBREL_DECLARE_CLASS(SubMenuButton, DropButton)
};

class SplitMenuButton : public SplitButton {
    OMBREL_DECLARE_CLASS(SplitMenuButton, SplitButton)
};

} // namespace ombrel
