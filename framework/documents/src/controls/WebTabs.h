// Tab controls: TabControl shows one TabSheet at a time behind a row of TabButtons. One request
// thread.
#pragma once

#include "WebButtons.h"
#include "WebControlContainer.h"

#include <cstdint>
#include <string>

namespace ombrel {

class TabControl : public TWebControlContainer {
    OMBREL_DECLARE_CLASS(TabControl, TWebControlContainer)
public:
    TabControl();
    std::string ActivePage;
    std::uint8_t HideTabs = 0;
    std::int32_t TabHeight = 24;

    void InitFromTemplate(TWebControl& Template) override;
    void Loaded() override;
    // With a border: 2 pixels wider; 1 pixel higher, or lower on the "MS" engine.
    std::int32_t GetProperty_htmlWidth() override;
    std::int32_t GetProperty_htmlHeight() override;
};

class TabSheet : public TWebControlContainer {
    OMBREL_DECLARE_CLASS(TabSheet, TWebControlContainer)
public:
    TabSheet();
    void Loaded() override;
};

// Lives in its sheet's template and moves to the tab control when loaded.
class TabButton : public Button {
    OMBREL_DECLARE_CLASS(TabButton, Button)
public:
    void Loaded() override;
    std::string GetCtrlInnerHTMLPositionStyle() const override { return "left:0px;top:0px;"; }
    std::string GetCtrlInnerHTMLSizeStyle() override;
};

using TWebPageControl = TabControl;
using TWebTabSheet = TabSheet;

} // namespace ombrel
