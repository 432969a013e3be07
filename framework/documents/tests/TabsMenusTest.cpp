// Tabs, drop-downs and menus: tab control sizes per browser engine, tab buttons moving to the
// tab control with the sheet's colour, captions through the drop button, drop-background image
// names and submenu buttons with and without a parent.
#include <ombrel/documents/ControlHelpers.h>
#include "controls/WebMenus.h"
#include "controls/WebTabs.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

// Makes a control and puts it into the tree. release() gives up ownership before CreateAsChild, so
// the pointer returned is for use only while the parent's document lives and must not be deleted
// by the test.
template <class C>
C* Add(TWebControl* Parent, const char* Name) {
    C* Made = New<C>().release();
    Made->CreateAsChild(Parent, Name);
    return Made;
}

// The expected sizes start from bounds of 100 by 50 pixels. A single border adds 2 to the width in
// both named engines, while the height becomes 49 for MS and 51 for WebKit; without a border the
// bounds come back as they were.
TEST(Tabs, SizesPerBrowserEngineAndBorder) {
    struct Case {
        const char* Engine;
        TBorderStyle Border;
        std::int32_t WidthPx, HeightPx;
    } Cases[] = {{"MS", TBorderStyle::bsSingle, 102, 49},
                 {"WebKit", TBorderStyle::bsSingle, 102, 51},
                 {"MS", TBorderStyle::bsNone, 100, 50},
                 {"", TBorderStyle::bsInSet, 102, 51}};
    for (const Case& C : Cases) {
        TOwned<TControlDocument> Doc = New<TControlDocument>();
        Doc->fEngineID = C.Engine;
        auto* Tabs = Add<TabControl>(Doc.get(), "Tabs");
        Tabs->SetBounds(0, 0, Pixel(100), Pixel(50));
        Tabs->fBorderStyle = C.Border;
        // No side is chosen here, yet the rows with a border still expect a changed size.
        Tabs->fBorderSides = 0;
        Tabs->Loaded();
        EXPECT_EQ(GetCoordIntInPixel(Tabs->GetProperty_htmlWidth()), C.WidthPx) << C.Engine;
        EXPECT_EQ(GetCoordIntInPixel(Tabs->GetProperty_htmlHeight()), C.HeightPx) << C.Engine;
        EXPECT_NE(Tabs->fBorderStyle, TBorderStyle::bsInSet) << "an inset border becomes outset";
        EXPECT_EQ(Tabs->TabHeight, 24);
    }
}

TEST(Tabs, ButtonsMoveToTheTabControlTakingTheSheetsColour) {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    auto* Tabs = Add<TabControl>(Doc.get(), "Tabs");
    auto* Sheet = Add<TabSheet>(Tabs, "Sheet");
    Sheet->fColor = 0x00FF00;
    // Given before the sheet's Loaded, after which the sheet is expected to have the same setting
    // as its tab control.
    Tabs->fCanGrow = TCanGrow::Yes;
    Sheet->Loaded();
    EXPECT_EQ(Sheet->fCanGrow, TCanGrow::Yes);
    auto* Plain = Add<TabButton>(Sheet, "Plain");
    Plain->fColor = clNone;
    // No colour and transparent: this is the case where Loaded must fill in the sheet's 0x00FF00
    // and clear the transparency.
    Plain->fTransparent = 1;
    Plain->zIndex = 5;
    Plain->Loaded();
    auto* Coloured = Add<TabButton>(Sheet, "Coloured");
    Coloured->fColor = 0x0000FF;
    Coloured->Loaded();
    EXPECT_EQ(Plain->Parent, Tabs);
    EXPECT_EQ(Coloured->Parent, Tabs);
    // Both buttons were created under the sheet. The move has to take them out of its child list
    // as well as change their Parent, or one control would stand in two lists.
    EXPECT_EQ(Sheet->ChildObjects->Count(), 0);
    EXPECT_EQ(Plain->fColor, 0x00FF00);
    EXPECT_EQ(Plain->fTransparent, 0);
    EXPECT_EQ(Coloured->fColor, 0x0000FF) << "a coloured tab keeps its colour";
    // The zIndex of 5 set above does not appear: the button writes 0 and the sheet 1, which keeps
    // the sheet in front of it.
    EXPECT_EQ(Plain->GetCtrlHTMLzIndexStyle(), "z-Index:0;");
    EXPECT_EQ(Sheet->GetCtrlHTMLzIndexStyle(), "z-Index:1;");
    Plain->SetBounds(0, 0, Pixel(40), Pixel(20));
    EXPECT_EQ(Plain->GetCtrlInnerHTMLPositionStyle(), "left:0px;top:0px;");
    EXPECT_EQ(Plain->GetCtrlInnerHTMLSizeStyle(), "width:40px;height:20px;");
}

