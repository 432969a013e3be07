// The HTML drawing target's lines byte for byte, the link check, and the helpers' conversions.
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/HTMLCanvas.h>
#include "FakeEcb.h"

#include <ombrel/server/HttpResponse.h>
#include <ombrel/server/ServerImplementation.h>
#include "controls/LinkCheck.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using ombrel::testing::TFakeEcb;

// Every test starts with an open document, a one-pixel pen and a brush. Colours are given with
// blue in the high byte, so the pen 0x0000FF is written as #FF0000, red. In the expected lines red
// therefore marks the pen and green the brush.
struct HtmlTarget : ::testing::Test {
    THTMLCanvas Canvas{nullptr, nullptr};
    void SetUp() override {
        Canvas.OpenDocument();
        Canvas.SelectPen(1, 0x0000FF, 0);
        Canvas.SelectBrush(0x00FF00, 0);
    }
    // The lines drawn since the document opened, without the last (open) one.
    std::vector<std::string> Lines() const {
        // GetHTMLLines includes the line still being written, which is dropped from the copy.
        // OpenDocument has to come first, since pop_back needs at least one line.
        std::vector<std::string> All = Canvas.GetHTMLLines();
        All.pop_back();
        return All;
    }
};

// Both corners belong to the rectangle: 10 to 20 is 11 pixels, written as 9 inside plus a 1-pixel
// border on each side. From 10 to 11 there are only 2 pixels and no room for an inside, so the box
// is filled with the pen colour, 2 by 11. Equal corners still give one pixel. A rectangle whose
// right or bottom edge is negative writes nothing.
TEST_F(HtmlTarget, RectanglesBorderedFilledOrNothing) {
    const struct {
        std::int32_t X1, Y1, X2, Y2;
        const char* Expected; // empty: nothing written
    } Cases[] = {
        {10, 10, 20, 20,
         "<div style=\"position:absolute;Top:10px;Left:10px;font-size:1px; line-height:1px;width:9px;height:9px;"
         "background-color:#00FF00;border:1px solid #FF0000;\">&nbsp</div>"},
        {10, 10, 11, 20,
         "<div style=\"position:absolute;Top:10px;Left:10px;font-size:1px;line-height:1px;width:2px;height:11px;"
         "background-color:#FF0000;\">&nbsp</div>"},
        {20, 20, 10, 10, // corners ordered first
         "<div style=\"position:absolute;Top:10px;Left:10px;font-size:1px; line-height:1px;width:9px;height:9px;"
         "background-color:#00FF00;border:1px solid #FF0000;\">&nbsp</div>"},
        {0, 0, 0, 0,
         "<div style=\"position:absolute;Top:0px;Left:0px;font-size:1px;line-height:1px;width:1px;height:1px;"
         "background-color:#FF0000;\">&nbsp</div>"},
        {-5, -5, -1, 10, ""},
        {-5, -5, 10, -1, ""},
        {INT32_MIN, INT32_MIN, INT32_MAX, -1, ""},
    };
    for (const auto& C : Cases) {
        // Opening again discards the previous case's lines but keeps the pen and brush from SetUp,
        // so each case is compared alone.
        Canvas.OpenDocument();
        Canvas.Rectangle(C.X1, C.Y1, C.X2, C.Y2);
        if (*C.Expected)
            EXPECT_EQ(Lines(), std::vector<std::string>{C.Expected}) << C.X1 << "," << C.Y1;
        else
            EXPECT_TRUE(Lines().empty()) << C.X1 << "," << C.Y1;
    }
}

