// Sliced backgrounds laid out as divs (frame widths, strips, anchors, old-browser sizes) for a
// table of slice sets, rectangles writing their slices directly, and containers printed.
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/ImageBundle.h>
#include "controls/WebContainers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ombrel {
namespace {

// One slice as the tables below write it. Trailing fields may be left out: {"A3", 40, 6, No, 12}
// is 40 by 6 pixels, not repeated, with a left offset of 12 and the other offsets 0.
struct SliceSpec {
    const char* Name; // "" for the main image
    std::int32_t Width, Height;
    TBackgndImageRepeat Repeat = TBackgndImageRepeat::irNoRepeat;
    std::int32_t OffsetLeft = 0, OffsetTop = 0, OffsetRight = 0, OffsetBottom = 0;
};

constexpr auto No = TBackgndImageRepeat::irNoRepeat, X = TBackgndImageRepeat::irRepeatX,
               Y = TBackgndImageRepeat::irRepeatY, XY = TBackgndImageRepeat::irRepeatXY;

const std::string Abs = "position:absolute;overflow:hidden;";
std::string Bg(const char* Repeat) {
    return "background-color:transparent;background-repeat:" + std::string(Repeat) + ";";
}
// The expected text is compared literally, so the order of the style properties and the blanks
// count as much as the values.
std::string Div(const char* Id, const std::string& Style) {
    return "<div id=\"" + std::string(Id) + "\" style=\"" + Style + "\"></div>";
}
// Corners have an order of their own: place first, then background, then position, with height
// before width. The edge and centre divs in the tables begin with Abs instead.
std::string Corner(const char* Id, const char* Place, int W, int H) {
    return Div(Id,
               Place + Bg("no-repeat") + Abs + "height:" + std::to_string(H) + "px;width:" + std::to_string(W) + "px;");
}

struct SlicedBackgrounds : ::testing::Test {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    // Owns the slice objects that Fill passes by reference to a control's background, so that they
    // outlive the call.
    std::vector<TOwned<TBackgroundObject>> Images;