TEST(Menus, CaptionsGoThroughTheDropButton) {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    auto* WithButton = Add<DropDown>(Doc.get(), "D");
    auto* Button = Add<DropButton>(WithButton, "B");
    // The brackets check that the property carries plain text in both directions; nothing is
    // escaped on the way to the button or back.
    WithButton->SetProperty_Caption("Open <files>");
    EXPECT_EQ(Button->Design().fCaption, "Open <files>");
    EXPECT_EQ(WithButton->Design().fCaption, "");
    EXPECT_EQ(WithButton->GetProperty_Caption(), "Open <files>");
    auto* Alone = Add<SubMenu>(Doc.get(), "S");
    Alone->SetProperty_Caption("Self");
    EXPECT_EQ(Alone->GetProperty_Caption(), "Self");
}

// "__Drop" goes before the extension, so "Panel.png" gives "Panel__Drop.png". In "themes.v2/Panel"
// the dot belongs to the folder; splitting at the last dot alone would give
// "themes__Drop.v2/Panel".
TEST(Menus, DropBackgroundImageNames) {
    struct Case {
        const char* DropDownImage;
        const char* Own;
        const char* Expected;
    } Cases[] = {{"Panel.png", "", "Panel__Drop.png"},
                 {"themes.v2/Panel", "", "themes.v2/Panel__Drop"},
                 {"", "Mine.png", "Mine.png"}};
    for (const Case& C : Cases) {
        TOwned<TControlDocument> Doc = New<TControlDocument>();
        auto* Drop = Add<DropDown>(Doc.get(), "D");
        Drop->ControlBackground().fBackgroundImage = C.DropDownImage;
        auto* Pop = Add<DropContainer>(Drop, "P");
        Pop->FDropBackground->fBackgroundImage = C.Own;
        // Both images must be set by now, as the name is worked out in this call.
        Pop->LoadedFromResources();
        EXPECT_EQ(Pop->FDropBackground->fBackgroundImage, C.Expected) << C.DropDownImage;
    }
}

TEST(Menus, ASubmenuButtonAnswersAsItsSubmenu) {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    auto* Sub = Add<SubMenu>(Doc.get(), "S");
    Sub->EditDesign().fCaption = "Parent value";
    auto* Button = Add<SubMenuButton>(Sub, "B");
    Button->EditDesign().fCaption = "Own value";
    Button->EditDesign().fDataField = "OWN";
    // Set after the button exists and has a field of its own, so the button has to ask its parent
    // at the time of the call; a copy taken at creation would miss this value.
    Sub->EditDesign().fDataField = "PARENTS";
    EXPECT_EQ(Button->GetProperty_Value(), "Parent value");
    EXPECT_EQ(Button->DataFieldSysName(), "PARENTS");
    // Held by TOwned because no parent takes it over. Without a parent the button falls back to
    // its own design.
    TOwned<SubMenuButton> Orphan = New<SubMenuButton>();
    Orphan->EditDesign().fCaption = "Own value";
    Orphan->EditDesign().fDataField = "OWN";
    EXPECT_EQ(Orphan->GetProperty_Value(), "Own value");
    EXPECT_EQ(Orphan->DataFieldSysName(), "OWN");
}

} // namespace
} // namespace ombrel
