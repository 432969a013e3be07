/*
 * Checks the content lines a PDF page produces for numbers, text, shapes, pictures and wrapped
 * text. Each fixture test gets a fresh document that already writes into memory, sets paint or
 * font properties on its page, draws, and compares the lines. Positions go in as tenths of a
 * millimetre from the top left and come out as points from the bottom left, so an input y of 0 on
 * the 2970 high page is written as 841.89.
 */
#include <ombrel/server/DocumentServices.h>
#include <ombrel/documents/PdfDoc.h>
#include <ombrel/documents/PdfPage.h>
#include <ombrel/documents/SystemGraphics.h>

#include <canvas/ImageCodecs.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace ombrel;

namespace {

// A document writing into memory, with the page's content at hand.
struct PageFixture : ::testing::Test {
    // Declared before Doc because members are destroyed in reverse order: Doc is given this
    // string's address and must go first.
    std::string Out;
    TPdfDoc Doc;
    PageFixture() {
        Doc.SetOutStream(&Out);
        Doc.BeginDoc();
    }
    TPdfPage& Page() { return Doc.Page(); }
    const std::vector<std::string>& Content() { return Doc.Page().Content(); }
};

std::string PictureBytes(std::int32_t W, std::int32_t H, canvas::TPixel Fill) {
    return canvas::EncodePng(canvas::TBitmap32(W, H, Fill));
}

} // namespace

TEST(PdfNumbers, FloatToPdf) {
    // Values are rounded to three decimals and trailing zeros dropped, so 0.0004 becomes 0 and
    // 0.0006 becomes 0.001. The products convert tenths of a millimetre to points, 254 to the inch
    // against 72: 2103 * 72 / 254 is 596.126.
    const std::vector<std::pair<long double, std::string>> Cases = {
        {0, "0"},
        {1, "1"},
        {1.5L, "1.5"},
        {-2.25L, "-2.25"},
        {0.0004L, "0"},
        {0.0006L, "0.001"},
        {1234567, "1234567"},
        {2103 * 72.0L / 254, "596.126"},
        {2970 * 72.0L / 254, "841.89"},
        {1 / 3.0L, "0.333"},
        {200 / 255.0L, "0.784"},
    };
    for (const auto& [Value, Expected] : Cases)
        EXPECT_EQ(FloatToPdf(Value), Expected) << static_cast<double>(Value);
    // The result is padded to three digits because a PDF string escape takes up to three, and a
    // shorter one would swallow a digit that follows it.
    EXPECT_EQ(IntToOctal(0351), "351");
    EXPECT_EQ(IntToOctal(7), "007");
}

TEST(PdfNumbers, TextToPdfTextEscapesAndConverts) {
    // Brackets, backslashes, CR and LF get a backslash. Characters from { to ~ become octal
    // escapes, while z just below them stays plain. UTF-8 is turned into Windows-1252, so the two
    // bytes of the accented e become the single byte 351.
    const std::vector<std::pair<std::string, std::string>> Utf8Cases = {
        {"", ""},
        {"plain text z", "plain text z"},
        {"a(b)c\\d", "a\\(b\\)c\\\\d"},
        {"line\r\nnext", "line\\\r\\\nnext"},
        {"{|}~", "\\173\\174\\175\\176"},
        {"caf\xC3\xA9", "caf\\351"},
        {"\xE2\x82\xAC 5", "\\200 5"}, // the euro sign in Windows-1252
        {"\xE6\x97\xA5 x", "? x"},     // a character Windows-1252 lacks
    };
    ASSERT_EQ(PDFTextCharset(), "utf-8");
    for (const auto& [Text, Expected] : Utf8Cases)
        EXPECT_EQ(TextToPdfText(Text), Expected) << Text;
    // A copy, as the loop overwrites the setting itself. The loop uses EXPECT, so a failed
    // comparison still reaches the line that restores it for later tests.
    const std::string Saved = PDFTextCharset();
    for (const char* Charset : {"windows-1252", "WIN1252"}) {
        PDFTextCharset() = Charset;
        EXPECT_EQ(TextToPdfText("caf\xE9 (1)"), "caf\\351 \\(1\\)") << Charset;
    }
    PDFTextCharset() = Saved;
}

