// Smooth text on a real canvas with the monospaced stand-in for "Courier New": blending exact at
// every coverage, layout (wrap, ellipses, alignment, line spacing, accelerators, turned text)
// compared with the same glyphs drawn line by line at multiples of one advance, the glyph cache,
// and odd texts and fonts. Every drawing is written as a PNG.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>
#include <xpcontrols/SmoothText.h>

#include "SmoothGlyphs.h"
#include "SmoothTextLayout.h"

namespace xpcontrols {
namespace {

using canvas::TBitmap32;
using canvas::TDC;
using canvas::TRect;
using canvas::testing::PixelsMatch;

constexpr canvas::TPixel White = 0xFFFFFFFF;
// TColor keeps red in its low byte, TPixel keeps it in bits 16 to 23. The same ink as an opaque
// pixel is therefore 0xFFC81E5A, and the blending test spells out 200, 30 and 90 in that order.
constexpr canvas::TColor Ink = 0x005A1EC8; // R 200, G 30, B 90

canvas::TFont Courier(std::int32_t Height = -13) {
    canvas::TFont F;
    F.Name = "Courier New";
    F.Height = Height;
    return F;
}

// A canvas drawing on DC for one call.
class TOn {
public:
    // The canvas is a member of a temporary, so the reference from Get() holds until the end of
    // the full expression. Use it inside the call, as in SmoothTextOut(TOn(DC).Get(), ...), and do
    // not store it.
    explicit TOn(TDC& DC) { FCanvas.SetHandle(&DC); }
    canvas::TCanvas& Get() { return FCanvas; }

private:
    canvas::TCanvas FCanvas;
};

// Wraps SmoothTextOut with this file's ink and plain defaults. The flags come before the alignment
// here, while SmoothTextOut takes them after the layout, so arguments cannot be copied from one
// call to the other.
void Draw(TDC& DC, const TRect& R, std::u16string_view Text, const canvas::TFont& Font, TXPDrawCaptionFlags Flags = 0,
          TAlignment A = TAlignment::taLeftJustify, TTextLayout L = TTextLayout::tlTop,
          TEllipsisPosition E = TEllipsisPosition::epNone, std::int32_t Spacing = 100) {
    SmoothTextOut(TOn(DC).Get(), R, Text, Font, Ink, A, L, Flags, E, Spacing);
}

// One advance and the line height of the font, read through the public measures.
struct TMono {
    std::int32_t Advance = 0;
    std::int32_t Line = 0;
};
TMono Measure(const canvas::TFont& Font) {
    canvas::TCanvas Canvas; // measures need the font only
    Canvas.Font() = Font;
    const TRect Wide{0, 0, 1000, 1000};
    // Subtracting the width of one X from that of two cancels anything added once per text, which
    // leaves a single advance. The rectangle is far wider than two letters, and flags of 0 leave
    // wrapping out.
    return {SmoothTextWidth(Canvas, u"XX", Wide, 0) - SmoothTextWidth(Canvas, u"X", Wide, 0),
            SmoothTextHeight(Canvas, u"X", Wide, 0, 100)};
}

TEST(SmoothText, BlendingIsExactAtEveryCoverage) {
    canvas::TFont Font = Courier(-20);
    Font.Underline = true; // the underline rows are full ink
    TBitmap32 B(60, 40);
    // Background pixels differ along both axes, so a blend that reads the wrong pixel shows up.
    // The largest values, 59 * 4 = 236 and 39 * 6 = 234, still fit in a byte.
    for (std::int32_t Y = 0; Y < B.Height(); ++Y)
        for (std::int32_t X = 0; X < B.Width(); ++X)
            B.SetPixel(X, Y, 0xFF000000u | (X * 4) << 16 | (Y * 6) << 8 | 77);
    // Copied before the text is drawn, so the expected picture starts from the same background and
    // the loop below blends into it.
    TBitmap32 Expected = B;
    TDC DC(&B);
    Draw(DC, {7, 3, 60, 40}, u"g", Font);

    // Asks the shared store for the set of the same font, so the coverage bytes read here are the
    // ones the drawing used.
    detail::TGlyphSource Glyphs(detail::SymbolSets().SetFor(Font));
    const detail::TSmoothGlyph& G = Glyphs.Glyph(U'g');
    bool Full = false, Empty = false, Between = false;
    for (std::int32_t Y = 0; Y < G.Height; ++Y)
        for (std::int32_t X = 0; X < G.Width; ++X) {
            // The stored byte is inverted coverage: 0 is full ink and 255 leaves the background
            // alone.
            const std::uint32_t E = G.Data[Y * G.Width + X];
            Full |= E == 0;
            Empty |= E == 255;
            Between |= E > 0 && E < 255;
            // The glyph cell starts at the rectangle's left top corner, (7, 3), and P is changed
            // in place.
            canvas::TPixel& P = Expected.ScanLine(3 + Y)[7 + X];
            // The background weighs E and the ink 255 - E, and the division by 256 drops the
            // fraction. With E = 128 over a red of 100 the result is (12800 + 25400) / 256 = 149.
            const std::uint32_t Mix[3] = {(E * ((P >> 16) & 0xFF) + (255 - E) * 200) / 256,
                                          (E * ((P >> 8) & 0xFF) + (255 - E) * 30) / 256,
                                          (E * (P & 0xFF) + (255 - E) * 90) / 256};
            // Both ends bypass the formula because its weights add up to 255, not 256. At E = 0 it
            // would give a red of 255 * 200 / 256 = 199 instead of 200, and at E = 255 it would
            // darken a blue of 77 to 76.
            if (E == 0)
                P = 0xFF000000u | 200u << 16 | 30u << 8 | 90u;
            else if (E != 255)
                P = 0xFF000000u | Mix[0] << 16 | Mix[1] << 8 | Mix[2];
        }
    // Makes sure the glyph really had full, empty and partial pixels. Without this the comparison
    // could pass with a branch never tried.
    EXPECT_TRUE(Full && Empty && Between);
    EXPECT_TRUE(PixelsMatch(B, Expected, "blend-every-coverage"));
}

// Lines expected at multiples of half an advance, drawn one by one without layout.
struct TLine {
    std::u16string Text;
    // Counted in halves because centring can leave half an advance on either side: seven letters
    // in a block of eight start at 1 half.
    std::int32_t HalfAdvances;
    std::int32_t Row;
    bool Underlined = false;
    bool StruckOut = false;
};

struct TLayoutCase {
    const char* Name;
    std::u16string Text;
    std::int32_t WidthInAdvances;
    TXPDrawCaptionFlags Flags;
    TAlignment Alignment;
    TTextLayout Layout;
    TEllipsisPosition Ellipsis;
    std::int32_t Spacing;
    std::vector<TLine> Lines;
    // Multiplies half the free height of a rectangle three lines high: 0 is the top, 1 the centre,
    // 2 the bottom. At spacing 100 a one-line block then starts 0, 1 or 2 lines down; a block of
    // more lines would need another formula.
    std::int32_t BlockTopInLines = 0; // where the block starts for bottom and centre layouts
};

// Checks wrapping, trimming and alignment by drawing the result twice: once through the layout,
// once as ready-made lines at computed places. The glyph pixels come from the same drawing code on
// both sides, so a difference points to the layout.
TEST(SmoothText, LayoutMatchesLinesDrawnOneByOne) {
    const canvas::TFont Font = Courier();
    const TMono M = Measure(Font);
    ASSERT_GT(M.Advance, 0);
    // An odd advance would make half advances fall between pixels, and the integer division in the
    // expected positions would round them.
    ASSERT_EQ(M.Advance % 2, 0);
    using enum TAlignment;
    using enum TTextLayout;
    using enum TEllipsisPosition;
    // Offsets follow from counting letters. In "wrap-right" the block is 8 advances wide, so "AAA
    // BBB" starts at 8 - 7 = 1 advance, or 2 halves, and "CC" at 6 advances, or 12 halves.
    // Ellipses use up width too: 6 advances leave "ABC" and three dots, and the path case fills 16
    // with 4 letters, 3 dots and the 9 of "\name.txt".
    const TLayoutCase Cases[] = {
        {"wrap-left",
         u"AAA BBB CC",
         8,
         dcfMultiline,
         taLeftJustify,
         tlTop,
         epNone,
         100,
         {{u"AAA BBB", 0, 0}, {u"CC", 0, 1}}},
        // The block is as wide as the widest line with its trailing blank; lines align inside it.
        {"wrap-right",
         u"AAA BBB CC",
         8,
         dcfMultiline,
         taRightJustify,
         tlTop,
         epNone,
         100,
         {{u"AAA BBB", 2, 0}, {u"CC", 12, 1}}},
        {"wrap-centre",
         u"AAA BBB CC",
         8,
         dcfMultiline,
         taCenter,
         tlTop,
         epNone,
         100,
         {{u"AAA BBB", 1, 0}, {u"CC", 6, 1}}},
        {"long-word-one-line",
         u"ABCDEFGHIJ",
         4,
         dcfMultiline,
         taLeftJustify,
         tlTop,
         epNone,
         100,
         {{u"ABCDEFGHIJ", 0, 0}}},
        {"line-breaks",
         u"AB\r\nCD\r\n\r\nE",
         20,
         dcfMultiline,
         taLeftJustify,
         tlTop,
         epNone,
         100,
         {{u"AB", 0, 0}, {u"CD", 0, 1}, {u"E", 0, 3}}},
        {"no-width-breaks-only",
         u"AB CD\r\nEF",
         0,
         dcfMultiline | dcfNoClipping,
         taLeftJustify,
         tlTop,
         epNone,
         100,
         {{u"AB CD", 0, 0}, {u"EF", 0, 1}}},
        {"spacing-150", u"A\r\nB", 20, dcfMultiline, taLeftJustify, tlTop, epNone, 150, {{u"A", 0, 0}, {u"B", 0, 1}}},
        {"end-ellipsis", u"ABCDEFGHIJ", 6, 0, taLeftJustify, tlTop, epEndEllipsis, 100, {{u"ABC...", 0, 0}}},
        {"word-ellipsis", u"ABCDEFGHIJ", 7, 0, taLeftJustify, tlTop, epWordEllipsis, 100, {{u"ABCD...", 0, 0}}},
        {"path-ellipsis",
         u"C:\\longer\\name.txt",
         16,
         0,
         taLeftJustify,
         tlTop,
         epPathEllipsis,
         100,
         {{u"C:\\l...\\name.txt", 0, 0}}},
        {"path-without-slash", u"ABCDEFGHIJ", 6, 0, taLeftJustify, tlTop, epPathEllipsis, 100, {{u"ABC...", 0, 0}}},
        {"fits-no-ellipsis", u"ABCDEF", 6, 0, taLeftJustify, tlTop, epEndEllipsis, 100, {{u"ABCDEF", 0, 0}}},
        {"right-single", u"AB", 10, 0, taRightJustify, tlTop, epNone, 100, {{u"AB", 16, 0}}},
        {"layout-bottom", u"AB", 10, 0, taLeftJustify, tlBottom, epNone, 100, {{u"AB", 0, 0}}, 2},
        {"layout-centre", u"AB", 10, 0, taLeftJustify, tlCenter, epNone, 100, {{u"AB", 0, 0}}, 1},
        {"accelerator",
         u"&Save && exit",
         20,
         0,
         taLeftJustify,
         tlTop,
         epNone,
         100,
         {{u"S", 0, 0, true}, {u"ave & exit", 2, 0}}},
        {"no-prefix", u"&Save", 20, dcfNoPrefix, taLeftJustify, tlTop, epNone, 100, {{u"&Save", 0, 0}}},
    };
    for (const TLayoutCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Three lines high, so bottom and centre layouts have room.
        const TRect R = canvas::Bounds(5, 4, C.WidthInAdvances * M.Advance, 3 * M.Line);
        TBitmap32 Actual(200, 70, White), Expected(200, 70, White);
        TDC DC(&Actual), ExpectedDC(&Expected);
        Draw(DC, R, C.Text, Font, C.Flags, C.Alignment, C.Layout, C.Ellipsis, C.Spacing);

        // The expected lines are drawn without their own clipping, so the context has to cut them
        // where the layout does: one pixel outside the rectangle on each side.
        // "long-word-one-line" depends on this, as its ten letters overrun a width of four.
        if (!(C.Flags & dcfNoClipping))
            ExpectedDC.IntersectClipRect(R.Left - 1, R.Top - 1, R.Right + 1, R.Bottom + 1);
        // Just the cell height is filled in, and the library's own LineHeight turns it into the
        // step between rows. At spacing 150 the second row starts one and a half cells down.
        detail::TSetMetrics Cell;
        Cell.CellHeight = M.Line;
        const std::int32_t LineHeight = detail::LineHeight(Cell, C.Spacing);
        // For "layout-bottom" this is 2 * (3 * Line - Line) / 2, two lines below the top of the
        // rectangle.
        const std::int32_t Top = R.Top + C.BlockTopInLines * (3 * M.Line - LineHeight) / 2;
        for (const TLine& L : C.Lines) {
            canvas::TFont F = Font;
            F.Underline = L.Underlined;
            F.StrikeOut = L.StruckOut;
            // A roomy rectangle and no multiline flag keep the line from being wrapped or trimmed.
            // Without dcfNoPrefix the literal ampersands in "ave & exit" and "&Save" would be
            // taken as accelerator marks.
            Draw(ExpectedDC,
                 canvas::Bounds(R.Left + L.HalfAdvances * M.Advance / 2, Top + L.Row * LineHeight, 500, 500), L.Text, F,
                 dcfNoPrefix | dcfNoClipping);
        }
        EXPECT_TRUE(PixelsMatch(Actual, Expected, std::string("layout-") + C.Name));
    }
}

TEST(SmoothText, StrikeOutFromAPosition) {
    const canvas::TFont Font = Courier();
    const TMono M = Measure(Font);
    const TRect R{3, 2, 150, 40};
    struct Case {
        const char* Name;
        std::u16string Text;
        // Counts UTF-16 units from 1: with 3 the text "ABCDE" is struck out from C on. 0 or a
        // position past the end strikes out nothing. A surrogate pair takes two positions but one
        // advance, so in the last case y is unit 4 and stands 2 advances in.
        std::int32_t From;
        std::vector<TLine> Lines;
    } Cases[] = {
        {"from-3", u"ABCDE", 3, {{u"AB", 0, 0}, {u"CDE", 4, 0, false, true}}},
        {"from-1", u"A&B", 1, {{u"A&B", 0, 0, false, true}}}, // no accelerators here
        {"none", u"ABCDE", 0, {{u"ABCDE", 0, 0}}},
        {"past-end", u"ABC", 9, {{u"ABC", 0, 0}}},
        {"pair-counts-two", u"\xD83D\xDE00xy", 4, {{u"\xD83D\xDE00x", 0, 0}, {u"y", 4, 0, false, true}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap32 Actual(160, 40, White), Expected(160, 40, White);
        TDC DC(&Actual), ExpectedDC(&Expected);
        SmoothTextOut_MakeStrikeOutAfter(TOn(DC).Get(), R, C.Text, C.From, Font, Ink, TAlignment::taLeftJustify,
                                         TTextLayout::tlTop, 0, 100);
        for (const TLine& L : C.Lines) {
            canvas::TFont F = Font;
            F.StrikeOut = L.StruckOut;
            // The plain and struck-out parts are drawn as separate texts, the second starting
            // where the first one's advances end.
            Draw(ExpectedDC, canvas::Bounds(R.Left + L.HalfAdvances * M.Advance / 2, R.Top, 500, 500), L.Text, F,
                 dcfNoPrefix | dcfNoClipping);
        }
        EXPECT_TRUE(PixelsMatch(Actual, Expected, std::string("strike-out-") + C.Name));
    }
    TBitmap32 B(10, 10);
    TDC DC(&B);
    try {
        SmoothTextOut_MakeStrikeOutAfter(TOn(DC).Get(), R, u"ABCDE", 3, Font, Ink, TAlignment::taLeftJustify,
                                         TTextLayout::tlTop, dcfVertical, 100);
        // Reached when the call returns normally; the refusal has to come as an exception, and its
        // exact wording is compared below.
        ADD_FAILURE() << "vertical text was struck out";
    } catch (const ESmoothTextError& E) {
        EXPECT_STREQ(E.what(), "Can't do Vertical Text when some of the text will be drawn Strike-Out.");
    }
}

// The text drawn flat, turned a quarter by hand and put where the turned placement says.
TEST(SmoothText, VerticalTextIsTheFlatTextTurned) {
    const canvas::TFont Font = Courier();
    const TMono M = Measure(Font);
    // The flat bitmap fits the text exactly, three advances by one line, so after turning TH is
    // the width of the block and TW its height.
    const std::int32_t TW = 3 * M.Advance, TH = M.Line;
    TBitmap32 Flat(TW, TH, White);
    {
        TDC FlatDC(&Flat);
        Draw(FlatDC, {0, 0, TW, TH}, u"AbC", Font, dcfNoClipping);
    }
    using enum TAlignment;
    using enum TTextLayout;
    // Where the turned block lands: 0 left/top, 1 right/bottom, 2 centre.
    struct Case {
        bool Clockwise;
        TAlignment Alignment;
        TTextLayout Layout;
        // Turning swaps the roles: alignment decides Y and layout decides X. Clockwise text runs
        // downwards with its top facing right, so left and top give X = 1, Y = 0. Turned the other
        // way it runs upwards from the bottom, giving X = 0, Y = 1.
        int X, Y;
    } Cases[] = {
        {true, taLeftJustify, tlTop, 1, 0},  {true, taRightJustify, tlCenter, 2, 1},  {true, taCenter, tlBottom, 0, 2},
        {false, taLeftJustify, tlTop, 0, 1}, {false, taRightJustify, tlCenter, 2, 0}, {false, taCenter, tlBottom, 1, 2},
    };
    const TRect R{10, 6, 60, 80};
    for (const Case& C : Cases) {
        const std::string Name = std::string("vertical-") + (C.Clockwise ? "cw-" : "ccw-") +
                                 std::to_string(static_cast<int>(C.Alignment)) +
                                 std::to_string(static_cast<int>(C.Layout));
        SCOPED_TRACE(Name);
        TBitmap32 Actual(80, 90, White), Expected(80, 90, White);
        TDC DC(&Actual);
        Draw(DC, R, u"AbC", Font, dcfVertical | (C.Clockwise ? dcfVertClockwise : 0), C.Alignment, C.Layout);
        // Places a span of the given size between Low and High. From 10 to 60 with a size of 16 it
        // returns 10, 44 or 27 for left, right and centre.
        auto At = [](std::int32_t Low, std::int32_t High, std::int32_t Size, int Where) {
            return Where == 0 ? Low : Where == 1 ? High - Size : (Low + High - Size) / 2;
        };
        const std::int32_t X = At(R.Left, R.Right, TH, C.X), Y = At(R.Top, R.Bottom, TW, C.Y);
        for (std::int32_t TY = 0; TY < TH; ++TY)
            for (std::int32_t TX = 0; TX < TW; ++TX) {
                // Clockwise, the flat picture's left top pixel lands in the block's right top
                // corner, since column TH - 1 - TY is the last one for TY = 0. The other way it
                // lands at the left bottom, in row TW - 1.
                if (C.Clockwise)
                    Expected.SetPixel(X + TH - 1 - TY, Y + TX, Flat.Pixel(TX, TY));
                else
                    Expected.SetPixel(X + TY, Y + TW - 1 - TX, Flat.Pixel(TX, TY));
            }
        EXPECT_TRUE(PixelsMatch(Actual, Expected, Name));
    }
}

// A context moved or turned a quarter draws the picture an unmoved one draws, moved or turned.
TEST(SmoothText, MovedAndTurnedContexts) {
    const canvas::TFont Font = Courier();
    const TRect R{5, 5, 55, 35};
    TBitmap32 Flat(60, 40, White);
    {
        TDC FlatDC(&Flat);
        Draw(FlatDC, R, u"Ab\r\ncd", Font, dcfMultiline);
    }
    // A quarter turn sends one axis to negative coordinates, and the shift of 40 or 60 brings the
    // 60 by 40 picture back onto its 40 by 60 bitmap.
    const struct {
        const char* Name;
        canvas::TXForm Form;
        std::int32_t W, H;
    } Cases[] = {{"moved", {1, 0, 0, 1, 10, 7}, 80, 60},
                 {"turned-clockwise", {0, 1, -1, 0, 40, 0}, 40, 60},
                 {"turned-back", {0, -1, 1, 0, 0, 60}, 40, 60}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap32 Actual(C.W, C.H, White), Expected(C.W, C.H, White);
        TDC DC(&Actual);
        // Without this check a refused transform would leave both pictures unmoved, because the
        // expected one is built from the context's own mapping.
        ASSERT_TRUE(DC.SetWorldTransform(C.Form));
        Draw(DC, R, u"Ab\r\ncd", Font, dcfMultiline);
        for (std::int32_t Y = 0; Y < Flat.Height(); ++Y)
            for (std::int32_t X = 0; X < Flat.Width(); ++X) {
                // Maps whole pixels rather than corner points. Under the clockwise turn the corner
                // (0, 0) goes to x = 40, just off the bitmap, while the pixel there belongs in
                // column 39.
                const canvas::TPoint D = DC.LogicalToDevicePixel(X, Y);
                if (D.X >= 0 && D.Y >= 0 && D.X < C.W && D.Y < C.H)
                    Expected.SetPixel(D.X, D.Y, Flat.Pixel(X, Y));
            }
        EXPECT_TRUE(PixelsMatch(Actual, Expected, std::string("context-") + C.Name));
    }
}

// A clip region the caller set keeps its pixels, with or without the text's own clipping, and is
// the same region afterwards.
TEST(SmoothText, CallersClipRegionIsKept) {
    const canvas::TFont Font = Courier(-16);
    const TRect R{4, 4, 90, 30};
    for (TXPDrawCaptionFlags Flags : {TXPDrawCaptionFlags{0}, dcfNoClipping}) {
        TBitmap32 Full(100, 40, White);
        TDC FullDC(&Full);
        Draw(FullDC, R, u"Clipped text", Font, Flags);
        TBitmap32 Actual(100, 40, White);
        TDC DC(&Actual);
        // Two cuts, columns 20 to 29 and rows 10 and 11, leave a region that is no single
        // rectangle, so restoring just its bounding box would be noticed.
        DC.ExcludeClipRect(20, 0, 30, 40);
        DC.ExcludeClipRect(0, 10, 100, 12);
        canvas::TRegion Before, After;
        // A result of 1 means that the context has a clip region, so both copies hold a real
        // region when they are compared.
        ASSERT_EQ(DC.GetClipRgn(Before), 1);
        Draw(DC, R, u"Clipped text", Font, Flags);
        ASSERT_EQ(DC.GetClipRgn(After), 1);
        EXPECT_TRUE(Before == After);
        // The expected picture is the unrestricted drawing with the two excluded bands painted
        // white again.
        TBitmap32 Expected = Full;
        for (std::int32_t Y = 0; Y < 40; ++Y)
            for (std::int32_t X = 0; X < 100; ++X)
                if ((X >= 20 && X < 30) || (Y >= 10 && Y < 12))
                    Expected.SetPixel(X, Y, White);
        EXPECT_TRUE(PixelsMatch(Actual, Expected, Flags ? "clip-region-no-clipping" : "clip-region"));
    }
}

TEST(SmoothText, MeasuresOfLinesAndSpacing) {
    const canvas::TFont Font = Courier();
    const TMono M = Measure(Font);
    canvas::TCanvas Canvas;
    Canvas.Font() = Font;
    const TRect R{0, 0, 8 * M.Advance, 100};
    EXPECT_EQ(SmoothTextWidth(Canvas, u"", R, dcfMultiline), 0);
    // The widest line is "AAA BBB " with its trailing blank, 8 advances. Without the multiline
    // flag, next, all 10 characters count as one line.
    EXPECT_EQ(SmoothTextWidth(Canvas, u"AAA BBB CC", R, dcfMultiline), 8 * M.Advance);
    EXPECT_EQ(SmoothTextWidth(Canvas, u"AAA BBB CC", R, 0), 10 * M.Advance);
    // Turned text wraps at the height of the rectangle, here 4 advances, so the widest line is
    // "AAA " and the width of 100 plays no part.
    EXPECT_EQ(SmoothTextWidth(Canvas, u"AAA BBB CC", {0, 0, 100, 4 * M.Advance}, dcfMultiline | dcfVertical),
              4 * M.Advance);
    // An empty text has no width but is still one line high.
    EXPECT_EQ(SmoothTextHeight(Canvas, u"", R, dcfMultiline, 100), M.Line);
    EXPECT_EQ(SmoothTextHeight(Canvas, u"AAA BBB CC", R, dcfMultiline, 100), 2 * M.Line);
    EXPECT_EQ(SmoothTextHeight(Canvas, u"AAA BBB CC", R, 0, 100), M.Line);
    // Two breaks give two lines: nothing follows the last break, and it adds no third line.
    EXPECT_EQ(SmoothTextHeight(Canvas, u"\r\n\r\n", R, dcfMultiline, 100), 2 * M.Line);

    // Spacing rounds halves to even.
    detail::TSetMetrics Five;
    Five.CellHeight = 5;
    // A cell of 5 at 110, 130, 150 and 90 percent gives 5.5, 6.5, 7.5 and 4.5, which round to 6,
    // 6, 8 and 4. Negative spacing follows the same rule: -0.5 becomes 0 and -1.5 becomes -2.
    for (auto [Spacing, Height] :
         {std::pair{100, 5}, {110, 6}, {130, 6}, {150, 8}, {90, 4}, {0, 0}, {-10, 0}, {-30, -2}})
        EXPECT_EQ(detail::LineHeight(Five, Spacing), Height) << Spacing;
}

TEST(SmoothText, GlyphCacheIsSharedAcrossColoursAndCountsPairsOnce) {
    canvas::TFont Font = Courier(-15);
    Font.Bold = true;
    TBitmap32 B(120, 30, White);
    TDC DC(&B);
    SmoothTextOut(TOn(DC).Get(), {0, 0, 120, 30}, u"Hi \xD83D\xDE00", Font, canvas::clBlack, TAlignment::taLeftJustify,
                  TTextLayout::tlTop, 0, TEllipsisPosition::epNone, 100);
    auto Set = detail::SymbolSets().SetFor(Font);
    // The smiley is cached under its full code point; its two surrogate halves must not have been
    // rendered as glyphs of their own.
    EXPECT_TRUE(Set->Entry(U'\U0001F600').Rendered());
    EXPECT_FALSE(Set->Entry(0xD83D).Rendered());
    EXPECT_FALSE(Set->Entry(0xDE00).Rendered());
    // Read after the three lookups above, because looking up an entry allocates its page even when
    // nothing was rendered there. Taken earlier, the byte count would change without any drawing.
    const std::size_t Sets = detail::SymbolSets().SetCount(), Bytes = Set->Bytes();
    SmoothTextOut(TOn(DC).Get(), {0, 0, 120, 30}, u"Hi \xD83D\xDE00", Font, canvas::TColor{0x0000FF},
                  TAlignment::taLeftJustify, TTextLayout::tlTop, 0, TEllipsisPosition::epNone, 100);
    // Neither a new set nor more bytes: the second colour reuses the coverage already stored, and
    // colour is applied while blending.
    EXPECT_EQ(detail::SymbolSets().SetCount(), Sets);
    EXPECT_EQ(Set->Bytes(), Bytes);
    canvas::testing::SavePicture(B, "cache-two-colours");
}

TEST(SmoothText, EmbossedFocusAndCustomUnderline) {
    const canvas::TFont Font = Courier();
    const TRect R{4, 4, 100, 30};
    {
        TBitmap32 Actual(110, 40, White), Expected(110, 40, White);
        TDC DC(&Actual), ExpectedDC(&Expected);
        Draw(DC, R, u"Off", Font, dcfSunkenDisabled);
        // The highlight goes first, one pixel right and down, and the shadow colour over it. In
        // the other order the highlight would cover parts of the letters. The ink passed to Draw
        // does not appear in the result.
        SmoothTextOut(TOn(ExpectedDC).Get(), canvas::OffsetRect(R, 1, 1), u"Off", Font, canvas::clBtnHighlight,
                      TAlignment::taLeftJustify, TTextLayout::tlTop, 0, TEllipsisPosition::epNone, 100);
        SmoothTextOut(TOn(ExpectedDC).Get(), R, u"Off", Font, canvas::clBtnShadow, TAlignment::taLeftJustify,
                      TTextLayout::tlTop, 0, TEllipsisPosition::epNone, 100);
        EXPECT_TRUE(PixelsMatch(Actual, Expected, "embossed"));
    }
    {
        // An empty text draws only the focus rectangle, around the empty block.
        TBitmap32 Actual(110, 40, White), Expected(110, 40, White);
        TDC DC(&Actual), ExpectedDC(&Expected);
        Draw(DC, R, u"", Font, dcfFocusRect | dcfSunkenDisabled);
        ExpectedDC.SetTextColor(canvas::clWindowFrame);
        ExpectedDC.SetBkColor(canvas::clBtnFace);
        // The block of an empty text is the point (4, 4), and the focus rectangle lies one pixel
        // outside it: from 3 to 5 both ways, two by two pixels.
        ExpectedDC.DrawFocusRect({R.Left - 1, R.Top - 1, R.Left + 1, R.Top + 1});
        EXPECT_TRUE(PixelsMatch(Actual, Expected, "focus-empty-text"));
    }
    {
        // The custom underline replaces the glyphs' own: above the baseline the text is the plain
        // font's, below it a soft line in the text colour.
        canvas::TFont Underlined = Font;
        Underlined.Underline = true;
        TBitmap32 Custom(110, 40, White), Plain(110, 40, White);
        TDC DC(&Custom), PlainDC(&Plain);
        Draw(DC, R, u"Link", Underlined, dcfCustomUnderline);
        Draw(PlainDC, R, u"Link", Font);
        canvas::testing::SavePicture(Custom, "custom-underline");
        detail::TGlyphSource Glyphs(detail::SymbolSets().SetFor(Font));
        // The ascent is measured from the top of the cell, and with top layout the cell starts at
        // R.Top, so this is the first row in which the underline may differ from the plain text.
        const std::int32_t Baseline = R.Top + Glyphs.Metrics().Ascent;
        bool LineDrawn = false;
        for (std::int32_t Y = 0; Y < Custom.Height(); ++Y)
            for (std::int32_t X = 0; X < Custom.Width(); ++X) {
                if (Y < Baseline) {
                    // A fatal check, so the first wrong pixel ends the test instead of reporting
                    // thousands.
                    ASSERT_EQ(Custom.Pixel(X, Y), Plain.Pixel(X, Y)) << X << "," << Y;
                }
                // Collects differences from the baseline down; without one the flag would have had
                // no effect, and the comparison above would pass all the same.
                LineDrawn |= Y >= Baseline && Custom.Pixel(X, Y) != Plain.Pixel(X, Y);
            }
        EXPECT_TRUE(LineDrawn);
    }
}

TEST(SmoothText, OddTextsAndFamilies) {
    const canvas::TFont Font = Courier();
    const TMono M = Measure(Font);
    const TRect R{2, 2, 150, 50};
    TBitmap32 Replacement(160, 60, White);
    {
        TDC DC(&Replacement);
        // The literal is split because a hex escape takes in every hex digit that follows, and b
        // is one. The lone surrogates below are split for the same reason.
        Draw(DC, R,
             u"a\xFFFD"
             u"b",
             Font);
    }
    struct Case {
        const char* Name;
        std::u16string Text;
        TXPDrawCaptionFlags Flags;
        bool Blank;
    } Cases[] = {
        {"empty", u"", dcfMultiline, true},
        {"only-line-breaks", u"\r\n\r\n\r\n", dcfMultiline, true},
        {"lone-high-surrogate",
         u"a\xD800"
         u"b",
         0, false},
        {"lone-low-surrogate",
         u"a\xDC00"
         u"b",
         dcfMultiline, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TBitmap32 B(160, 60, White);
        TDC DC(&B);
        Draw(DC, R, C.Text, Font, C.Flags);
        if (C.Blank)
            EXPECT_TRUE(PixelsMatch(B, TBitmap32(160, 60, White), std::string("odd-") + C.Name));
        else
            EXPECT_TRUE(PixelsMatch(B, Replacement, std::string("odd-") + C.Name)); // drawn as U+FFFD
    }
    // Rectangles turned inside out, of no size or off the bitmap draw nothing, whatever the flags.
    for (const TRect& Odd : {TRect{50, 40, 10, 5}, TRect{20, 20, 20, 20}, TRect{-500, -500, -300, -400},
                             TRect{200, 10, 400, 50}, TRect{INT32_MIN / 2, 0, INT32_MAX / 2, 30}}) {
        for (TXPDrawCaptionFlags Flags : {TXPDrawCaptionFlags{0}, TXPDrawCaptionFlags(dcfMultiline | dcfVertical)}) {
            TBitmap32 B(160, 60, White);
            TDC DC(&B);
            Draw(DC, Odd, u"Nothing shows", Font, Flags, TAlignment::taCenter, TTextLayout::tlBottom,
                 TEllipsisPosition::epPathEllipsis);
            // The widest rectangle crosses the bitmap, so text may show there and its picture is
            // not compared. Its width, 1073741823 + 1073741824, is exactly the largest 32-bit
            // value, so it tries the arithmetic at its limit.
            if (Odd.Left != INT32_MIN / 2) {
                EXPECT_TRUE(B == TBitmap32(160, 60, White)) << Odd.Left << "," << Odd.Top << " " << Flags;
            }
        }
    }

    // Sizes far out of range draw what fits, or nothing, and never overflow.
    for (std::int32_t Height :
         {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -3000, 1, 0}) {
        SCOPED_TRACE(Height);
        TBitmap32 B(40, 20, White);
        TDC DC(&B);
        Draw(DC, {0, 0, 40, 20}, u"Wg", Courier(Height), dcfMultiline | dcfFocusRect, TAlignment::taCenter,
             TTextLayout::tlCenter, TEllipsisPosition::epEndEllipsis);
        canvas::TCanvas Canvas;
        Canvas.Font() = Courier(Height);
        // A width that had wrapped around could come out negative. The pixels are not compared, as
        // what fits depends on the height.
        EXPECT_GE(SmoothTextWidth(Canvas, u"Wg", {0, 0, 40, 20}, 0), 0);
    }

    // A family that is not installed draws in fontconfig's substitute.
    canvas::TFont Missing = Font;
    Missing.Name = "No Such Family Anywhere";
    TBitmap32 B(160, 60, White);
    TDC DC(&B);
    Draw(DC, R, u"Substitute", Missing);
    canvas::TCanvas Canvas;
    Canvas.Font() = Missing;
    EXPECT_GT(SmoothTextWidth(Canvas, u"Substitute", R, 0), 0);
    // The substitute depends on the fonts of the machine, so the test asks for some width and some
    // ink, not for a certain picture.
    EXPECT_FALSE(B == TBitmap32(160, 60, White));
    canvas::testing::SavePicture(B, "missing-family");
    EXPECT_GT(M.Advance, 0);
}

// With no font at all (fontconfig given an empty configuration, in a process of its own)
// nothing is drawn and every measure is 0.
TEST(SmoothTextDeathTest, NoUsableFontDrawsNothing) {
    // In this style the child starts the test program afresh instead of continuing a fork, so it
    // does not inherit fonts that earlier tests have already loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string Config = ::testing::TempDir() + "no-fonts.conf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the child's fontconfig reads it.
    std::ofstream(Config) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    // The environment variable is set inside the child, which leaves the fonts of the other tests
    // alone. The child reports through its exit code: 0 when both measures are 0 and the bitmap
    // stayed blank, otherwise 1.
    EXPECT_EXIT(
        {
            setenv("FONTCONFIG_FILE", Config.c_str(), 1);
            TBitmap32 B(60, 30, White);
            TDC DC(&B);
            Draw(DC, {0, 0, 60, 30}, u"Text", Courier(), dcfFocusRect | dcfMultiline);
            canvas::TCanvas Canvas;
            Canvas.Font() = Courier();
            const bool Ok = SmoothTextWidth(Canvas, u"Text", {0, 0, 60, 30}, 0) == 0 &&
                            SmoothTextHeight(Canvas, u"Text", {0, 0, 60, 30}, dcfMultiline, 100) == 0;
            bool Blank = true;
            for (std::int32_t Y = 0; Y < 30; ++Y)
                for (std::int32_t X = 0; X < 60; ++X)
                    Blank &= B.Pixel(X, Y) == White || X < 2 || Y < 2; // the focus corner may show
            std::exit(Ok && Blank ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // Runs in the parent once the child has ended, since the child leaves through std::exit and
    // still needs the file while it runs.
    std::remove(Config.c_str());
}

} // namespace
} // namespace xpcontrols
