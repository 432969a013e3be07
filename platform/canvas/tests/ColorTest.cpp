/*
 * Checks that colours given as plain RGB values, named system colours or table indexes resolve to
 * the expected RGB value, and that conversion to and from pixels keeps the channels. The system
 * colour table is shared by the whole process, so the threaded test ends by putting the default
 * highlight colour back.
 */
#include <canvas/Color.h>

#include <thread>

#include <gtest/gtest.h>

#include <canvas/SystemColorTable.h>

namespace canvas {
namespace {

TEST(Colors, SystemColoursResolve) {
    const struct {
        TColor Color;
        TColor Rgb;
    } Cases[] = {
        {0x123456, 0x123456},
        {clBtnFace, RGB(240, 240, 240)},
        {static_cast<TColor>(0x80000005), RGB(255, 255, 255)},
        {static_cast<TColor>(0x800000FF), clBlack}, // index outside the table
        {clNone, clNone},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(ColorToRGB(C.Color), C.Rgb) << std::hex << C.Color;
    EXPECT_EQ(SystemColor(-1), clBlack);
    EXPECT_EQ(SystemColor(SystemColorCount), clBlack);
    EXPECT_EQ(ColorToPixel(RGB(1, 2, 3)), 0xFF010203u);
    // The alpha byte 0x80 is dropped on the way back, whereas the conversion above sets alpha to
    // 0xFF.
    EXPECT_EQ(PixelToColor(0x80010203u), RGB(1, 2, 3));
}

TEST(Colors, SetSysColorChangesOneEntryWhileOthersRead) {
    std::thread Reader([] {
        for (int I = 0; I < 10000; ++I) {
            const TColor C = SystemColor(COLOR_HIGHLIGHT);
            ASSERT_TRUE(C == DefaultSystemColors[COLOR_HIGHLIGHT] || C == RGB(1, 2, 3));
        }
    });
    for (int I = 0; I < 1000; ++I)
        SetSysColor(COLOR_HIGHLIGHT, I % 2 ? RGB(1, 2, 3) : DefaultSystemColors[COLOR_HIGHLIGHT]);
    // The last round, I = 999, is odd and leaves RGB(1, 2, 3) in the table.
    Reader.join();
    SetSysColor(COLOR_HIGHLIGHT, clBtnFace); // a system colour is stored resolved
    EXPECT_EQ(SystemColor(COLOR_HIGHLIGHT), RGB(240, 240, 240));
    SetSysColor(99, clWhite); // ignored
    SetSysColor(COLOR_HIGHLIGHT, DefaultSystemColors[COLOR_HIGHLIGHT]);
    EXPECT_EQ(ColorToRGB(SysColor(COLOR_HIGHLIGHT)), RGB(0, 120, 215));
}

} // namespace
} // namespace canvas
