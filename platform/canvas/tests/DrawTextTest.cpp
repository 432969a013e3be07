// Formatted text with the monospaced stand-in for "Courier New": every measure is a whole number
// of one advance, so layouts are checked by character counts and drawings against plain text
// drawn where the layout puts it.

#include <canvas/DC.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

namespace canvas {
namespace {

using testing::PixelsMatch;

constexpr TPixel White = 0xFFFFFFFF;

// SetUp measures one advance and one line height, and the tests express their rectangles and
// expected positions in these units, so they don't depend on the exact pixel size of the font.
class DrawText : public ::testing::Test {
protected:
    void SetUp() override {
        Font.Name = "Courier New";
        Font.Height = -16;
        DC.SetFont(Font);
        DC.SetBkMode(TRANSPARENT);
        One = DC.GetTextExtentPoint(u"M").cx;
        TTextMetric M;
        ASSERT_TRUE(DC.GetTextMetrics(M));
        ASSERT_TRUE(M.FixedPitch);
        // With an advance of zero, the expected widths would all be zero and could no longer tell
        // layouts apart. A failed assertion here keeps the test body from running.
        ASSERT_GT(One, 0);
        Line = M.tmHeight;
    }

    // A white bitmap with plain text lines drawn at the given places.
    TBitmap32 Expected(std::int32_t W, std::int32_t H, const std::vector<std::pair<TPoint, std::u16string>>& Texts,
                       const TRect* Clip = nullptr) {
        // The text goes through ExtTextOut at positions given by the caller, so the reference
        // picture doesn't depend on the layout code under test.
        TBitmap32 B(W, H, White);
        TDC Plain(&B);
        Plain.SetFont(Font);
        Plain.SetBkMode(TRANSPARENT);
        for (const auto& [At, Text] : Texts)
            Plain.ExtTextOut(At.X, At.Y, Clip ? ETO_CLIPPED : 0, Clip, Text);
        return B;
    }

