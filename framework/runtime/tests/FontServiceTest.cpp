// Measurements use the metric-compatible Liberation faces (fonts-liberation2), which
// fontconfig substitutes for Arial, Times New Roman and Courier New.

#include <ombrel/FontService.h>

#include <climits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <ombrel/TextMetrics.h>

namespace ombrel {
namespace {

// Each row pairs a requested family with the face that must really be opened, so the pixel numbers
// in the later tests rest on this one. If it fails, look at the installed fonts before the
// measuring code.
TEST(FontService, SubstitutesMetricCompatibleFaces) {
    const struct {
        const char* Asked;
        const char* Used;
    } Cases[] = {
        {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
    for (const auto& C : Cases) {
        auto F = FontService().Open({C.Asked, -16, false, false});
        ASSERT_TRUE(F) << C.Asked;
        EXPECT_EQ(F->FamilyName(), C.Used);
    }
}

TEST(FontService, MetricsAndWidths) {
    auto F = FontService().Open({"Arial", -16, false, false});
    ASSERT_TRUE(F);
    // Liberation Sans: 2048 units per em, Windows ascent 1854 and descent 434.
    EXPECT_EQ(F->Metrics().EmPixels, 16);
    // Ascent plus descent is 2288 units, and 2288 * 16 / 2048 = 17.875, which rounds to 18. The
    // ascent alone is 14.48 and gives 14. The expected descent of 4 is the remaining 18 - 14,
    // while 434 scaled by itself would be 3.39.
    EXPECT_EQ(F->Metrics().Height, 18);
    EXPECT_EQ(F->Metrics().Ascent, 14);
    EXPECT_EQ(F->Metrics().Descent, 4);
    EXPECT_EQ(F->TextWidth(""), 0);
    EXPECT_GT(F->TextWidth("W"), F->TextWidth("i"));
    // Holds as long as the width of a text is the plain sum of its advances, with no adjustment
    // between this pair.
    EXPECT_EQ(F->TextWidth("ab"), F->TextWidth("a") + F->TextWidth("b"));
    EXPECT_GT(F->TextWidth("\xFF\xFE"), 0) << "bad bytes are measured as replacement characters";

    // A negative height asks for the em size, a positive one for the whole cell. A cell of 18
    // gives an em of 18 * 2048 / 2288 = 16.1, so 16, the same size as the font above.
    auto Cell = FontService().Open({"Arial", 18, false, false});
    ASSERT_TRUE(Cell);
    EXPECT_EQ(Cell->Metrics().Height, 18) << "a positive height is the cell height";
    EXPECT_EQ(Cell->Metrics().EmPixels, 16);

    auto Mono = FontService().Open({"Courier New", -20, false, false});
    ASSERT_TRUE(Mono);
    EXPECT_EQ(Mono->TextWidth("iiii"), Mono->TextWidth("WWWW"));

    auto Bold = FontService().Open({"Arial", -16, true, false});
    ASSERT_TRUE(Bold);
    EXPECT_GT(Bold->TextWidth("Hello world"), F->TextWidth("Hello world"));
}

TEST(FontService, OpensFromSeveralThreads) {
    std::vector<std::thread> Threads;
    std::vector<std::int32_t> Widths(4);
    // Each thread takes its own copy of T, because the loop goes on changing the variable while
    // the threads run. Widths has its full size beforehand and each thread writes one element, so
    // no lock is needed.
    for (std::size_t T = 0; T < Widths.size(); ++T)
        Threads.emplace_back([&, T] {
            for (int K = 0; K < 5; ++K) {
                // Even threads open the regular face and odd ones the bold face, so both are
                // requested at the same time.
                auto F = FontService().Open({"Arial", -12, T % 2 == 1, false});
                Widths[T] = F ? F->TextWidth("Thread text") : -1;
            }
        });
    // The widths may be read only after the joins, which make the threads' writes visible here.
    for (auto& T : Threads)
        T.join();
    EXPECT_EQ(Widths[0], Widths[2]);
    EXPECT_EQ(Widths[1], Widths[3]);
    // Two failed opens would both leave -1 and compare equal, so a positive width is required as
    // well.
    EXPECT_GT(Widths[0], 0);
}

TEST(TextHeight, WrapTable) {
    auto F = FontService().Open({"Arial", -16, false, false});
    ASSERT_TRUE(F);
    // Widths and line height are measured with the font under test, so the table speaks of words
    // and lines instead of pixels.
    const std::int32_t Line = F->Metrics().Height;
    const std::int32_t Word = F->TextWidth("word");
    const std::int32_t TwoWords = F->TextWidth("word word");
    // Without Wrap even real line breaks count as one line. With it, \r\n is one break and a lone
    // \r or \n is another, so "a\r\nb\nc\rd" has four lines, and a break at the end opens an empty
    // last line. A word wider than the width is not split, and an empty text still takes one line.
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
    // TwoWords fits two words exactly and gives 2 lines, while one pixel less gives 3, so the
    // limit is inclusive.
    for (const auto& C : Cases)
        EXPECT_EQ(GetMultLineTextHeight(C.Text, C.Width, "Arial", -16, false, false, true, true, C.Wrap),
                  C.Lines * Line)
            << C.Text << " " << C.Width;
}

TEST(TextHeight, FontFollowsTheArguments) {
    // Doubling works out for these sizes because 2288 * 32 / 2048 = 35.75 rounds to 36, twice 18.
    // Rounding would not allow it for every size.
    EXPECT_EQ(GetMultLineTextHeight("x", 100, "Arial", -32, false, false, false, false, false),
              2 * GetMultLineTextHeight("x", 100, "Arial", -16, false, false, false, false, false));
    const char* Text = "bold text wraps sooner than the same text";
    auto F = FontService().Open({"Arial", -16, false, false});
    ASSERT_TRUE(F);
    // The width fits the regular text exactly, so the wider bold text has to wrap. This shows that
    // the bold argument reaches the measuring font.
    const std::int32_t Width = F->TextWidth(Text);
    EXPECT_EQ(GetMultLineTextHeight(Text, Width, "Arial", -16, false, false, false, false, true), F->Metrics().Height);
    EXPECT_GT(GetMultLineTextHeight(Text, Width, "Arial", -16, true, false, false, false, true), F->Metrics().Height);
}

TEST(TextHeight, BadInput) {
    // An unknown family falls back to an installed face.
    EXPECT_GT(GetMultLineTextHeight("x", 100, "No Such Family", -16, false, false, false, false, true), 0);
    EXPECT_GT(GetMultLineTextHeight("x", 100, "", -16, false, false, false, false, true), 0);
    // The text holds a stray byte and two sequences cut short, and a width of 1 makes the wrapping
    // code step through them.
    EXPECT_GT(GetMultLineTextHeight("\xFF\xC3 \xE2\x82", 1, "Arial", -16, false, false, false, false, true), 0);
    // INT_MIN has no positive counterpart in 32 bits, so a plain change of sign would overflow.
    // The negative width must not stop the wrapping from ending either.
    for (std::int32_t Height : {INT_MIN, INT_MAX, 0, 1, -1}) {
        const std::int32_t H = GetMultLineTextHeight("a b c d", -5, "Arial", Height, false, false, false, false, true);
        EXPECT_GT(H, 0) << Height;
    }
}

} // namespace
} // namespace ombrel
