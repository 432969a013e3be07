// Text heights over the canvas's font service, measured with the metric-compatible Liberation
// faces (fonts-liberation2) that fontconfig substitutes for Arial.

#include <ombrel/runtime/TextMetrics.h>

#include <climits>

#include <gtest/gtest.h>

#include <canvas/FontService.h>

namespace ombrel {
namespace {

TEST(TextHeight, WrapTable) {
    // Expected values are built from this font's own height and word widths, so the table needs no
    // pixel numbers. The name, size and style must match those passed to GetMultLineTextHeight
    // below.
    auto F = canvas::FontService().Open({"Arial", -16, false, false});
    ASSERT_TRUE(F);
    const std::int32_t Line = F->Metrics().Height;
    const std::int32_t Word = F->TextWidth(u"word");
    const std::int32_t TwoWords = F->TextWidth(u"word word");
    // A line may fill the width exactly: TwoWords holds "word word", one unit less leaves one word
    // per line. "\r\n", "\n" and "\r" each end one line, but only with wrapping on. An empty text
    // still counts as one line, a word wider than the limit is not split, and blanks at a break
    // add no line.
    const struct {
        const char* Text;
        std::int32_t Width;
        bool Wrap;
        std::int32_t Lines;
    } Cases[] = {
        {"word word word", Word, false, 1},
        {"word word word", Word, true, 3},
        {"word word word", TwoWords, true, 2},
        {"word word word", TwoWords - 1, true, 3},
        {"word word word", 10000, true, 1},
        {"a\r\nb\nc\rd", 10000, true, 4},
        {"a\r\nb\nc\rd", 10000, false, 1},
        {"a\n\nb", 10000, true, 3},
        {"a\n", 10000, true, 2},
        {"", 100, true, 1},
        {"", 100, false, 1},
        {"extraordinarily", 5, true, 1},
        {"word     word", Word, true, 2},
        {"   ", 0, true, 1},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(GetMultLineTextHeight(C.Text, C.Width, "Arial", -16, false, false, true, true, C.Wrap),
                  C.Lines * Line)
            << C.Text << " " << C.Width;
}

TEST(TextHeight, FontFollowsTheArguments) {
    EXPECT_EQ(GetMultLineTextHeight("x", 100, "Arial", -32, false, false, false, false, false),
              2 * GetMultLineTextHeight("x", 100, "Arial", -16, false, false, false, false, false));
    const char* Text = "bold text wraps sooner than the same text";
    auto F = canvas::FontService().Open({"Arial", -16, false, false});
    ASSERT_TRUE(F);
    // The width is exactly that of the regular text, so it fits on one line. Bold letters are
    // wider and push the same text onto a second one.
    const std::int32_t Width = F->TextWidth(u"bold text wraps sooner than the same text");
    EXPECT_EQ(GetMultLineTextHeight(Text, Width, "Arial", -16, false, false, false, false, true), F->Metrics().Height);
    EXPECT_GT(GetMultLineTextHeight(Text, Width, "Arial", -16, true, false, false, false, true), F->Metrics().Height);
}

TEST(TextHeight, BadInput) {
    // An unknown family falls back to an installed face.
    EXPECT_GT(GetMultLineTextHeight("x", 100, "No Such Family", -16, false, false, false, false, true), 0);
    EXPECT_GT(GetMultLineTextHeight("x", 100, "", -16, false, false, false, false, true), 0);
    // Broken UTF-8, with an invalid byte and sequences cut short, must still give a height.
    EXPECT_GT(GetMultLineTextHeight("\xFF\xC3 \xE2\x82", 1, "Arial", -16, false, false, false, false, true), 0);
    // INT_MIN has no positive counterpart in 32 bits, so simply negating the height would
    // overflow. The width of -5 adds a limit that no word can meet.
    for (std::int32_t Height : {INT_MIN, INT_MAX, 0, 1, -1}) {
        const std::int32_t H = GetMultLineTextHeight("a b c d", -5, "Arial", Height, false, false, false, false, true);
        EXPECT_GT(H, 0) << Height;
    }
}

} // namespace
} // namespace ombrel
