// Tab controls, tab sheets and tab buttons.
#include "WebTabs.h"

#include <ombrel/documents/ControlHelpers.h>

namespace ombrel {

// Sets up tab controls and rearranges their parts on loading. A button starts as a child of its
// sheet and moves up to the sheet's parent, while a sheet takes its ability to grow from its own
// parent. Sheets have stacking order 1 and loaded buttons 0.
OMBREL_DEFINE_CLASS(TabControl, Field<&TabControl::ActivePage>("ActivePage"), Field<&TabControl::HideTabs>("HideTabs"),
                    Field<&TabControl::TabHeight>("TabHeight"))
OMBREL_DEFINE_CLASS(TabSheet)
OMBREL_DEFINE_CLASS(TabButton)

TabControl::TabControl() {
    fTransparent = 1;
    CtrlStyles &= ~csBorder;
}

void TabControl::InitFromTemplate(TWebControl& Template) {
    inherited::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<TabControl*>(&Template)) {
        ActivePage = T->ActivePage;
        HideTabs = T->HideTabs;
        TabHeight = T->TabHeight;
    }
}

void TabControl::Loaded() {
    TWebControl::Loaded();
    // Tested after the base has loaded, so an inset border read from the resources is turned into
    // an outset one too.
    if (fBorderStyle == TBorderStyle::bsInSet)
        fBorderStyle = TBorderStyle::bsOutSet;
}

std::int32_t TabControl::GetProperty_htmlWidth() {
    const std::int32_t W = TWebControl::GetProperty_htmlWidth();
    return fBorderStyle == TBorderStyle::bsNone ? W : W + Pixel(2);
}

std::int32_t TabControl::GetProperty_htmlHeight() {
    const std::int32_t H = TWebControl::GetProperty_htmlHeight();
    if (fBorderStyle == TBorderStyle::bsNone)
        return H;
    return WebDocument && WebDocument->EngineID() == "MS" ? H - Pixel(1) : H + Pixel(1);
}

TabSheet::TabSheet() {
    CtrlStyles |= csBackgroundImg;
    zIndex = 1;
}

void TabSheet::Loaded() {
    TWebControl::Loaded();
    if (Parent)
        fCanGrow = Parent->fCanGrow;
}

void TabButton::Loaded() {
    Button::Loaded();
    // Sheet is kept in a local because SwitchParent changes Parent, and the colour below must
    // still come from the sheet.
    if (auto* Sheet = dynamic_cast<TabSheet*>(Parent)) {
        SwitchParent(Sheet->Parent);
        // A button with its own colour keeps it; one that takes the sheet's must also stop being
        // transparent for the colour to show.
        if (fColor == clNone) {
            fColor = Sheet->fColor;
            fTransparent = 0;
        }
    }
    zIndex = 0;
}

std::string TabButton::GetCtrlInnerHTMLSizeStyle() {
    return "width:" + GetCoordStr(GetProperty_htmlWidth()) + ";height:" + GetCoordStr(GetProperty_htmlHeight()) + ";";
}

} // namespace ombrel