TEST_F(HtmlTarget, LinesCoverTheirPixels) {
    auto Box = [](int Left, int Top, int W, int H) {
        return "<div style=\"position:absolute;Top:" + std::to_string(Top) + "px;Left:" + std::to_string(Left) +
               "px;font-size:1px;line-height:1px;width:" + std::to_string(W) + "px;height:" + std::to_string(H) +
               "px;background-color:#FF0000;\">&nbsp</div>";
    };
    // A length of zero draws nothing, not even the starting pixel.
    Canvas.HorizontalLine(10, 5, 0);
    EXPECT_TRUE(Lines().empty());
    Canvas.HorizontalLine(10, 5, -3); // x 8 to 10
    Canvas.HorizontalLine(10, 5, 1);
    Canvas.VerticalLine(3, 4, 2);
    // A negative length runs upwards and includes the start: from y 4 with length -2 it covers y 3
    // and 4, so the box begins at 3.
    Canvas.VerticalLine(3, 4, -2);
    EXPECT_EQ(Lines(), (std::vector<std::string>{Box(8, 5, 3, 1), Box(10, 5, 1, 1), Box(3, 4, 1, 2), Box(3, 3, 1, 2)}));

    // A diagonal from 0,0 to 3,3 is four one-pixel runs; the pen stays where it was.
    Canvas.OpenDocument();
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(3, 3);
    EXPECT_EQ(Lines(), (std::vector<std::string>{Box(0, 0, 1, 1), Box(1, 1, 1, 1), Box(2, 2, 1, 1), Box(3, 3, 1, 1)}));
    EXPECT_EQ(Canvas.CurrentX, 0);
    // Negative and zero coordinates: a horizontal line through the origin, left of it cut off.
    Canvas.OpenDocument();
    // Both ends are drawn, x -4 to 2, which makes 7 pixels. The box keeps its negative left
    // position and full width.
    Canvas.MoveTo(-4, 0);
    Canvas.LineTo(2, 0);
    EXPECT_EQ(Lines(), std::vector<std::string>{Box(-4, 0, 7, 1)});
    Canvas.OpenDocument();
    // Here both coordinates stay negative along the whole line, so no box is written at all.
    Canvas.MoveTo(-4, -4);
    Canvas.LineTo(-1, -9);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(HtmlTarget, TextAndAnchorsEscapedOnce) {
    // The coordinates come as right, bottom, left, top: the width is 20 - 10 = 10 and the height
    // 30 - 5 = 25.
    Canvas.DrawText(20, 30, 10, 5, TAlignment::taCenter, vaBottomJustify, "a<b & \"c\"", true, false);
    // The quote in the target must come out as &quot;; written raw it would close the attribute
    // and turn the rest into an onclick attribute of its own.
    Canvas.BeginAnchor("x.html?a=1&b=\"2\"", "_blank\" onclick=\"x", "Tom & <Jerry>", true);
    // The last argument says the address is already escaped, so &amp; must not become &amp;amp;.
    // An empty target and title leave their attributes out altogether.
    Canvas.BeginAnchor("x.html?a=1&amp;b=2", "", "", true, true);
    Canvas.EndAnchor();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "<div style=\"position:absolute;left:10px;top:5px;width:10px;height:25px;text-align:Center;"
                           "vertical-align:Bottom;font-size:9pt \">  a&lt;b &amp; &quot;c&quot;</div>",
                           "<a href=\"x.html?a=1&amp;b=&quot;2&quot;\" target=\"_blank&quot; onclick=&quot;x\" "
                           "title=\"Tom &amp; &lt;Jerry&gt;\">",
                           "<a href=\"x.html?a=1&amp;b=2\">", "</a>"}));
}

// The "_hijax_" ending is a mark for the canvas, not part of the address: it is taken out of the
// written link and the class HijaxLink is put in its place.
TEST_F(HtmlTarget, HijaxLinksAreMadeAbsolute) {
    Canvas.BeginAnchor("page.html_hijax_", "", "", true);
    // Asserted rather than expected, because the checks below index the first line.
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_NE(Lines()[0].find("class=\"HijaxLink\""), std::string::npos);
    EXPECT_EQ(Lines()[0].find("_hijax_"), std::string::npos);
}

