// Measurements use the metric-compatible Liberation faces (fonts-liberation2), which
// fontconfig substitutes for Arial, Times New Roman and Courier New.

#include <canvas/FontService.h>

#include <climits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace canvas {
namespace {

TEST(FontService, SubstitutesMetricCompatibleFaces) {
    const struct {
        const char* Asked;
        const char* Used;
    } Cases[] = {
        {"Arial", "Liberation Sans"}, {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"}};
    for (const auto& C : Cases) {
        auto F = FontService().Open({C.Asked, -16, false, false});
        ASSERT_TRUE(F) << C.Asked;
        // FamilyName reports the face found by the substitution, not the name that was asked for.
        EXPECT_EQ(F->FamilyName(), C.Used);
        EXPECT_TRUE(F->FilePath().ends_with(".ttf")) << F->FilePath();
        EXPECT_EQ(F->FileIndex(), 0);
    }
}

TEST(FontService, MetricsAndWidths) {
    auto F = FontService().Open({"Arial", -16, false, false});
    ASSERT_TRUE(F);
    // Liberation Sans: 2048 units per em, Windows ascent 1854 and descent 434.
    EXPECT_EQ(F->Metrics().EmPixels, 16);
    // At 16 pixels per em the cell is 16 * 2288 / 2048 = 17.875, rounded to 18. The ascent, 14.48,
    // becomes 14; the descent alone would be 3.39, but 4 is expected, so the two add up to the
    // height.
    EXPECT_EQ(F->Metrics().Height, 18);
    EXPECT_EQ(F->Metrics().Ascent, 14);
    EXPECT_EQ(F->Metrics().Descent, 4);
    EXPECT_EQ(F->TextWidth(u""), 0);
    EXPECT_GT(F->TextWidth(u"W"), F->TextWidth(u"i"));
    // Widths are plain sums of advances, with no kerning between the two letters.
    EXPECT_EQ(F->TextWidth(u"ab"), F->TextWidth(u"a") + F->TextWidth(u"b"));
    EXPECT_EQ(F->TextWidth(u"\xD800"), F->TextWidth(u"\xFFFD"))
        << "a lone surrogate is measured as a replacement character";
    EXPECT_EQ(F->TextWidth(u"\xD83D\xDE00"), F->Advance(0x1F600)) << "a surrogate pair is one character";

    auto Cell = FontService().Open({"Arial", 18, false, false});
    ASSERT_TRUE(Cell);
    EXPECT_EQ(Cell->Metrics().Height, 18) << "a positive height is the cell height";
    // Working back from the cell, 18 * 2048 / 2288 is about 16.1, giving the same em as a height
    // of -16.
    EXPECT_EQ(Cell->Metrics().EmPixels, 16);

    auto Mono = FontService().Open({"Courier New", -20, false, false});
    ASSERT_TRUE(Mono);
    EXPECT_EQ(Mono->TextWidth(u"iiii"), Mono->TextWidth(u"WWWW"));

    auto Bold = FontService().Open({"Arial", -16, true, false});
    ASSERT_TRUE(Bold);
    EXPECT_GT(Bold->TextWidth(u"Hello world"), F->TextWidth(u"Hello world"));
}

TEST(FontService, FaceFileForEmbedding) {
    const struct {
        const char* Asked;
        bool Italic;
        bool LeansRight;
    } Cases[] = {{"Arial", false, false}, {"Times New Roman", true, true}, {"Courier New", false, false}};
    for (const auto& C : Cases) {
        auto F = FontService().Open({C.Asked, -1333, false, C.Italic});
        ASSERT_TRUE(F) << C.Asked;
        const TFaceFileInfo Info = F->FaceFileInfo();
        EXPECT_TRUE(Info.TrueTypeOutlines) << C.Asked;
        EXPECT_TRUE(Info.Embeddable) << C.Asked;
        EXPECT_FALSE(Info.SymbolCharMap) << C.Asked;
        // A negative italic angle means leaning to the right, so upright faces must report zero or
        // more.
        EXPECT_EQ(Info.ItalicAngle < 0, C.LeansRight) << C.Asked << " " << Info.ItalicAngle;
        const std::string Bytes = F->FileBytes();
        // A TrueType file starts with a 12-byte header, so anything valid is longer.
        ASSERT_GT(Bytes.size(), 12u) << C.Asked;
        // The explicit length of 4 is needed because the literal begins with a zero byte and would
        // otherwise make an empty string.
        EXPECT_EQ(Bytes.substr(0, 4), std::string("\0\1\0\0", 4)) << C.Asked; // a TrueType file
    }
}

TEST(FontService, OpensFromSeveralThreads) {
    std::vector<std::thread> Threads;
    // Sized before the threads start and not resized later, so each thread can write its own
    // element without a lock. They are read only after the joins.
    std::vector<std::int32_t> Widths(4);
    // T is captured by value because the loop goes on changing it while earlier threads run.
    for (std::size_t T = 0; T < Widths.size(); ++T)
        Threads.emplace_back([&, T] {
            for (int K = 0; K < 5; ++K) {
                auto F = FontService().Open({"Arial", -12, T % 2 == 1, false});
                Widths[T] = F ? F->TextWidth(u"Thread text") : -1;
            }
        });
    for (auto& T : Threads)
        T.join();
    // Threads 0 and 2 measure the regular face, 1 and 3 the bold one, so each pair must agree. A
    // failed open would store -1, which the last check rejects for thread 0.
    EXPECT_EQ(Widths[0], Widths[2]);
    EXPECT_EQ(Widths[1], Widths[3]);
    EXPECT_GT(Widths[0], 0);
}

} // namespace
} // namespace canvas