TEST_F(PageFixture, PaintStateAndShapes) {
    Page().BrushColor = 0x0000FF; // red
    // 254 units are 72 points. The y written is that of the lower edge: (2970 - 454) * 72 / 254 is
    // 713.197.
    Page().FillRect({100, 200, 354, 454});
    EXPECT_EQ(Content(), (std::vector<std::string>{"1 0 0 rg", "28.346 713.197 72 72 re f"}));

    struct Case {
        const char* Name;
        std::int32_t PenStyle, PenWidth, BrushStyle;
        std::vector<std::string> Lines;
    };
    // The pen and brush pick the closing operator: B fills and strokes, S strokes, f fills. Pen
    // style 5 or width 0 drops the stroke, brush style 1 the fill, and with both gone not even the
    // colours are written.
    const std::vector<Case> Cases = {
        {"solid pen and brush", 0, 254, 0, {"1 1 1 rg", "0 0 0 RG", "[]0 d", "72 w", "0 841.89 72 72 re B"}},
        {"dashed pen, no brush", 2, 10, 1, {"0 0 0 RG", "[3 3]0 d", "2.835 w", "0 841.89 72 72 re S"}},
        {"no pen, brush", 5, 10, 0, {"1 1 1 rg", "0 841.89 72 72 re f"}},
        {"pen of width 0, no brush", 0, 0, 1, {}},
    };
    for (const auto& C : Cases) {
        Page().Clear();
        Page().PenStyle = C.PenStyle;
        Page().PenWidth = C.PenWidth;
        Page().BrushStyle = C.BrushStyle;
        Page().BrushColor = 0xFFFFFF;
        Page().Rectangle(0, -254, 254, 0);
        EXPECT_EQ(Content(), C.Lines) << C.Name;
    }

    Page().Clear();
    Page().PenStyle = 0;
    Page().PenWidth = 1;
    Page().Rectangle(0, 0, 0, 254); // no width: a line
    // The pen state is expected before the m operator, as PDF allows no colour or width operators
    // between the start of a path and its painting.
    Page().MoveTo(254, 0);
    Page().LineTo(508, 0);
    const canvas::TPoint Points[] = {{0, 0}, {254, 0}, {254, 254}};
    Page().Polyline(Points);
    Page().Polyline({});
    // q saves the graphics state before the clip is set and Q restores it, since PDF has no
    // operator that widens a clip again.
    Page().SetClip({0, 0, 254, 254});
    Page().RemoveClip();
    const std::vector<std::string> Expected = {"0 0 0 RG",
                                               "[]0 d",
                                               "0.283 w",
                                               "0 841.89 m",
                                               "0 769.89 l S",
                                               "0 0 0 RG",
                                               "[]0 d",
                                               "0.283 w",
                                               "72 841.89 m",
                                               "144 841.89 l S",
                                               "0 0 0 RG",
                                               "[]0 d",
                                               "0.283 w",
                                               "0 841.89 m",
                                               "72 841.89 l",
                                               "72 769.89 l",
                                               " S",
                                               "q",
                                               "0 769.89 72 72 re W n",
                                               "Q"};
    EXPECT_EQ(Content(), Expected);
}

