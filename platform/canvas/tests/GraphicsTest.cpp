// Graphics of the class library: bitmaps with their transparent colour, PNG images, pictures
// and the registry of file extensions; streams and files with good and bad content.

#include <canvas/Bitmap.h>
#include <canvas/ImageCodecs.h>
#include <canvas/Picture.h>
#include <canvas/PngImage.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>
#include <canvas/testing/SolidGraphic.h>

#include "PixelRows.h"

namespace canvas {
namespace {

using test::FromRows;
using testing::PixelsMatch;

// Draws, loads, saves and converts small pictures and compares the resulting pixels with rows of
// characters or with computed values. The file formats known to TPicture are shared by the whole
// program, so the picture test that registers PNG also takes it out again. Where a load or an
// assignment has to fail, the test looks at the target once more afterwards, because the old
// content must survive.
constexpr TPixel White = 0xFFFFFFFF;

// Call it from a running test: current_test_info() is null outside one. A directory that already
// exists is accepted.
std::filesystem::path TempDir() {
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("canvas-graphics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(Dir);
    return Dir;
}

TEST(Graphics, BitmapTransparentColourIsTheBottomLeftPixel) {
    TBitmap Glyph(3, 2);
    Glyph.Image() = FromRows({"rbr", "ggr"});
    EXPECT_EQ(Glyph.TransparentColor(), RGB(0, 255, 0));
    Glyph.SetTransparent(true);

    TBitmap Dest(5, 4);
    Dest.Image().FillAll(White);
    // At offset 1, 1 the glyph covers columns 1 to 3 of rows 1 and 2; its two green pixels leave
    // the white, so row 2 gets only the red one in column 3.
    Dest.Canvas().Draw(1, 1, Glyph);
    EXPECT_TRUE(PixelsMatch(Dest.Image(), FromRows({".....", ".rbr.", "...r.", "....."}), "transparent-bottom-left"));

    Glyph.SetTransparentColor(RGB(255, 0, 0));
    Dest.Image().FillAll(White);
    // Each glyph row is doubled, from 2 rows to 4. The fixed red now stays undrawn, so "rbr"
    // leaves just its blue and "ggr" its two greens.
    Dest.Canvas().StretchDraw(Rect(0, 0, 3, 4), Glyph);
    EXPECT_TRUE(PixelsMatch(Dest.Image(), FromRows({".b...", ".b...", "gg...", "gg..."}), "transparent-fixed"));
    Glyph.SetTransparentColor(clDefault);
    EXPECT_EQ(Glyph.TransparentColor(), RGB(0, 255, 0)) << "clDefault goes back to the bottom-left pixel";

    Glyph.SetTransparent(false);
    Dest.Image().FillAll(White);
    Dest.Canvas().Draw(0, 0, Glyph);
    EXPECT_TRUE(PixelsMatch(Dest.Image(), FromRows({"rbr..", "ggr..", ".....", "....."}), "opaque"));
    // Without pixels there is no bottom-left one to ask, hence clDefault.
    EXPECT_EQ(TBitmap().TransparentColor(), clDefault);
}

TEST(Graphics, BitmapResizingKeepsTheOverlapAndItsCanvas) {
    TBitmap B(2, 2);
    B.Canvas().Brush().Color = clWhite;
    B.Canvas().FillRect(Rect(0, 0, 2, 2));
    B.SetWidth(3);
    B.SetHeight(1);
    // Only the top row is left, and the column gained by widening is opaque black.
    EXPECT_TRUE(PixelsMatch(B.Image(), FromRows({"..#"}), "resized"));
    B.Canvas().FillRect(Rect(0, 0, 3, 1)); // the canvas draws on the new pixels, not beyond them
    EXPECT_TRUE(PixelsMatch(B.Image(), FromRows({"..."}), "resized-filled"));
    // One past the largest side is refused before the bitmap changes: the width stays 3.
    EXPECT_THROW(B.SetSize(TBitmap32::MaxSide + 1, 1), EOutOfResources);
    EXPECT_EQ(B.Width(), 3);
    B.SetSize(0, 5);
    EXPECT_TRUE(B.Empty());
    B.Canvas().FillRect(Rect(0, 0, 3, 1)); // nothing to draw on, no fault
}

TEST(Graphics, BitmapStreamsAndBadContent) {
    TBitmap B(3, 2);
    B.Image() = FromRows({"rgb", ".#y"});
    std::stringstream Stream;
    B.SaveToStream(Stream);
    TBitmap Read;
    Read.LoadFromStream(Stream);
    EXPECT_TRUE(PixelsMatch(Read.Image(), B.Image(), "bmp-read-back"));

    const std::string Good = Stream.str();
    // Nothing at all, the signature alone, a cut after 30 bytes, a file one byte short, and a
    // whole PNG, which a bitmap refuses although it is a valid image.
    const std::string Bad[] = {"", "BM", Good.substr(0, 30), Good.substr(0, Good.size() - 1),
                               EncodePng(FromRows({"r"}))};
    for (const std::string& Bytes : Bad) {
        std::istringstream In(Bytes);
        try {
            Read.LoadFromStream(In);
            ADD_FAILURE() << "read " << Bytes.size() << " bytes";
        } catch (const EInvalidGraphic& E) {
            EXPECT_STREQ(E.what(), "Bitmap image is not valid");
        }
        // Read still holds the picture of the good load, so a failing one may not give up the old
        // pixels.
        EXPECT_TRUE(PixelsMatch(Read.Image(), B.Image(), "bmp-unchanged")) << Bytes.size();
    }
}

TEST(Graphics, PngImageBlendsAndConverts) {
    TBitmap32 Straight(2, 1);
    Straight.SetPixel(0, 0, 0x80FF0000); // red at half coverage
    Straight.SetPixel(1, 0, 0x000000FF); // fully transparent
    std::istringstream In(EncodePng(Straight, true));
    TPngImage Png;
    Png.LoadFromStream(In);
    ASSERT_TRUE(Png.HasAlpha());
    // Even the blue under zero alpha comes back, so colours are kept straight, not multiplied by
    // alpha.
    EXPECT_EQ(Png.Image(), Straight);

    TBitmap Dest(2, 1);
    Dest.Image().FillAll(White);
    Dest.Canvas().Draw(0, 0, Png);
    testing::SavePicture(Dest.Image(), "png-over-white");
    // Alpha 0x80 is 128 of 255: green and blue become 255 * (255 - 128) / 255 = 127, which is
    // 0x7F, while red stays at 255.
    EXPECT_EQ(Dest.Image().Pixel(0, 0), 0xFFFF7F7Fu);
    EXPECT_EQ(Dest.Image().Pixel(1, 0), White);

    TBitmap Converted;
    Converted.Assign(&Png);
    // Over black the red is 255 * 128 / 255 = 128, or 0x80, and the clear pixel turns black.
    EXPECT_EQ(Converted.Image().Pixel(0, 0), 0xFF800000u) << "drawn over opaque black";
    EXPECT_EQ(Converted.Image().Pixel(1, 0), 0xFF000000u);

    TPngImage FromBitmap;
    FromBitmap.Assign(&Converted);
    EXPECT_FALSE(FromBitmap.HasAlpha());
    std::stringstream Out;
    FromBitmap.SaveToStream(Out);
    TPngImage Again;
    Again.LoadFromStream(Out);
    EXPECT_EQ(Again.Image(), Converted.Image());

    try {
        testing::TSolidGraphic Solid(2, 1, clBlack);
        Png.Assign(&Solid);
        ADD_FAILURE();
    } catch (const EInvalidGraphicOperation& E) {
        EXPECT_STREQ(E.what(), "Cannot assign a TSolidGraphic to a TPngImage");
    }
    EXPECT_EQ(Png.Image(), Straight);
    for (const std::string& Bytes : {std::string(), std::string("\x89PNG\r\n\x1a\n"), EncodeBmp(Straight)}) {
        std::istringstream Bad(Bytes);
        EXPECT_THROW(Png.LoadFromStream(Bad), EInvalidGraphic) << Bytes.size();
        EXPECT_EQ(Png.Image(), Straight);
    }
}

TEST(Graphics, PictureLoadsByRegisteredExtension) {
    const auto Dir = TempDir();
    TBitmap32 Pixels = FromRows({"rg", "b."});
    {
        // These temporary streams close at the end of their statements, so the files are complete
        // before the first load. The upper-case extension shows that the look-up ignores case.
        std::ofstream(Dir / "a.BMP", std::ios::binary) << EncodeBmp(Pixels);
        std::ofstream(Dir / "a.png", std::ios::binary) << EncodePng(Pixels, false);
        std::ofstream(Dir / "bad.bmp", std::ios::binary) << "BM-not-a-bitmap";
    }
    TPicture P;
    int Changes = 0;
    P.OnChange = [&](TPicture&) { ++Changes; };
    P.LoadFromFile((Dir / "a.BMP").string());
    ASSERT_NE(dynamic_cast<TBitmap*>(P.Graphic()), nullptr) << "bmp is always known";
    EXPECT_EQ(static_cast<TBitmap*>(P.Graphic())->Image(), Pixels);
    EXPECT_EQ(Changes, 1);

    // a.png holds a good image, but its format is not registered yet. A null message means that
    // only the type of the exception is checked.
    const struct {
        const char* File;
        const char* Message;
    } Failures[] = {{"a.png", "Unknown picture file extension (.png)"},
                    {"bad.bmp", "Bitmap image is not valid"},
                    {"missing.bmp", nullptr},
                    {"noextension", "Unknown picture file extension (.)"}};
    for (const auto& F : Failures) {
        try {
            P.LoadFromFile((Dir / F.File).string());
            ADD_FAILURE() << F.File;
        } catch (const EInvalidGraphic& E) {
            if (F.Message) {
                EXPECT_STREQ(E.what(), F.Message);
            }
        }
        ASSERT_NE(dynamic_cast<TBitmap*>(P.Graphic()), nullptr) << "a failed load keeps the graphic";
    }

    TPicture::RegisterFileFormat(".PNG", "Portable Network Graphics", &TPngImage::New);
    EXPECT_EQ(TPicture::FileFormatClass("png"), &TPngImage::New);
    P.LoadFromFile((Dir / "a.png").string());
    ASSERT_NE(dynamic_cast<TPngImage*>(P.Graphic()), nullptr);
    EXPECT_EQ(P.Width(), 2);
    P.Graphic()->SetWidth(3);
    // One change for the BMP, one for the PNG and one for the new width; the four failed loads
    // must add nothing.
    EXPECT_EQ(Changes, 3) << "the graphic's changes are the picture's";

    TPicture Copy;
    Copy.Assign(P);
    ASSERT_NE(dynamic_cast<TPngImage*>(Copy.Graphic()), nullptr);
    EXPECT_NE(Copy.Graphic(), P.Graphic()) << "a copy of the graphic, not the same one";
    EXPECT_EQ(Copy.Width(), 3);
    P.SaveToFile((Dir / "saved.png").string());
    TPngImage Saved;
    Saved.LoadFromFile((Dir / "saved.png").string());
    EXPECT_EQ(Saved.Width(), 3);

    // The registry outlives this test, so PNG is removed for those that run after it.
    TPicture::UnregisterGraphicClass(&TPngImage::New);
    EXPECT_EQ(TPicture::FileFormatClass("png"), nullptr);
    EXPECT_EQ(TPicture::FileFormatClass("BMP"), &TBitmap::New);
    TBitmap& AsBitmap = Copy.Bitmap();
    EXPECT_EQ(&AsBitmap, Copy.Graphic()) << "asking for a bitmap replaces another kind";
    EXPECT_TRUE(Copy.Bitmap().Empty());
    std::filesystem::remove_all(Dir);
}

} // namespace
} // namespace canvas