// WriteString adds to the open line and WritelnString closes it, so "<p>" and "one" share a line.
// The line still open at the end, "two", is sent with a CRLF as well.
TEST_F(HtmlTarget, LinesReachTheResponseWithCRLF) {
    Canvas.WriteString("<p>");
    Canvas.WritelnString("one");
    Canvas.WriteString("two");
    TFakeEcb f;
    TISAPIServerImplementation b(f.Refresh());
    THttpResponse Response(b);
    Canvas.WriteToResponseStream(Response);
    EXPECT_EQ(Response.Content, "<p>one\r\ntwo\r\n");
    // A second target appends to what the body holds.
    THTMLCanvas Second(nullptr, nullptr);
    Second.OpenDocument();
    Second.WriteString("three");
    Second.WriteToResponseStream(Response);
    EXPECT_EQ(Response.Content, "<p>one\r\ntwo\r\nthree\r\n");
}

TEST(ClipStack, PoppedMoreOftenThanPushed) {
    THTMLCanvas Canvas(nullptr, nullptr);
    Canvas.PopClipRect();
    // An empty stack answers with this default area instead of failing, so drawing code may ask
    // without having pushed anything.
    EXPECT_EQ(Canvas.CurrentClipRect(), (TRect{0, 0, 10000, 10000}));
    Canvas.PushClipRect({1, 2, 3, 4});
    Canvas.PushClipRect({5, 6, 7, 8});
    // The current area is the last one pushed, not its overlap with the one below; these two
    // rectangles do not overlap at all.
    EXPECT_EQ(Canvas.CurrentClipRect(), (TRect{5, 6, 7, 8}));
    // Five pops against two pushes: the surplus ones are ignored and the count stops at 0.
    for (int i = 0; i < 5; ++i)
        Canvas.PopClipRect();
    EXPECT_EQ(Canvas.ClipRects.Count(), 0);
}

// A colon marks a scheme only when no slash, question mark or hash comes before it, so
// "/a/b?x=1:2" and "?q=javascript:alert(1)" are relative. Case, leading blanks and control
// characters, and tabs or line breaks inside the scheme are disregarded, as browsers do; otherwise
// "java\tscript:" would pass for an unknown word.
TEST(LinkCheck, OnlyRelativeAndAllowedSchemesPass) {
    const struct {
        const char* Link;
        bool Allowed;
    } Cases[] = {
        {"page.html", true},
        {"/a/b?x=1:2", true},
        {"?q=javascript:alert(1)", true},
        {"#top", true},
        {"http://example.org/", true},
        {"HTTPS://example.org/", true},
        {"ftp://files/", true},
        {"mailto:a@b.c", true},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"  \x01\x1f javascript:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {"java\r\nscript:alert(1)", false},
        {"vbscript:x", false},
        {"data:text/html,<script>", false},
        {"data:image/png;base64,AAAA", false},
        {"\"><script>", true}, // relative: escaped where it is written
        {"", true},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IsLinkAllowed(C.Link, cLinkSchemes), C.Allowed) << C.Link;
    // The list for image sources differs from the one for links: it takes a PNG data address,
    // which links refuse, and refuses ftp, which links take.
    EXPECT_TRUE(IsLinkAllowed(" data:IMAGE/png;base64,AAAA", cImageSourceSchemes));
    EXPECT_FALSE(IsLinkAllowed("ftp://x/", cImageSourceSchemes));
}