    TFont Font;
    TBitmap32 Bitmap{10, 10};
    // Must stay declared after Bitmap, since members are initialised in order and the context
    // takes the bitmap's address.
    TDC DC{&Bitmap};
    std::int32_t One = 0;
    std::int32_t Line = 0;
};

TEST_F(DrawText, MeasuresLinesWrapsAndEllipses) {
    const struct {
        // "\r\n", "\n" and "\r" each end one line, and a break at the very end adds no further
        // line. With DT_SINGLELINE breaks take no width: "ab\r\ncd" measures four advances.
        std::u16string Text;
        // Tabs expand to the next multiple of eight columns, so "ab\tx" is 8 + 1 = 9 wide. A
        // single & takes no width and && counts as one character, unless DT_NOPREFIX makes them
        // ordinary text.
        std::uint32_t Format;
        // A word wider than the rectangle is not split: ten letters in a width of 4 stay on one
        // line. With a negative width, word breaking puts each word on its own line.
        std::int32_t Chars; // rectangle width in advances (negative: right left of left)
        // Word ellipsis cuts "aaa bbbbbb" at 8 to "aaa...", 6 wide, while end ellipsis fills all 8
        // with "aaa b...". Path ellipsis keeps the file name: 2 + 3 + 9 = 14 for "c:...\file.txt",
        // and still 3 + 9 = 12 when only 5 are available.
        std::int32_t Wide;  // widest line in advances
        std::int32_t Lines;
    } Cases[] = {
        {u"abc", DT_SINGLELINE, 10, 3, 1},
        {u"ab\r\ncd\nefg\rh", 0, 10, 3, 4},
        {u"ab\r\n", 0, 10, 2, 1},
        {u"\r\n\r\n", 0, 10, 0, 2},
        {u"\n", DT_SINGLELINE, 10, 0, 1},
        {u"ab\r\ncd", DT_SINGLELINE, 10, 4, 1},
        {u"", 0, 10, 0, 0},
        {u"aaa bbb ccc", DT_WORDBREAK, 7, 7, 2},
        {u"aaa bbb ccc", DT_WORDBREAK, 6, 3, 3},
        {u"aaa    bbb", DT_WORDBREAK, 5, 3, 2},
        {u"aaaaaaaaaa bb", DT_WORDBREAK, 4, 10, 2},
        {u"aa bb", DT_WORDBREAK, -3, 2, 2},
        {u"abc", DT_SINGLELINE, -3, 3, 1},
        {u"a&bc", 0, 10, 3, 1},
        {u"a&&b", 0, 10, 3, 1},
        {u"a&bc&", 0, 10, 3, 1},
        {u"a&bc", DT_NOPREFIX, 10, 4, 1},
        {u"\tx", DT_EXPANDTABS, 20, 9, 1},
        {u"ab\tx", DT_EXPANDTABS, 20, 9, 1},
        {u"\tx", 0, 20, 2, 1},
        {u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 6, 6, 1},
        {u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 10, 10, 1},
        {u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 2, 3, 1},
        {u"aaa bbbbbb", DT_SINGLELINE | DT_WORD_ELLIPSIS, 8, 6, 1},
        {u"aaa bbbbbb", DT_SINGLELINE | DT_END_ELLIPSIS, 8, 8, 1},
        {u"c:\\dir\\sub\\file.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 14, 14, 1},
        {u"c:\\dir\\sub\\file.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 5, 12, 1},
        {u"a\xD83D\xDE00z", DT_SINGLELINE, 10, 3, 1},
        {u"a\xD800z", DT_SINGLELINE, 10, 3, 1},
    };
    for (const auto& C : Cases) {
        // DT_CALCRECT keeps the left and top corner and replaces right and bottom, so the 100
        // given here must not survive.
        TRect R = Rect(5, 7, 5 + C.Chars * One, 100);
        const std::int32_t Height = DC.DrawText(C.Text, R, C.Format | DT_CALCRECT);
        // Narrowing to char is good enough for a failure message; characters beyond ASCII come out
        // wrong.
        const std::string Name(C.Text.begin(), C.Text.end());
        EXPECT_EQ(Height, C.Lines * Line) << Name;
        EXPECT_EQ(R, Rect(5, 7, 5 + C.Wide * One, 7 + C.Lines * Line)) << Name;
    }
    EXPECT_EQ(Bitmap, TBitmap32(10, 10)) << "measuring draws nothing";

    // Long texts: 2,000 words three to a line, and 20,000 characters cut to ten.
    std::u16string Words;
    for (int I = 0; I < 2000; ++I)
        Words += u"ab ";
    TRect R = Rect(0, 0, 10 * One, 0);
    // Three words take 8 advances without the trailing space, and a fourth would need 11 of the 10
    // available. 2,000 words therefore make 667 lines, the last with two words.
    EXPECT_EQ(DC.DrawText(Words, R, DT_WORDBREAK | DT_CALCRECT), 667 * Line);
    EXPECT_EQ(R.Right, 8 * One);
    R = Rect(0, 0, 10 * One, 0);
    DC.DrawText(std::u16string(20000, u'x'), R, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_EQ(R.Right, 10 * One);
}

TEST_F(DrawText, PlacesLinesByAlignment) {
    const std::int32_t W = 10 * One, H = 4 * Line;
    const TRect Box = Rect(0, 0, W, H);
    const struct {
        const char* Name;
        std::u16string Text;
        std::uint32_t Format;
        // Measured from the top of the box to the bottom of the text. For a line of 18 pixels the
        // box is 72 high, vertically centred text starts at 27, and the result is 36 + 18 - 9 =
        // 45.
        std::int32_t Returned;
        // Starts follow from character counts: "ab" aligned right begins at 10 - 2 = 8 advances,
        // and "one two" centred at (10 - 7) / 2. The tab case puts "c" at column 16, beyond the
        // ten-column box, so it is clipped away.
        std::vector<std::pair<TPoint, std::u16string>> Lines;
    } Cases[] = {
        {"left", u"ab\ncdef", DT_LEFT, 2 * Line, {{{0, 0}, u"ab"}, {{0, Line}, u"cdef"}}},
        {"right", u"ab\ncdef", DT_RIGHT, 2 * Line, {{{8 * One, 0}, u"ab"}, {{6 * One, Line}, u"cdef"}}},
        {"centre", u"ab\ncdef", DT_CENTER, 2 * Line, {{{4 * One, 0}, u"ab"}, {{3 * One, Line}, u"cdef"}}},
        {"vcentre",
         u"abcd",
         DT_SINGLELINE | DT_VCENTER | DT_CENTER,
         H / 2 + Line - Line / 2,
         {{{3 * One, (H - Line) / 2}, u"abcd"}}},
        {"bottom", u"abcd", DT_SINGLELINE | DT_BOTTOM | DT_RIGHT, H, {{{6 * One, H - Line}, u"abcd"}}},
        {"vcentre-ignored-multiline", u"abcd", DT_VCENTER | DT_BOTTOM, Line, {{{0, 0}, u"abcd"}}},
        {"wrapped",
         u"one two three",
         DT_WORDBREAK | DT_CENTER,
         2 * Line,
         {{{3 * One / 2, 0}, u"one two"}, {{(10 * One - 5 * One) / 2, Line}, u"three"}}},
        {"tabs", u"a\tb\tc", DT_EXPANDTABS, Line, {{{0, 0}, u"a"}, {{8 * One, 0}, u"b"}, {{16 * One, 0}, u"c"}}},
        {"end-ellipsis", u"abcdefghijklmn", DT_SINGLELINE | DT_END_ELLIPSIS, Line, {{{0, 0}, u"abcdefg..."}}},
    };
    for (const auto& C : Cases) {
        TBitmap32 B(W, H, White);
        TDC Target(&B);
        Target.SetFont(Font);
        Target.SetBkMode(TRANSPARENT);
        // DrawText takes a rectangle it may change, so it gets a copy. Without DT_CALCRECT the
        // copy must come back equal to Box.
        TRect R = Box;
        EXPECT_EQ(Target.DrawText(C.Text, R, C.Format), C.Returned) << C.Name;
        EXPECT_EQ(R, Box) << C.Name;
        EXPECT_TRUE(PixelsMatch(B, Expected(W, H, C.Lines, &Box), C.Name));
    }
}

TEST_F(DrawText, ClipsUnlessAskedNotTo) {
    const std::int32_t W = 8 * One, H = 3 * Line;
    // The box holds two of the five letters. The bitmap is wide enough for all of them, from One
    // to 6 * One, so a missing clip would show.
    const TRect Box = Rect(One, Line, 3 * One, 2 * Line);
    for (const bool NoClip : {false, true}) {
        TBitmap32 B(W, H, White);
        TDC Target(&B);
        Target.SetFont(Font);
        Target.SetBkMode(TRANSPARENT);
        TRect R = Box;
        Target.DrawText(u"WWWWW", R, DT_SINGLELINE | (NoClip ? DT_NOCLIP : 0));
        const TRect* Clip = NoClip ? nullptr : &Box;
        EXPECT_TRUE(PixelsMatch(B, Expected(W, H, {{{One, Line}, u"WWWWW"}}, Clip), NoClip ? "noclip" : "clipped"));
    }
    // An inverted rectangle clips everything away.
    TBitmap32 B(W, H, White);
    TDC Target(&B);
    Target.SetFont(Font);
    TRect Inverted = Rect(4 * One, Line, One, 0);
    Target.DrawText(u"WWWWW", Inverted, DT_SINGLELINE);
    EXPECT_EQ(B, TBitmap32(W, H, White));
}

TEST_F(DrawText, PrefixUnderlinesItsCharacter) {
    const std::int32_t W = 6 * One, H = Line;
    TBitmap32 B(W, H, White);
    TDC Target(&B);
    Target.SetFont(Font);
    Target.SetBkMode(TRANSPARENT);
    TRect R = Rect(0, 0, W, H);
    Target.DrawText(u"a&&b&cd", R, DT_SINGLELINE);

    TBitmap32 Want = Expected(W, H, {{{0, 0}, u"a&bcd"}});
    // The underline's place and thickness come from the font itself, so it must be opened with the
    // same name and height as the one drawn.
    std::unique_ptr<TSizedFont> Sized = FontService().Open({Font.Name, Font.Height, false, false});
    ASSERT_TRUE(Sized);
    const TFontMetrics& M = Sized->Metrics();
    TDC Under(&Want);
    // The shown text is "a&bcd", where the marked c has index 3. Its underline is one advance wide
    // and sits UnderlinePosition below the baseline, which is Ascent rows down from the top.
    Under.FillRect(Bounds(3 * One, M.Ascent + M.UnderlinePosition, One, M.UnderlineThickness),
                   {clBlack, TBrushStyle::bsSolid, nullptr});
    EXPECT_TRUE(PixelsMatch(B, Want, "prefix"));

    // Plain and Shown are matched by index. DT_NOPREFIX shows all seven characters, more than W
    // holds, hence the double width; DT_HIDEPREFIX drops the marks and draws no underline.
    const std::uint32_t Plain[] = {DT_NOPREFIX, DT_HIDEPREFIX};
    const std::u16string Shown[] = {u"a&&b&cd", u"a&bcd"};
    for (int I = 0; I < 2; ++I) {
        TBitmap32 P(W * 2, H, White);
        TDC PDC(&P);
        PDC.SetFont(Font);
        PDC.SetBkMode(TRANSPARENT);
        TRect PR = Rect(0, 0, 2 * W, H);
        PDC.DrawText(u"a&&b&cd", PR, DT_SINGLELINE | Plain[I]);
        EXPECT_TRUE(PixelsMatch(P, Expected(2 * W, H, {{{0, 0}, Shown[I]}}), I ? "hideprefix" : "noprefix"));
    }
}

TEST_F(DrawText, OpaqueBackgroundFillsTheTextCells) {
    const std::int32_t W = 6 * One, H = 2 * Line;
    TBitmap32 B(W, H, White);
    TDC Target(&B);
    Target.SetFont(Font);
    Target.SetBkMode(OPAQUE);
    Target.SetBkColor(RGB(0, 0, 255));
    TRect R = Rect(0, 0, W, H);
    Target.DrawText(u"ab\ncde", R, DT_LEFT);
    testing::SavePicture(B, "opaque");
    // The samples sit on either side of the last cell's right edge, in the top row of each line.
    // The second line is filled to 3 advances and the first to just 2, so the fill follows each
    // line's own width.
    EXPECT_EQ(B.Pixel(2 * One - 1, 0), 0xFF0000FFu);
    EXPECT_EQ(B.Pixel(2 * One, 0), White) << "only the text's cells";
    EXPECT_EQ(B.Pixel(3 * One - 1, Line), 0xFF0000FFu);
    EXPECT_EQ(B.Pixel(3 * One, Line), White);
}

} // namespace
} // namespace canvas
