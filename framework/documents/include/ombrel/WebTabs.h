// Tab controls: TabControl shows one TabSheet at a time behind a row of TabButtons. One request
// thread.
#pragma once

#include <ombrel/WebButtons.h>

#include <cstdint>
#include <string>

namespace ombrel {

class TabControl : public TWebControl {
    OMBREL_DECLARE_CLASS(TabControl, TWebControl)
public:
    TabControl();
    std::string ActivePage;
    std::uint8_t HideTabs = 0;
    std::int32_t TabHeight = 0;
};

class TabSheet : public TWebControl {
    OMBREL_DECLARE_CLASS(TabSheet, TWebControl)
public:
    TabSheet();
};

class TabButton : public Button {
    OMBREL_DECLARE_CLASS(TabButton, Button)
};

using TWebPageControl = TabControl;
using TWebTabSheet = TabSheet;

} // namespace ombrel
