// Text on a device context, with the Liberation faces fontconfig substitutes for the usual
// desktop families (fonts-liberation2): "Courier New" is the monospaced one.

#include <canvas/DC.h>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

namespace canvas {
namespace {

// A negative Height asks for the em size in pixels, so the default is a 16-pixel em rather than a
// 16-pixel cell.
TFont Font(const char* Name, std::int32_t Height = -16) {
    TFont F;
    F.Name = Name;
    F.Height = Height;
    return F;
}

// The smallest rectangle holding the pixels that differ from Background.
TRect Inked(const TBitmap32& B, TPixel Background) {
    // The result grows from an empty rectangle, which UnionRect ignores; otherwise the origin
    // would be part of every result. A bitmap of nothing but Background gives an empty rectangle.
    TRect R;
    for (std::int32_t Y = 0; Y < B.Height(); ++Y)
        for (std::int32_t X = 0; X < B.Width(); ++X)
            if (B.Pixel(X, Y) != Background)
                R = UnionRect(R, Bounds(X, Y, 1, 1));
    return R;
}

TEST(DCText, MonospacedExtentsAndFit) {
    TBitmap32 B(10, 10);
    TDC DC(&B);
    DC.SetFont(Font("Courier New"));
    const std::int32_t One = DC.GetTextExtentPoint(u"W").cx;
    ASSERT_GT(One, 0);
    TTextMetric M;
    ASSERT_TRUE(DC.GetTextMetrics(M));
    EXPECT_TRUE(M.TrueType);
    EXPECT_TRUE(M.FixedPitch);
    EXPECT_EQ(M.tmAscent + M.tmDescent, M.tmHeight);
    // Chars counts characters rather than UTF-16 units: a surrogate pair is one, and so is a lone
    // surrogate. Line breaks get no special treatment here, so "\r\n" is two advances wide on a
    // single line.
    const struct {
        const char16_t* Text;
        std::int32_t Chars;
    } Cases[] = {{u"", 0}, {u"iiii", 4}, {u"\r\n", 2}, {u"\xD800", 1}, {u"a\xD83D\xDE00z", 3}};
    for (const auto& C : Cases) {
        const TSize S = DC.GetTextExtentPoint(C.Text);
        EXPECT_EQ(S.cx, C.Chars * One) << C.Chars;
        EXPECT_EQ(S.cy, M.tmHeight);
    }
    std::int32_t Fit = -1;
    std::vector<std::int32_t> Dx;
    // The literal is split because a hex escape takes as many digits as follow, and the c would
    // otherwise become part of \xDE00.
    DC.GetTextExtentExPoint(u"ab\xD83D\xDE00"
                            u"c",
                            3 * One - 1, &Fit, &Dx);
    EXPECT_EQ(Fit, 2) << "the pair that ends past the limit does not fit";
    // Dx has one entry per UTF-16 unit and goes on past the limit. Both halves of the pair hold
    // the position where the pair ends, 3 * One, so Fit stops at 2 with a limit one pixel short of
    // that.
    EXPECT_EQ(Dx, (std::vector<std::int32_t>{One, 2 * One, 3 * One, 3 * One, 4 * One}));
    std::vector<TABC> Abc;
    ASSERT_TRUE(DC.GetCharABCWidths(U'H', U'I', Abc));
    ASSERT_EQ(Abc.size(), 2u);
    // The spacing before the glyph, its black width and the spacing after it add up to the
    // advance. The cast keeps the sum signed, since A and C may be negative.
    for (const TABC& W : Abc)
        EXPECT_EQ(W.A + static_cast<std::int32_t>(W.B) + W.C, One);
}

TEST(DCText, GlyphsBlendBetweenBackgroundAndInk) {
    TBitmap32 B(80, 24, 0xFFFFFFFF);
    TDC DC(&B);
    DC.SetFont(Font("Arial"));
    DC.SetBkMode(TRANSPARENT);
    DC.SetTextColor(RGB(0, 0, 255));
    ASSERT_TRUE(DC.TextOut(2, 2, u"Hello"));
    testing::SavePicture(B, "hello");
    const TSize S = DC.GetTextExtentPoint(u"Hello");
    const TRect Ink = Inked(B, 0xFFFFFFFF);
    EXPECT_FALSE(Ink.IsEmpty());
    // The intersection equals Ink only if the ink lies wholly inside the text's cell.
    EXPECT_EQ(IntersectRect(Ink, Bounds(2, 2, S.cx, S.cy)), Ink) << "ink stays in the text's cell";
    bool Full = false;
    for (std::int32_t Y = 0; Y < B.Height(); ++Y)
        for (std::int32_t X = 0; X < B.Width(); ++X) {
            // Pixels hold blue in the low byte, then green, then red. Any tint other than a mix of
            // white and blue would break one of the two checks below.
            const TPixel P = B.Pixel(X, Y);
            // White towards blue: red and green fall together, blue stays full.
            ASSERT_EQ(P & 0xFF, 0xFFu);
            ASSERT_EQ((P >> 8) & 0xFF, (P >> 16) & 0xFF);
            Full |= P == 0xFF0000FF;
        }
    EXPECT_TRUE(Full) << "a fully covered pixel takes the text colour exactly";
}

TEST(DCText, BackgroundClipAndLines) {
    TBitmap32 B(60, 24, 0xFFFFFFFF);
    TDC DC(&B);
    TFont F = Font("Arial");
    F.Underline = true;
    DC.SetFont(F);
    // The background mode is left at its default, which is opaque here, so the whole cell turns
    // yellow and Inked measures the cell instead of the glyphs.
    DC.SetBkColor(RGB(255, 255, 0));
    ASSERT_TRUE(DC.TextOut(0, 0, u"Ab"));
    testing::SavePicture(B, "opaque-underlined");
    const TSize S = DC.GetTextExtentPoint(u"Ab");
    EXPECT_EQ(Inked(B, 0xFFFFFFFF), Bounds(0, 0, S.cx, S.cy)) << "opaque mode fills exactly the cell";
    TTextMetric M;
    DC.GetTextMetrics(M);
    bool Line = false;
    // Rows from tmAscent down lie below the baseline. A row counts as the underline if it is black
    // across the full text width, which a descender alone could not manage.
    for (std::int32_t Y = M.tmAscent; Y < S.cy; ++Y) {
        bool Row = true;
        for (std::int32_t X = 0; X < S.cx; ++X)
            Row &= B.Pixel(X, Y) == 0xFF000000;
        Line |= Row;
    }
    EXPECT_TRUE(Line) << "an underline row below the baseline";

    TBitmap32 C(60, 24, 0xFFFFFFFF);
    TDC Clipped(&C);
    Clipped.SetFont(Font("Arial"));
    const TRect Box = Rect(3, 3, 12, 10);
    Clipped.SetBkColor(RGB(255, 255, 0));
    // ETO_OPAQUE fills Box with yellow even where no glyph falls, and ETO_CLIPPED cuts off the
    // text that starts outside it at (0, 0). The changed area is therefore exactly Box.
    ASSERT_TRUE(Clipped.ExtTextOut(0, 0, ETO_CLIPPED | ETO_OPAQUE, &Box, u"WWWW"));
    testing::SavePicture(C, "clipped");
    EXPECT_EQ(Inked(C, 0xFFFFFFFF), Box);
}

TEST(DCText, OddInputDrawsSafely) {
    TBitmap32 B(40, 20, 0xFFFFFFFF);
    TDC DC(&B);
    DC.SetFont(Font("No Such Family Anywhere"));
    DC.SetBkMode(TRANSPARENT);
    // The third text has its low surrogate before its high one, so the two don't form a pair. The
    // last is far wider than the 40-pixel bitmap.
    const std::u16string Texts[] = {u"", u"\r\n\r\n", u"\xDC00\xD800", std::u16string(1000, u'x')};
    for (const auto& T : Texts)
        EXPECT_TRUE(DC.TextOut(-5, -5, T));
    EXPECT_TRUE(DC.TextOut(1000000, 1000000, u"far away"));
    EXPECT_GT(DC.GetTextExtentPoint(u"x").cx, 0) << "a substitute face stands in";
    // The largest 32-bit height must still let TextOut report success; what it draws is not
    // checked.
    DC.SetFont(Font("Arial", 0x7FFFFFFF));
    EXPECT_TRUE(DC.TextOut(0, 0, u"x"));
}

TEST(DCText, QuarterTurnMatchesTurnedPicture) {
    TBitmap32 Flat(40, 20, 0xFFFFFFFF);
    TDC FlatDC(&Flat);
    FlatDC.SetFont(Font("Arial"));
    FlatDC.SetBkMode(TRANSPARENT);
    FlatDC.TextOut(1, 1, u"Up");

    TBitmap32 Turned(20, 40, 0xFFFFFFFF);
    TDC TurnedDC(&Turned);
    TurnedDC.SetFont(Font("Arial"));
    TurnedDC.SetBkMode(TRANSPARENT);
    // Counter-clockwise: x' = y, y' = 40 - x.
    ASSERT_TRUE(TurnedDC.SetWorldTransform({0, -1, 1, 0, 0, 40}));
    TurnedDC.TextOut(1, 1, u"Up");

    // No fill colour is needed, since the loops write all 20 by 40 pixels.
    TBitmap32 Expected(20, 40);
    for (std::int32_t Y = 0; Y < 20; ++Y)
        for (std::int32_t X = 0; X < 40; ++X)
            Expected.SetPixel(Y, 39 - X, Flat.Pixel(X, Y));
    EXPECT_TRUE(testing::PixelsMatch(Turned, Expected, "turned"));
}

} // namespace
} // namespace canvas
