// Tab controls, tab sheets and tab buttons.
#include <ombrel/WebTabs.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TabControl, Field<&TabControl::ActivePage>("ActivePage"), Field<&TabControl::HideTabs>("HideTabs"),
                    Field<&TabControl::TabHeight>("TabHeight"))
OMBREL_DEFINE_CLASS(TabSheet)
OMBREL_DEFINE_CLASS(TabButton)

TabControl::TabControl() {
    fTransparent = 1;
    CtrlStyles &= ~csBorder;
}

TabSheet::TabSheet() { CtrlStyles |= csBackgroundImg; }

} // namespace ombrel
