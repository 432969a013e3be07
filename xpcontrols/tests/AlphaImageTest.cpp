// Alpha images: the compressed alpha format read and written (fixtures made here with zlib),
// its bad input, and the alpha bitmap's conversions, drawing, sizes and change events.

#include <xpcontrols/AlphaFormat.h>
#include <xpcontrols/AlphaImage.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <zlib.h>

#include <gtest/gtest.h>

#include <canvas/Bitmap.h>
#include <canvas/ImageCodecs.h>
#include <canvas/LittleEndian.h>
#include <canvas/Picture.h>
#include <canvas/PngImage.h>
#include <canvas/testing/Pictures.h>
#include <canvas/testing/SolidGraphic.h>

#include "AlphaImageUnit.h"

namespace xpcontrols {
namespace {

using canvas::TBitmap32;
using canvas::TPixel;
using canvas::testing::PixelsMatch;

constexpr TPixel White = 0xFFFFFFFF;

// Returns Raw as one complete zlib stream. compressBound gives the worst-case size for the buffer;
// compress2 then overwrites Size with the length really used, and the resize drops the unused
// tail. The level also shows in the second header byte: level 9 gives 78 DA, level 1 gives 78 01,
// which matters wherever the tests look at the first two bytes.
std::string Zlib(const std::string& Raw, int Level = 9) {
    uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
    std::string Out(Size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(Raw.data()),
                        static_cast<uLong>(Raw.size()), Level),
              Z_OK);
    Out.resize(Size);
    return Out;
}

// Inflates into a fixed 1 MiB buffer, so a fixture that inflates to more than that fails the
// expectation with Z_BUF_ERROR.
std::string Unzlib(const std::string& In) {
    std::string Out(1 << 20, '\0');
    uLongf Size = static_cast<uLongf>(Out.size());
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(In.data()),
                         static_cast<uLong>(In.size())),
              Z_OK);
    Out.resize(Size);
    return Out;
}

// The inflated content of the format: count, header and straight pixels (given top-down).
struct TRawAlpha {
    // Must be at least 24, the bytes that Bytes() writes itself before padding; a smaller value
    // would wrap the unsigned subtraction there.
    std::uint32_t HeaderSize = 40;
    std::int32_t Width = 2;
    std::int32_t Height = 2;
    std::uint16_t Bits = 32;
    std::int64_t Count = -1; // -1: the right one
    std::vector<TPixel> Pixels{0xFF0000FF, 0x80FF0000, 0x00000000, 0xFF00FF00};

    // Lays out a 32-bit count followed by the body it counts: a header in the style of
    // BITMAPINFOHEADER, then the pixels. With the defaults this is 4 + 40 + 16 = 60 bytes, and the
    // count says 56.
    std::string Bytes() const {
        std::string Body;
        canvas::AppendLe32(Body, HeaderSize);
        canvas::AppendLe32(Body, static_cast<std::uint32_t>(Width));
        canvas::AppendLe32(Body, static_cast<std::uint32_t>(Height));
        Body += '\x01';
        Body += '\0';
        Body += static_cast<char>(Bits & 0xFF);
        Body += static_cast<char>(Bits >> 8);
        canvas::AppendLe32(Body, 0);
        // Computed in unsigned 32-bit arithmetic so that the absurd sizes of the bad-input cases
        // wrap instead of overflowing a signed integer.
        canvas::AppendLe32(Body, static_cast<std::uint32_t>(Width) * 4u * static_cast<std::uint32_t>(Height));
        // The fields above take 24 bytes and zeros fill the rest: 16 of them for a header of 40,
        // 32 for one of 56.
        Body.append(HeaderSize - 24, '\0');
        // Pixels are written only when their number matches the stated size. A case with width 0
        // or a negative height therefore yields a header with no pixels behind it.
        if (Pixels.size() == static_cast<std::size_t>(Width) * static_cast<std::size_t>(Height))
            for (std::int32_t Row = Height - 1; Row >= 0; --Row)
                for (std::int32_t X = 0; X < Width; ++X)
                    canvas::AppendLe32(Body, Pixels[static_cast<std::size_t>(Row) * Width + X]);
        std::string Out;
        canvas::AppendLe32(Out,
                           Count < 0 ? static_cast<std::uint32_t>(Body.size()) : static_cast<std::uint32_t>(Count));
        return Out + Body;
    }
};

