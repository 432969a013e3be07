// Picture files and pixel comparison for drawing tests.

#include <canvas/testing/Pictures.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <canvas/ImageCodecs.h>

namespace canvas::testing {
namespace {

std::filesystem::path SuiteFolder() {
    // googletest gives null here when no test is running, and such pictures go to the "unknown"
    // folder.
    const auto* Info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path Dir = OMBREL_TEST_PICTURES_DIR;
    Dir /= Info ? Info->test_suite_name() : "unknown";
    // An existing folder is no error, so each picture can ask for it again.
    std::filesystem::create_directories(Dir);
    return Dir;
}

// Returns the largest difference among the four channels, alpha included. The casts to int come
// before the subtraction, as an unsigned difference would wrap instead of going negative.
int ChannelDistance(TPixel A, TPixel B) {
    int Max = 0;
    for (int Shift = 0; Shift < 32; Shift += 8)
        Max = std::max(Max, std::abs(static_cast<int>((A >> Shift) & 0xFF) - static_cast<int>((B >> Shift) & 0xFF)));
    return Max;
}

} // namespace

void SavePicture(const TBitmap32& Bitmap, std::string_view Name) {
    // Alpha is dropped, so two pictures that differ only in alpha look alike on disk; the
    // difference picture still marks those pixels.
    const std::string Png = EncodePng(Bitmap, false);
    std::ofstream(SuiteFolder() / (std::string(Name) + ".png"), std::ios::binary) << Png;
}

::testing::AssertionResult PixelsMatch(const TBitmap32& Actual, const TBitmap32& Expected, std::string_view Name,
                                       int Tolerance) {
    // Saved before any comparison, so the drawing can be looked at whether the test passes or
    // fails.
    SavePicture(Actual, Name);
    // With different sizes there is no pixel-to-pixel match, so only the expected picture is
    // written, and the loops below can index both bitmaps with the same coordinates.
    if (Actual.Width() != Expected.Width() || Actual.Height() != Expected.Height()) {
        SavePicture(Expected, std::string(Name) + "-expected");
        return ::testing::AssertionFailure() << Name << ": size " << Actual.Width() << "x" << Actual.Height()
                                             << ", expected " << Expected.Width() << "x" << Expected.Height();
    }
    TBitmap32 Diff(Actual.Width(), Actual.Height(), 0xFFFFFFFF);
    std::int64_t Bad = 0;
    std::ostringstream First;
    for (std::int32_t Y = 0; Y < Actual.Height(); ++Y)
        for (std::int32_t X = 0; X < Actual.Width(); ++X)
            if (ChannelDistance(Actual.Pixel(X, Y), Expected.Pixel(X, Y)) > Tolerance) {
                // Every mismatch is counted, but only the first in row order is described, which
                // keeps the message short.
                if (Bad++ == 0)
                    First << std::hex << "first at (" << std::dec << X << ", " << Y << "): 0x" << std::hex
                          << Actual.Pixel(X, Y) << ", expected 0x" << Expected.Pixel(X, Y);
                // Marked in opaque red on the white that Diff was filled with.
                Diff.SetPixel(X, Y, 0xFFFF0000);
            }
    if (Bad == 0)
        return ::testing::AssertionSuccess();
    SavePicture(Expected, std::string(Name) + "-expected");
    SavePicture(Diff, std::string(Name) + "-diff");
    return ::testing::AssertionFailure() << Name << ": " << Bad << " pixels differ beyond " << Tolerance << ", "
                                         << First.str();
}

} // namespace canvas::testing