// An inch is 25400 micrometres and 96 pixels, so a pixel is about 264.58 micrometres. Rounding
// goes to the nearest pixel: 132 is 0.499 and gives 0, 133 is 0.503 and gives 1. Negative values
// mirror the positive ones.
TEST(ControlHelpers, PixelsAndMicrometres) {
    const struct {
        std::int32_t Micrometres, Pixels;
    } ToPixels[] = {{25400, 96}, {0, 0}, {-25400, -96}, {132, 0}, {133, 1}, {397, 2}, {396, 1}, {-397, -2}};
    for (const auto& C : ToPixels)
        EXPECT_EQ(GetCoordIntInPixel(C.Micrometres), C.Pixels) << C.Micrometres;
    // 396.875 rounds to 397; 1 px is 264.58 -> 265; halves go to even: 3 px = 793.75 -> 794.
    const struct {
        std::int32_t Pixels, Micrometres;
    } ToMicrometres[] = {{1, 265}, {96, 25400}, {3, 794}, {12, 3175}, {-1, -265}, {0, 0}};
    for (const auto& C : ToMicrometres)
        EXPECT_EQ(Pixel(C.Pixels), C.Micrometres) << C.Pixels;
    // 6 um x 96 / 25400 = 0.0227; 0.5-pixel boundaries: 132.29 um.
    EXPECT_EQ(GetCoordStrInPixel(25400), "96px");
    // The unit is optional, in any case, and may be followed by a semicolon; each text means 12
    // pixels, 12 x 264.58 = 3175 micrometres.
    for (const char* Text : {"12px", "12PX", "12pX;", "12"})
        EXPECT_EQ(GetCoordFromPixelStr(Text), 3175) << Text;
    // Text without a clean number in front of the unit gives 0, the same result as a real zero, so
    // callers cannot tell the two apart.
    for (const char* Text : {"px", "abc", "", "1x2px"})
        EXPECT_EQ(GetCoordFromPixelStr(Text), 0) << Text;
}

TEST(ControlHelpers, MarginTextsStylePropsAndLookups) {
    EXPECT_EQ(GetPaddingOrMarginStr(2, 2, 2, 2), "2px");
    // The arguments run left, top, right, bottom, while the text follows the CSS order top, right,
    // bottom, left; the first argument therefore ends up last. Four equal values shrink to one,
    // and four zeros to no text.
    EXPECT_EQ(GetPaddingOrMarginStr(1, 2, 3, 4), "2px 3px 4px 1px");
    EXPECT_EQ(GetPaddingOrMarginStr(0, 0, 0, 0), "");
    std::vector<std::string> Lines;
    // The part before the bar names a theme style, and a Style line for it is added ahead of the
    // listed properties.
    AddStyleProps(Lines, "Heading|Color,BorderWidth", "");
    EXPECT_EQ(Lines, (std::vector<std::string>{"Style=#Theme#Styles.Heading.Style", "Color=#Theme#Styles.Heading.Color",
                                               "BorderWidth=#Theme#Styles.Heading.BorderWidth"}));
    Lines.clear();
    // Without a bar the third argument is the prefix of each property, and no Style line is added.
    AddStyleProps(Lines, "Name,Color", "Heading.Font");
    EXPECT_EQ(Lines, (std::vector<std::string>{"Name=Heading.Font.Name", "Color=Heading.Font.Color"}));
    std::string V = "kept";
    // The list alternates names and values, and only even positions, counted from 0, are compared
    // as names, without regard to case.
    EXPECT_TRUE(GetPropValue({"a", "1", "COLOR", "red"}, "color", V));
    EXPECT_EQ(V, "red");
    EXPECT_FALSE(GetPropValue({"a", "1", "Color"}, "Color", V));      // no value after it
    EXPECT_FALSE(GetPropValue({"x", "Color", "y", "z"}, "Color", V)); // an odd position is a value
    EXPECT_EQ(Theme_RemoveThemePrefix("#theme#Styles.A"), "Styles.A");
    EXPECT_EQ(Theme_RemoveThemePrefix("plain"), "plain");
    EXPECT_EQ(StringToFontStyles("bold, UNDERLINE"), fsBold | fsUnderline);
    // An unknown special string stays in the text with its brackets, so nothing the user typed
    // disappears.
    EXPECT_EQ(EvaluateSpecialStrings("abc[$X]def", "", nullptr), "abc[$X]def");
}

} // namespace
} // namespace ombrel
