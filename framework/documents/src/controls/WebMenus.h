// Drop-downs and menus: containers that open below a button (DropDown, PopupContainer, SubMenu,
// Menu), bars of drop buttons (DropContainer, SubMenuBar, MenuBar) with a background of their
// own for the dropped part, the drop and split buttons and the menu separator. Backgrounds are
// owned by their control. One request thread.
#pragma once

#include "WebButtons.h"
#include "WebContainers.h"

#include <memory>
#include <string>
#include <string_view>

namespace ombrel {

// The drop container's own background: the drop-down's image with "__Drop" before its extension.
class TDropContainerBackground : public ContainerBackground {
public:
    using ContainerBackground::ContainerBackground;
    void LoadedFromResources() override;
    // The owner's border widths are added to the offsets of its bordered sides.
    std::string GetBackgroundSizeStyle(const TBackgroundObject& Object, std::int32_t Left, std::int32_t Top,
                                       std::int32_t Right, std::int32_t Bottom) const override;
};

class MenuSeparator : public Rectangle {
    OMBREL_DECLARE_CLASS(MenuSeparator, Rectangle)
};

class DropDown : public Container {
    OMBREL_DECLARE_CLASS(DropDown, Container)
public:
    // The caption of the DropButton part when there is one, else the control's own.
    std::string GetProperty_Caption() const;
    void SetProperty_Caption(std::string_view Value);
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

    void InitFromTemplate(TWebControl& Template) override;
    void LoadedFromResources() override;
    std::string GetCtrlHTMLOverflowStyle() const override;
    void RenderBackgroundHTML(TWebCanvas& Canvas) override;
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

// Shows and binds as its submenu does.
class SubMenuButton : public DropButton {
    OMBREL_DECLARE_CLASS(SubMenuButton, DropButton)
public:
    std::string GetProperty_Value() override;
    std::string DataFieldSysName() const override;
};

class SplitMenuButton : public SplitButton {
    OMBREL_DECLARE_CLASS(SplitMenuButton, SplitButton)
};

} // namespace ombrel