TEST(AlphaImage, ReadsStraightPixelsPremultiplied) {
    std::istringstream In(Zlib(TRawAlpha().Bytes()));
    TAlphaImage Image;
    Image.LoadFromStream(In);
    ASSERT_EQ(Image.Width(), 2u);
    ASSERT_EQ(Image.Height(), 2u);
    // C = A * C div 255: 255 * 128 div 255 = 128; alpha 0 gives black.
    EXPECT_EQ(Image.Bits().Pixel(0, 0), 0xFF0000FFu);
    // The source pixel was 0x80FF0000: only the colour is scaled by the alpha, which itself stays
    // 0x80.
    EXPECT_EQ(Image.Bits().Pixel(1, 0), 0x80800000u);
    EXPECT_EQ(Image.Bits().Pixel(0, 1), 0x00000000u);
    EXPECT_EQ(Image.Bits().Pixel(1, 1), 0xFF00FF00u);

    TRawAlpha Wider;
    // 32 bytes of padding now stand before the pixels instead of 16. A reader that assumed 40
    // header bytes would take padding for pixels.
    Wider.HeaderSize = 56; // pixels start at the header's own size
    std::istringstream In2(Zlib(Wider.Bytes()));
    TAlphaImage Other;
    Other.LoadFromStream(In2);
    EXPECT_EQ(Other.Bits(), Image.Bits());

    Image.ReplaceColor(canvas::RGB(0, 0, 255), canvas::RGB(10, 20, 30));
    EXPECT_EQ(Image.Bits().Pixel(0, 0), 0xFF0A141Eu) << "colour replaced, alpha kept";
    EXPECT_EQ(Image.Bits().Pixel(1, 1), 0xFF00FF00u);
}

// Reading computes A * S div 255, rounded down, so saving has to round up for a stored colour to
// return to the same value. For 64 at alpha 128, saving 128 reads back as 128 * 128 div 255 = 64,
// while a truncated 127 would read back as 63.
TEST(AlphaImage, SavingWritesStraightAlphaThatReadsBackUnchanged) {
    // Every premultiplied colour of a range of alphas, saved and read five times.
    const std::uint32_t Alphas[] = {1, 2, 3, 100, 127, 128, 200, 254, 255};
    std::vector<TPixel> Pixels;
    // Red is C, green A - C and blue C / 2, so no channel exceeds the alpha, as premultiplied
    // pixels require. The nine alphas give 1079 pixels, and the fully transparent one added below
    // makes a row of 1080.
    for (std::uint32_t A : Alphas)
        for (std::uint32_t C = 0; C <= A; ++C)
            Pixels.push_back((A << 24) | (C << 16) | ((A - C) << 8) | (C / 2));
    Pixels.push_back(0);
    TBitmap32 Original(static_cast<std::int32_t>(Pixels.size()), 1);
    std::copy(Pixels.begin(), Pixels.end(), Original.ScanLine(0));

    TAlphaBitmap Bitmap;
    Bitmap.BeginUpdate();
    Bitmap.SetWidth(Original.Width());
    Bitmap.SetHeight(1);
    // The scan line is fetched after both sizes are set, because the bitmap has no pixels until
    // width and height are both nonzero.
    std::copy(Pixels.begin(), Pixels.end(), Bitmap.ScanLine(0));
    Bitmap.EndUpdate();
    for (int Round = 0; Round < 5; ++Round) {
        std::stringstream Stream;
        Bitmap.SaveToStream(Stream);
        // These two bytes open a zlib stream written at the best compression level. The bad-stream
        // test uses the same pair to choose what it feeds to the bitmap.
        ASSERT_EQ(Stream.str().substr(0, 2), "\x78\xDA");
        TAlphaBitmap Read;
        Read.LoadFromStream(Stream);
        EXPECT_TRUE(Read.IsAlpha());
        ASSERT_EQ(Read.Width(), Original.Width());
        ASSERT_EQ(Read.Height(), 1);
        ASSERT_EQ(Read.Bits(), Original) << "round " << Round;
        // The next round saves what this one read, so an error of a single step in a channel would
        // remain and could grow from round to round.
        Bitmap.Assign(&Read);
    }

    // On disk the colours are straight: 64 at alpha 128 is 64 * 255 / 128 = 127.5, rounded up.
    TBitmap32 Half(1, 1, 0x80404040);
    const std::string Raw = Unzlib(EncodeAlphaFormat(Half));
    // The count, the header and one pixel.
    ASSERT_EQ(Raw.size(), 4u + 40u + 4u);
    EXPECT_EQ(Raw.substr(44), std::string("\x80\x80\x80\x80", 4));
    // For one pixel the count is 40 + 4 = 44, hex 2C, stored low byte first; it leaves out its own
    // four bytes.
    EXPECT_EQ(Raw.substr(0, 4), std::string("\x2C\0\0\0", 4)) << "N = 40 + W * 4 * H";
}