TEST_F(PageFixture, ImagesAreFittedKeepingTheirShape) {
    TDeviceGraphic Wide;
    Wide.LoadFromStream(PictureBytes(20, 10, 0xFF0000FF), "png");
    ASSERT_FALSE(Wide.IsGraphicEmpty());
    struct Case {
        const char* Name;
        canvas::TRect Rect;
        std::int32_t ImageWidth, ImageHeight;
        // The size in the matrix is one unit less than the fitted one: 254 x 127 is written as 253
        // x 126, giving 71.717 and 35.717 points. The offset still uses the full height: 2970 -
        // (64 + 127) is 2779 units, or 787.748 points.
        const char* Matrix; // the "cm" line
    };
    // Fitted: 254 x 254 for a 20 x 10 picture is 254 x 127 moved down 64 (63.5 rounded to even);
    // 254 x 25 is 50 x 25 moved right 102; a rectangle of the picture's shape is kept.
    const std::vector<Case> Cases = {
        {"wider than tall", {0, 0, 254, 254}, 20, 10, "71.717 0 0 35.717 0 787.748 cm"},
        {"taller than wide", {0, 0, 254, 25}, 20, 10, "13.89 0 0 6.803 28.913 834.803 cm"},
        {"same shape", {10, 10, 30, 20}, 20, 10, "5.386 0 0 2.551 2.835 836.22 cm"},
    };
    for (const auto& C : Cases) {
        Page().Clear();
        // Picture names are numbered by the document, and Clear() does not reset that count, so
        // each case expects the next number.
        const int Before = Doc.ImageCount();
        Page().DrawImage(C.Rect, C.ImageWidth, Wide, C.ImageHeight);
        ASSERT_EQ(Content().size(), 4u) << C.Name;
        EXPECT_EQ(Content()[0], "q");
        EXPECT_EQ(Content()[1], C.Matrix) << C.Name;
        EXPECT_EQ(Content()[2], "/Im" + std::to_string(Before) + " Do");
        EXPECT_EQ(Content()[3], "Q");
        EXPECT_EQ(Doc.ImageCount(), Before + 1);
    }
    const int Before = Doc.ImageCount();
    Page().Clear();
    // Neither a rectangle without width or height, nor an empty graphic, nor a picture size of 0 x
    // 0, which has no ratio to fit by, may add a line or raise the document's image count.
    for (canvas::TRect Empty : {canvas::TRect{5, 5, 5, 50}, canvas::TRect{5, 5, 50, 5}})
        Page().DrawImage(Empty, 20, Wide, 10);
    TDeviceGraphic Nothing;
    Page().DrawImage({0, 0, 100, 100}, 20, Nothing, 10);
    Page().DrawImage({0, 0, 100, 100}, 0, Wide, 0);
    EXPECT_TRUE(Content().empty());
    EXPECT_EQ(Doc.ImageCount(), Before);

    // A picture with alpha adds its mask first; the page names the main image after it.
    TDeviceGraphic Translucent;
    Translucent.LoadFromStream(PictureBytes(2, 2, 0x800000FF), "png");
    ASSERT_TRUE(Translucent.HasAlpha());
    Page().DrawImage({0, 0, 100, 100}, 2, Translucent, 2);
    EXPECT_EQ(Content()[2], "/Im" + std::to_string(Before + 1) + " Do");
    EXPECT_EQ(Doc.ImageCount(), Before + 2);
}