    void Fill(TWebControl& Control, const std::vector<SliceSpec>& Specs) {
        // The boxes made in the loops below are never given a parent, so the document is set by
        // hand. The layout depends on it: the engine and version it holds choose between anchors
        // and expressions.
        Control.WebDocument = Doc.get();
        for (const SliceSpec& S : Specs) {
            TOwned<TBackgroundObject> O = New<TBackgroundObject>();
            O->fSliceName = S.Name;
            O->fWidth = S.Width;
            O->fHeight = S.Height;
            O->fImageRepeat = S.Repeat;
            O->fOffsetLeft = S.OffsetLeft;
            O->fOffsetTop = S.OffsetTop;
            O->fOffsetRight = S.OffsetRight;
            O->fOffsetBottom = S.OffsetBottom;
            Control.ControlBackground().Images.Add(*O);
            Images.push_back(std::move(O));
        }
    }
};

// The corners present give the frame its thickness. With D2 of 12 by 8 and B4 of 9 by 7, the left
// is 12, the bottom 8, the right 9 and the top 7, and C3 fills what lies between. Without corners
// the centre is anchored at 0 on the four sides.
TEST_F(SlicedBackgrounds, SliceSetsLayOutAsDivs) {
    // The unnamed main image. The last rows show that a table needs it together with named slices:
    // either one without the other gives an empty text.
    const SliceSpec Main{"", 100, 100};
    // In a frame of 10, A3 (40 wide, left offset 12) starts at 10 + 12 = 22 and A4 at 22 + 40 =
    // 62, while A2 fills the 12 before. Without A4, A3 is anchored 10 from the right and A2 ends
    // at 10 + 40 = 50. B3, 4 high, starts at 6, below the top images. The left edge works alike:
    // above a bottom of 6, C1 is 30 high, so B1 ends at 36.
    const struct Case {
        const char* What;
        std::vector<SliceSpec> Slices;
        std::string Expected;
    } Cases[] = {
        {"four corners and a repeating top fill",
         {Main, {"B2", 10, 10}, {"B4", 10, 10}, {"D2", 10, 10}, {"D4", 10, 10}, {"B3", 1, 10, X}},
         Corner("B2", "left:0px;top:0px;", 10, 10) + Corner("B4", "right:0px;top:0px;", 10, 10) +
             Div("B3", Abs + "height:10px;" + Bg("repeat-x") + "left:10px;top:0px;right:10px;") +
             Corner("D2", "left:0px;bottom:0px;", 10, 10) + Corner("D4", "right:0px;bottom:0px;", 10, 10)},
        {"top image anchored right after its extension",
         {Main, {"B2", 10, 10}, {"B4", 10, 10}, {"A3", 40, 6, No, 12}, {"A2", 1, 6, X}},
         Corner("B2", "left:0px;top:0px;", 10, 10) + Corner("B4", "right:0px;top:0px;", 10, 10) +
             Div("A2", Abs + "height:6px;" + Bg("repeat-x") + "left:10px;top:0px;right:50px;") +
             Div("A3", Abs + "height:6px;" + Bg("no-repeat") + "right:10px;top:0px;width:40px;")},
        {"top image between both extensions, with its fill below",
         {Main,
          {"B2", 10, 10},
          {"B4", 10, 10},
          {"A3", 40, 6, No, 12, 0, 5},
          {"A2", 1, 6, X},
          {"A4", 1, 6, X},
          {"B3", 1, 4, X}},
         Corner("B2", "left:0px;top:0px;", 10, 10) + Corner("B4", "right:0px;top:0px;", 10, 10) +
             Div("A2", Abs + "height:6px;" + Bg("repeat-x") + "left:10px;top:0px;width:12px;") +
             Div("A3", Abs + "height:6px;" + Bg("no-repeat") + "left:22px;top:0px;width:40px;") +
             Div("A4", Abs + "height:6px;" + Bg("repeat-x") + "left:62px;top:0px;right:10px;") +
             Div("B3", Abs + "height:4px;" + Bg("repeat-x") + "left:10px;top:6px;right:10px;")},
        {"left frame from D2, top from B4, centre between",
         {Main, {"D2", 12, 8}, {"B4", 9, 7}, {"C3", 1, 1, XY}},
         Corner("B4", "right:0px;top:0px;", 9, 7) +
             Div("C3", Abs + "left:12px;top:7px;" + Bg("repeat") + "right:9px;bottom:8px;") +
             Corner("D2", "left:0px;bottom:0px;", 12, 8)},
        {"left edge image anchored to the bottom, right fill only",
         {Main, {"B2", 5, 5}, {"D4", 6, 6}, {"C1", 5, 30, No, 0, 4}, {"B1", 5, 1, Y}, {"C4", 6, 1, Y}},
         Corner("B2", "left:0px;top:0px;", 5, 5) +
             Div("B1", Abs + "width:5px;" + Bg("repeat-y") + "left:0px;top:5px;bottom:36px;") +
             Div("C1", Abs + "width:5px;" + Bg("no-repeat") + "left:0px;bottom:6px;height:30px;") +
             Div("C4", Abs + "width:6px;" + Bg("repeat-y") + "right:0px;top:5px;bottom:6px;") +
             Corner("D4", "right:0px;bottom:0px;", 6, 6)},
        {"only a centre",
         {Main, {"C3", 1, 1, XY}},
         Div("C3", Abs + "left:0px;top:0px;" + Bg("repeat") + "right:0px;bottom:0px;")},
        {"zero-sized corners",
         {Main, {"B2", 0, 0}, {"D4", 0, 0}},
         Corner("B2", "left:0px;top:0px;", 0, 0) + Corner("D4", "right:0px;bottom:0px;", 0, 0)},
        {"no slice names: not resizable", {Main, {"", 10, 10}}, ""},
        {"slices but no main image", {{"B2", 10, 10}, {"C3", 1, 1, XY}}, ""},
        {"no images at all", {}, ""},
    };
    for (const Case& C : Cases) {
        Container Box;
        Fill(Box, C.Slices);
        // The cast relies on a Container's background being a ContainerBackground. BackgroundTable
        // only returns the text, so no canvas is needed.
        EXPECT_EQ(static_cast<ContainerBackground&>(Box.ControlBackground()).BackgroundTable(), C.Expected) << C.What;
    }
}

// Version 7 of MS gets expressions and version 8 does not; WebKit 5 shows that a low version
// number alone is not enough. The 20 subtracted is the frame on two opposite sides, 10 from B2 and
// 10 from D4.
TEST_F(SlicedBackgrounds, OldInternetExplorerGetsExpressionsInsteadOfAnchors) {
    const struct {
        const char* Engine;
        std::int32_t Version;
        std::string Centre, Fill;
    } Cases[] = {
        {"MS", 7, "width:expression(parentNode.clientWidth - 20);height:expression(parentNode.clientHeight - 20);",
         "width:expression(parentNode.clientWidth - 20);"},
        {"MS", 8, "right:10px;bottom:10px;", "right:10px;"},
        {"WebKit", 5, "right:10px;bottom:10px;", "right:10px;"},
    };
    for (const auto& C : Cases) {
        Doc->fEngineID = C.Engine;
        Doc->fEngineVersion = C.Version;
        Container Box;
        Fill(Box, {{"", 50, 50}, {"B2", 10, 10}, {"D4", 10, 10}, {"B3", 1, 10, X}, {"C3", 1, 1, XY}});
        const std::string Table = static_cast<ContainerBackground&>(Box.ControlBackground()).BackgroundTable();
        // The whole div is searched for, closing tag included, so a style with something added at
        // its end does not match.
        EXPECT_NE(Table.find(Div("B3", Abs + "height:10px;" + Bg("repeat-x") + "left:10px;top:0px;" + C.Fill)),
                  std::string::npos)
            << C.Engine << C.Version << Table;
        EXPECT_NE(Table.find(Div("C3", Abs + "left:10px;top:10px;" + Bg("repeat") + C.Centre)), std::string::npos)
            << C.Engine << C.Version << Table;
    }
}

TEST_F(SlicedBackgrounds, ContainersWrapTheirSlicesRectanglesWriteThemDirectly) {
    Doc->fInstanceName = "F";
    const std::vector<SliceSpec> Slices = {{"", 20, 20}, {"C3", 1, 1, XY}};
    const std::string Centre = Div("C3", Abs + "left:0px;top:0px;" + Bg("repeat") + "right:0px;bottom:0px;");

    // Children belong to the document.
    auto& Box = *New<Container>().release();
    Box.CreateAsChild(Doc.get(), "Box");
    Fill(Box, Slices);
    THTMLCanvas BoxCanvas(nullptr, Doc.get());
    Box.RenderBackgroundHTML(BoxCanvas);
    const std::vector<std::string> BoxLines = BoxCanvas.GetHTMLLines();
    // Stops the test before the indexing below if the lines are not there.
    ASSERT_EQ(BoxLines.size(), 3u) << BoxCanvas.Text();
    // The wrapper's id joins the document's instance name, the control's name and "Background".
    // Only the start of the line is compared, leaving the styles after the id open.
    EXPECT_EQ(BoxLines[0].rfind("<div  id=\"F_BoxBackground\"", 0), 0u) << BoxLines[0];
    EXPECT_EQ(BoxLines[1], Centre + "</div>");

    auto& Box2 = *New<Rectangle>().release();
    Box2.CreateAsChild(Doc.get(), "Rect");
    Fill(Box2, Slices);
    THTMLCanvas RectCanvas(nullptr, Doc.get());
    Box2.RenderBackgroundHTML(RectCanvas);
    // No wrapper: the text is exactly the centre div that stood inside the container's wrapper
    // above.
    EXPECT_EQ(RectCanvas.Text(), Centre);
    EXPECT_NE(Box2.GetCtrlInnerHTMLStyle().find("line-height:0px;"), std::string::npos);
}

} // namespace
} // namespace ombrel