TEST(AlphaImage, BadStreamsRaiseAndLeaveTheImage) {
    const std::string Good = TRawAlpha().Bytes();
    std::vector<std::pair<std::string, std::string>> Cases; // name, zlib bytes
    // The lengths fall on and inside the field boundaries: count up to 4, header size to 8, width
    // to 12, height to 16, planes to 18, bits to 20, end of header at 44. 59 lacks just the last
    // pixel byte. The cut content is compressed again, so the zlib stream itself is whole and only
    // its content is short.
    for (std::size_t Cut : {0, 3, 4, 7, 8, 11, 12, 15, 16, 18, 20, 24, 28, 43, 44, 50, 59})
        Cases.push_back({"cut at " + std::to_string(Cut), Zlib(Good.substr(0, Cut))});
    auto Case = [&](const std::string& Name, auto Change) {
        TRawAlpha R;
        Change(R);
        Cases.push_back({Name, Zlib(R.Bytes())});
    };
    // One byte below the 40 that the format needs.
    Case("header size 39", [](TRawAlpha& R) { R.HeaderSize = 39; });
    Case("24 bits", [](TRawAlpha& R) { R.Bits = 24; });
    Case("width 0", [](TRawAlpha& R) { R.Width = 0; });
    Case("negative height", [](TRawAlpha& R) { R.Height = -2; });
    // Covers the header but none of the 16 pixel bytes.
    Case("count too small", [](TRawAlpha& R) { R.Count = 40; });
    // Claims 57 bytes where the header and pixels make 56, and the content ends after 56.
    Case("count too large", [](TRawAlpha& R) { R.Count = 40 + 16 + 1; });
    // The header asks for 80000 bytes of pixels, while the count, taken from the body, is only 40.
    Case("oversized", [](TRawAlpha& R) {
        R.Width = 20000;
        R.Height = 1;
        R.Pixels.clear();
    });
    // The row size of 0x40000000 * 4 is 2 to the power 32, which is 0 in 32 bits. A size computed
    // that narrowly would need no pixel bytes and find the count of 40 exactly right, so the check
    // has to use wider arithmetic.
    Case("size overflowing", [](TRawAlpha& R) {
        R.Width = 0x40000000;
        R.Height = 0x40000000;
        R.Pixels.clear();
        R.Count = 40;
    });
    // 400,000,000 bytes of pixels are claimed by a stream that holds a header alone.
    Case("too many pixels", [](TRawAlpha& R) {
        R.Width = 10000;
        R.Height = 10000;
        R.Pixels.clear();
    });
    const std::string Zipped = Zlib(Good);
    std::string Corrupt = Zipped;
    // Changes a byte in the middle, so the two zlib header bytes stay intact and the fault shows
    // only while inflating.
    Corrupt[Corrupt.size() / 2] ^= 0x55;
    Cases.push_back({"corrupt", Corrupt});
    // The last four bytes of a zlib stream are its Adler-32 checksum, so removing eight also takes
    // four bytes of compressed data.
    Cases.push_back({"cut inside the pixels", Zipped.substr(0, Zipped.size() - 8)});
    Cases.push_back({"not zlib", Good});
    Cases.push_back({"empty", ""});

    TAlphaImage Image;
    TAlphaBitmap Bitmap;
    {
        std::istringstream A(Zipped), B(Zipped);
        Image.LoadFromStream(A);
        Bitmap.LoadFromStream(B);
    }
    // Both images were loaded from the same bytes, so this one copy serves as the expected content
    // of each.
    const TBitmap32 Before = Image.Bits();
    for (const auto& [Name, Bytes] : Cases) {
        std::istringstream In(Bytes);
        try {
            Image.LoadFromStream(In);
            ADD_FAILURE() << Name;
        } catch (const canvas::EInvalidGraphic& E) {
            EXPECT_STREQ(E.what(), "Bitmap image is not valid") << Name;
        }
        EXPECT_EQ(Image.Bits(), Before) << Name;
        // A failed decode must leave its output argument alone, so Out is compared with a fresh
        // bitmap of the same size.
        TBitmap32 Out(1, 1);
        EXPECT_FALSE(DecodeAlphaFormat(Bytes, Out)) << Name;
        EXPECT_EQ(Out, TBitmap32(1, 1)) << Name;
        // The bitmap also accepts plain BMP data, so only streams that start like a saved alpha
        // image are tried on it. The cases named "not zlib" and "empty" are left out here.
        if (Bytes.substr(0, 2) == "\x78\xDA") {
            std::istringstream Again(Bytes);
            EXPECT_THROW(Bitmap.LoadFromStream(Again), canvas::EInvalidGraphic) << Name;
            EXPECT_EQ(Bitmap.Bits(), Before) << Name;
            EXPECT_TRUE(Bitmap.IsAlpha());
        }
    }
}