// Word breaks in a monospaced face, widths given in characters.
TEST_F(PageFixture, WordBreaks) {
    Page().FontName = "Courier New";
    Page().FontSize = 10;
    const std::int32_t One = Page().TextWidth("x");
    ASSERT_GT(One, 10);
    // Half a character is added so that rounding in the measured text cannot push a piece of
    // exactly that many characters over the limit.
    auto Columns = [&](int Characters) { return Characters * One + One / 2; };
    struct Case {
        std::string Text;
        int Characters;
        std::vector<std::string> Pieces;
    };
    // A line is cut after the last space or punctuation mark that fits, and the mark stays on its
    // line. In a-b-c-d with 3 characters a-b would fit, but the cut goes back to a-, and the rest
    // c-d fits whole. A word without such a mark is cut at the width.
    const std::vector<Case> Cases = {
        {"one two three", 9, {"one two ", "three"}},
        {"one two three", 13, {"one two three"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"a-b-c-d", 3, {"a-", "b-", "c-d"}},
        {"path/to/file.txt", 9, {"path/to/", "file.txt"}},
        {"x=1;y=2", 4, {"x=1;", "y=2"}},
        {"why?not!", 5, {"why?", "not!"}},
        {"abc", 0, {"a", "b", "c"}}, // a column narrower than a character still advances
        {"abc", -3, {"a", "b", "c"}},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> Lines;
        const std::int32_t Width = C.Characters > 0 ? Columns(C.Characters) : C.Characters;
        Page().WordWrapLines(Lines, C.Text, true, Width);
        EXPECT_EQ(Lines, C.Pieces) << C.Text << " in " << C.Characters;
        EXPECT_EQ(Page().GetTextHeight(C.Text, Width, true), std::int32_t(C.Pieces.size()) * Page().TextHeight("A"))
            << C.Text << " in " << C.Characters;
    }
}

TEST_F(PageFixture, LineBreaks) {
    struct Case {
        std::string Text;
        bool WordWrap;
        std::vector<std::string> Lines;
    };
    // CR, LF and CR LF each end one line. Word wrap drops empty lines, so the same text gives
    // three lines without it and two with it, and an empty text gives one line or none.
    const std::vector<Case> Cases = {
        {"a\r\nb\rc\nd", false, {"a", "b", "c", "d"}},
        {"a\n\nb", false, {"a", "", "b"}},
        {"a\n\nb", true, {"a", "b"}},
        {"ab\r\n", false, {"ab", ""}},
        {"ab\n", false, {"ab\n"}}, // the text's last character is never a break
        {"\n", false, {"\n"}},
        {"", false, {""}},
        {"", true, {}},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> Lines;
        Page().WordWrapLines(Lines, C.Text, C.WordWrap, 100000);
        EXPECT_EQ(Lines, C.Lines) << C.Text;
        EXPECT_EQ(Page().GetTextHeight(C.Text, 100000, C.WordWrap),
                  std::int32_t(C.Lines.size()) * Page().TextHeight("A"))
            << C.Text;
    }
}

TEST_F(PageFixture, MeasurementsFollowTheFontSetBetweenThem) {
    struct Font {
        std::string Name;
        std::int32_t Style;
    };
    const std::vector<Font> Fonts = {{"Courier New", 0}, {"Liberation Sans", 0}, {"Liberation Sans", pdfFontBold}};
    const std::string Text = "Wide words, MMM";
    // Sets the font and measures at once, both a plain width and a wrapped height, so a value kept
    // from the font before would show in either.
    auto Measure = [&](const Font& F) {
        Page().FontName = F.Name;
        Page().FontStyle = F.Style;
        return std::pair(Page().TextWidth(Text), Page().GetTextHeight(Text, Page().TextWidth("MMMM"), true));
    };
    std::vector<std::pair<std::int32_t, std::int32_t>> First;
    for (const Font& F : Fonts)
        First.push_back(Measure(F));
    // If the fonts measured alike, a stale measurement would pass unnoticed. The last two differ
    // in style alone.
    ASSERT_NE(First[0].first, First[1].first);
    ASSERT_NE(First[1].first, First[2].first);
    // Name and style changed back and forth between measurements: each measures in its own font.
    for (std::size_t i : {2u, 0u, 1u, 0u, 2u, 1u})
        EXPECT_EQ(Measure(Fonts[i]), First[i]) << Fonts[i].Name << " " << Fonts[i].Style;
}

TEST_F(PageFixture, MultilineTextPlacesEachLine) {
    Page().FontName = "Courier New";
    const std::int32_t h = Page().TextHeight("A");
    ASSERT_GT(h, 0);
    // The rectangle is exactly three lines high, so the fourth line is left out. Its left edge of
    // 100 units is the 28.346 points expected below.
    Page().DrawMultilineText({100, 100, 1000, 100 + 3 * h}, "one\ntwo\nthree\nfour", false, false, pdfVaTopJustify, 0);
    std::vector<std::string> Shown, Moves;
    for (const std::string& Line : Content()) {
        if (Line.ends_with(" Tj"))
            Shown.push_back(Line);
        if (Line.ends_with(" Td"))
            Moves.push_back(Line);
    }
    EXPECT_EQ(Shown, (std::vector<std::string>{"(one) Tj", "(two) Tj", "(three) Tj"})); // three fit
    ASSERT_EQ(Moves.size(), 3u);
    EXPECT_EQ(Moves[0].substr(0, Moves[0].find(' ')), "28.346");

    // Right and centre alignment never start left of the rectangle; bottom alignment starts
    // lines x height above the bottom; a clip without word wrap is balanced.
    Page().Clear();
    // The text is far wider than the 10 units given, so aligning it would put its start at a
    // negative x; the start is held at 0.
    Page().DrawMultilineText({0, 0, 10, 10 * h}, "much too long for ten", true, false, pdfVaBottomJustify, 1);
    ASSERT_GE(Content().size(), 3u);
    EXPECT_EQ(Content().front(), "q");
    EXPECT_EQ(Content().back(), "Q");
    const auto Td = std::find_if(Content().begin(), Content().end(), [](auto& L) { return L.ends_with(" Td"); });
    ASSERT_NE(Td, Content().end());
    EXPECT_EQ(Td->substr(0, Td->find(' ')), "0");
}

TEST_F(PageFixture, TextThatCannotBeMeasuredDrawsNothing) {
    Page().FontSize = 0;
    EXPECT_EQ(Page().TextWidth("some text"), 0);
    EXPECT_EQ(Page().TextHeight("A"), 0);
    EXPECT_EQ(Page().GetTextHeight("one two three", 100, true), 0);
    Page().DrawMultilineText({0, 0, 500, 500}, "one two three", false, true, pdfVaCenterJustify, 2);
    Page().TextOut(10, 10, "x");
    // A usable font again, so that the two calls below draw nothing for their own reasons: no
    // text, and a rectangle lower than one line.
    Page().FontSize = 10;
    Page().DrawMultilineText({0, 0, 500, 500}, "", false, true, pdfVaTopJustify, 0);
    Page().DrawMultilineText({0, 0, 500, 1}, "too low for a line", false, false, pdfVaTopJustify, 0);
    EXPECT_TRUE(Content().empty());
}