TEST(AlphaImage, InflatingStopsAtTheCount) {
    // 4 MB of zeros after a good image of 60 bytes; reading stops at the count.
    const std::string Raw = TRawAlpha().Bytes() + std::string(4u << 20, '\0');
    TBitmap32 Out;
    ASSERT_TRUE(DecodeAlphaFormat(Zlib(Raw, 1), Out));
    EXPECT_EQ(Out.Width(), 2);
}

TEST(AlphaImage, LoadsPlainBitmapsTransparentByTheirBottomLeftColour) {
    // Magenta in the bottom-left corner.
    TBitmap32 Pixels(3, 2, 0xFFFF00FF);
    Pixels.SetPixel(1, 0, 0xFF0000FF);
    Pixels.SetPixel(2, 1, 0xFF00FF00);
    const std::string Bmp = canvas::EncodeBmp(Pixels);
    // The second input has four foreign bytes before the BMP, which the loader must pass over to
    // reach the same image.
    for (const std::string& Bytes : {Bmp, std::string("JUNK") + Bmp}) {
        TAlphaBitmap B;
        std::istringstream In(Bytes);
        B.LoadFromStream(In);
        EXPECT_FALSE(B.IsAlpha());
        EXPECT_TRUE(B.Transparent());
        ASSERT_EQ(B.Width(), 3);
        // Only the alpha is cleared; the colour bits stay, so the pixel is not a proper
        // premultiplied one and has to be drawn as transparent.
        EXPECT_EQ(B.Bits().Pixel(0, 0), 0x00FF00FFu) << "magenta: alpha 0";
        EXPECT_EQ(B.Bits().Pixel(1, 0), 0xFF0000FFu);
        EXPECT_EQ(B.Bits().Pixel(2, 1), 0xFF00FF00u);

        canvas::TBitmap Dest(5, 3);
        Dest.Image().FillAll(White);
        B.DrawBit(Dest.Canvas(), 1, 1);
        // Drawn at (1, 1), the blue pixel from (1, 0) lands on (2, 1) and the green one from (2,
        // 1) on (3, 2). The magenta pixels leave the white as it was.
        TBitmap32 Want(5, 3, White);
        Want.SetPixel(2, 1, 0xFF0000FF);
        Want.SetPixel(3, 2, 0xFF00FF00);
        EXPECT_TRUE(PixelsMatch(Dest.Image(), Want, "plain-transparent"));
    }
    TAlphaBitmap B;
    // The BMP signature is there but nothing valid follows, so the load must raise and leave the
    // new bitmap empty.
    std::istringstream Bad(std::string("BMnonsense"));
    EXPECT_THROW(B.LoadFromStream(Bad), canvas::EInvalidGraphic);
    EXPECT_TRUE(B.Empty());
}

TEST(AlphaImage, AssignsEachKindOfGraphic) {
    canvas::TPngImage Png;
    Png.Image() = TBitmap32(2, 1);
    Png.Image().SetPixel(0, 0, 0x80FF8000); // straight
    Png.Image().SetPixel(1, 0, 0xFF0000FF);
    Png.SetHasAlpha(true);
    TAlphaBitmap A;
    A.Assign(&Png);
    EXPECT_TRUE(A.IsAlpha());
    // 255 becomes 128 (hex 80) and 128 * 128 div 255 becomes 64 (hex 40). A second multiplication
    // would halve both again.
    EXPECT_EQ(A.Bits().Pixel(0, 0), 0x80804000u) << "premultiplied once";
    EXPECT_EQ(A.Bits().Pixel(1, 0), 0xFF0000FFu);
    Png.SetHasAlpha(false);
    A.Assign(&Png);
    EXPECT_EQ(A.Bits().Pixel(0, 0), 0xFFFF8000u) << "no alpha channel: opaque";

    // Drawing per-pixel alpha over white, stretched to twice the size.
    Png.SetHasAlpha(true);
    A.Assign(&Png);
    canvas::TBitmap Dest(4, 2);
    Dest.Image().FillAll(White);
    A.Draw(Dest.Canvas(), canvas::Rect(0, 0, 4, 2));
    canvas::testing::SavePicture(Dest.Image(), "alpha-stretched");
    // The premultiplied source is added to the white scaled by 255 - 128 = 127: red 128 + 127 =
    // 255, green 64 + 127 = 191, blue 0 + 127 = 127.
    EXPECT_EQ(Dest.Image().Pixel(0, 0), 0xFFFFBF7Fu);
    EXPECT_EQ(Dest.Image().Pixel(3, 1), 0xFF0000FFu);
    // The canvas keeps the stretch mode that the drawing selected.
    EXPECT_EQ(Dest.Canvas().Handle().GetStretchBltMode(), canvas::HALFTONE);

    TAlphaBitmap Copy;
    Copy.Assign(&A);
    EXPECT_EQ(Copy.Bits(), A.Bits());
    // Writes through the copy's own scan line; A must not see it.
    Copy.ScanLine(0)[0] = 0;
    EXPECT_NE(Copy.Bits(), A.Bits()) << "assigned pixels are private";

    canvas::TPicture Picture;
    Picture.SetGraphic(&Png);
    Copy.Assign(Picture);
    EXPECT_EQ(Copy.Bits(), A.Bits()) << "a picture assigns its graphic";

    // Assigning null empties the bitmap and puts it in alpha mode.
    Copy.Assign(nullptr);
    EXPECT_TRUE(Copy.Empty());
    EXPECT_TRUE(Copy.IsAlpha());

    // Any other kind is drawn over the background colour, which becomes transparent.
    canvas::testing::TSolidGraphic Green(3, 1, canvas::RGB(0, 255, 0), 1);
    Copy.Assign(&Green);
    EXPECT_FALSE(Copy.IsAlpha());
    // The graphic leaves its first pixel uncovered, so the magenta background shows there with
    // alpha 0, just as for a plain bitmap.
    EXPECT_EQ(Copy.Bits().Pixel(0, 0), 0x00FF00FFu);
    EXPECT_EQ(Copy.Bits().Pixel(2, 0), 0xFF00FF00u);
}

TEST(AlphaImage, SizesKeepTheOverlapCountedFromTheBottom) {
    TAlphaBitmap B;
    // With one side still zero there are no pixels, but the height is remembered and takes effect
    // once the width is set.
    B.SetHeight(2);
    EXPECT_TRUE(B.Empty());
    EXPECT_EQ(B.Height(), 2);
    B.SetWidth(3);
    ASSERT_FALSE(B.Empty());
    EXPECT_EQ(B.Bits(), TBitmap32(3, 2, 0xFF000000)) << "opaque black of the new width and the old height";
    B.ScanLine(0)[0] = 0x11111111; // top row
    B.ScanLine(1)[2] = 0x22222222; // bottom row
    int Changes = 0;
    // Attached after the first sizing, so it counts only what the resizes below report.
    B.OnChange = [&](canvas::TGraphic&) { ++Changes; };
    // One row is added at the top: old row 0 moves to row 1, old row 1 to row 2, and the new row 0
    // is opaque black.
    B.SetHeight(3);
    EXPECT_EQ(B.Bits().Pixel(0, 1), 0x11111111u) << "rows keep their distance from the bottom";
    EXPECT_EQ(B.Bits().Pixel(2, 2), 0x22222222u);
    EXPECT_EQ(B.Bits().Pixel(0, 0), 0xFF000000u);
    // Cuts the right-hand column and with it the marked pixel at x = 2.
    B.SetWidth(2);
    EXPECT_EQ(B.Bits().Width(), 2);
    EXPECT_EQ(B.Bits().Pixel(0, 1), 0x11111111u);
    EXPECT_EQ(Changes, 0) << "resizing reports no change";
    EXPECT_TRUE(B.IsAlpha());
    EXPECT_THROW(B.SetWidth(canvas::TBitmap32::MaxSide + 1), canvas::EOutOfResources);
}

TEST(AlphaImage, MonochromeUpdatesAndClipboard) {
    TAlphaBitmap B;
    B.SetWidth(3);
    B.SetHeight(1);
    B.ScanLine(0)[0] = 0xFFFF0000; // red: grey 76, raised to 166
    B.ScanLine(0)[1] = 0x80800000; // half-covered red: the same grey at half coverage
    B.ScanLine(0)[2] = 0x00000000;
    int Changes = 0;
    B.OnChange = [&](canvas::TGraphic&) { ++Changes; };
    B.BeginUpdate();
    // The pixel was fully transparent; drawing on the canvas makes it opaque black before the
    // greying.
    B.Canvas().SetPixel(2, 0, canvas::clBlack);
    B.SetMonochrome(true);
    EXPECT_EQ(Changes, 0) << "no change reported inside an update";
    B.EndUpdate();
    // The drawing and the greying are reported together as one change when the update ends.
    EXPECT_EQ(Changes, 1);
    EXPECT_TRUE(B.Monochrome());
    // Halfway from 76 to 255 is 165.5, rounded to 166, hex A6.
    EXPECT_EQ(B.Bits().Pixel(0, 0), 0xFFA6A6A6u);
    // The same 166 premultiplied by alpha 128: 166 * 128 div 255 = 83, hex 53.
    EXPECT_EQ(B.Bits().Pixel(1, 0), 0x80535353u);
    EXPECT_EQ(B.Bits().Pixel(2, 0), 0xFF808080u) << "drawn black, then greyed half-way to white";
    B.SetMonochrome(false);
    EXPECT_FALSE(B.Monochrome());
    EXPECT_EQ(B.Bits().Pixel(0, 0), 0xFFA6A6A6u) << "clearing the flag keeps the pixels";
    B.SetMonochrome(true);
    // The pixels are already grey, so this moves them halfway to white once more: (166 + 255) / 2
    // = 210.5, rounded to 211, hex D3.
    EXPECT_EQ(B.Bits().Pixel(0, 0), 0xFFD3D3D3u) << "each setting greys again";

    std::uint16_t Format = 0;
    std::string Data;
    for (int Way = 0; Way < 2; ++Way)
        try {
            if (Way)
                B.SaveToClipboardFormat(Format, Data);
            else
                B.LoadFromClipboardFormat(2, "x");
            // Reached only when a clipboard call returns without raising.
            ADD_FAILURE();
        } catch (const canvas::EInvalidGraphicOperation& E) {
            EXPECT_STREQ(E.what(), "Clipboard does not support alpha images");
        }
}

TEST(AlphaImage, PictureFormatsOfTheUnit) {
    detail::StartAlphaImage();
    const auto Dir = std::filesystem::temp_directory_path() /
                     ("alpha-image-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(Dir);
    {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete before they are loaded.
        std::ofstream(Dir / "glyph.img", std::ios::binary) << Zlib(TRawAlpha().Bytes());
        std::ofstream(Dir / "glyph.png", std::ios::binary) << canvas::EncodePng(TBitmap32(2, 3, 0x80112233));
    }
    canvas::TPicture P;
    // The file's extension picks the graphic class, and the registration made by the start call
    // ties "img" to the alpha bitmap.
    P.LoadFromFile((Dir / "glyph.img").string());
    ASSERT_NE(dynamic_cast<TAlphaBitmap*>(P.Graphic()), nullptr);
    EXPECT_EQ(P.Width(), 2);
    P.LoadFromFile((Dir / "glyph.png").string());
    ASSERT_NE(dynamic_cast<canvas::TPngImage*>(P.Graphic()), nullptr);
    EXPECT_EQ(P.Height(), 3);

    TAlphaImage Light;
    Light.LoadFromFile((Dir / "glyph.img").string());
    EXPECT_EQ(Light.Width(), 2u);
    // A file that cannot be opened raises the same exception type as bad content.
    EXPECT_THROW(Light.LoadFromFile((Dir / "missing.img").string()), canvas::EInvalidGraphic);

    detail::FinishAlphaImage();
    EXPECT_EQ(canvas::TPicture::FileFormatClass("img"), nullptr);
    EXPECT_NE(canvas::TPicture::FileFormatClass("png"), nullptr);
    // The finish takes away "img" but leaves "png" registered, so the test removes that class
    // itself to keep it out of later tests.
    canvas::TPicture::UnregisterGraphicClass(&canvas::TPngImage::New);
    std::filesystem::remove_all(Dir);
}

} // namespace
} // namespace xpcontrols
