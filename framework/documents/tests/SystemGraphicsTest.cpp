/*
 * Feeds hand-built and encoded pictures to TDeviceGraphic and LoadPNG and checks what they hold
 * afterwards, then checks that a memory device context passes font, pen and brush state on to its
 * canvas handle. The builders lay out BMP files field by field, so a test can overwrite one field
 * at a known offset and leave the rest sound. Cases load into a fresh graphic, because one that
 * already holds a picture ignores a further load. Input that cannot be read is expected to leave
 * the graphic empty in every respect that IsEmptyGraphic looks at.
 */
#include "graphics/PngImage.h"
#include <ombrel/documents/SystemGraphics.h>

#include <canvas/ImageCodecs.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentsTesting.h"

using namespace ombrel;

namespace {

// Writes the low byte first, whatever the byte order of the machine: 257 becomes 01 01 00 00. It
// overwrites and does not grow the string, so S must already hold At + 4 bytes.
void Put32(std::string& S, std::size_t At, std::uint32_t V) {
    for (int i = 0; i < 4; ++i)
        S[At + i] = static_cast<char>((V >> (8 * i)) & 0xFF);
}

std::string Le32(std::uint32_t V) {
    std::string S(4, '\0');
    Put32(S, 0, V);
    return S;
}

// An 8-bit BMP of W x H with a colour table of the given entries (0x00RRGGBB) and the header
// size given (40, or 108 and 124 for the V4 and V5 forms); every pixel is index 1.
std::string IndexedBmp(std::int32_t W, std::int32_t H, std::vector<std::uint32_t> Table, std::uint32_t HeaderSize = 40,
                       std::uint32_t ColorsUsed = 0) {
    // A BMP row is padded to a multiple of four bytes. For W = 2 this is (16 + 31) / 32 * 4 = 4,
    // and for W = 8 it is 95 / 32 * 4 = 8.
    const std::uint32_t Stride = (static_cast<std::uint32_t>(W) * 8 + 31) / 32 * 4;
    // The pixels follow the 14-byte file header, the info header and four bytes for each table
    // entry: 14 + 40 + 8 = 62 with two entries, or 130 with a header of 108.
    const std::uint32_t Offset = 14 + HeaderSize + 4 * static_cast<std::uint32_t>(Table.size());
    // A negative height marks a picture stored top-down. The header keeps the sign, while the
    // number of rows written is its magnitude: 3 for -3.
    const std::uint32_t Rows = static_cast<std::uint32_t>(H < 0 ? -H : H);
    std::string S = "BM" + Le32(Offset + Stride * Rows) + Le32(0) + Le32(Offset);
    std::string Info = Le32(HeaderSize) + Le32(static_cast<std::uint32_t>(W)) + Le32(static_cast<std::uint32_t>(H));
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end. Planes land at offset 26, bits per pixel at 28, compression at 30, image
    // size at 34 and colours used at 46, the offsets patched elsewhere.
    Info += std::string("\x01\x00\x08\x00", 4) + Le32(0) + Le32(Stride * Rows) + Le32(3780) + Le32(3780) +
            Le32(ColorsUsed) + Le32(0);
    // The first 40 bytes are common to the three header forms. The longer ones get their further
    // fields as zeros.
    Info.resize(HeaderSize, '\0');
    S += Info;
    // Low byte first turns 0x00RRGGBB into blue, green, red and zero, the order of a BMP colour
    // table.
    for (std::uint32_t C : Table)
        S += Le32(C);
    for (std::uint32_t y = 0; y < Rows; ++y) {
        std::string Row(Stride, '\0');
        for (std::int32_t x = 0; x < W; ++x)
            Row[x] = 1;
        S += Row;
    }
    return S;
}

// IndexedBmp's picture of 8 x 8 in 8-bit run lengths, shorter than its rows would be.
std::string RunLengthBmp() {
    std::string S = IndexedBmp(8, 8, {0, 0x00FF00});
    // Takes off the 64 plain pixel bytes and keeps the 62 bytes of headers and table.
    S.resize(S.size() - 8 * 8);
    // Each row is the pair 08 01, eight pixels of index 1, followed by 00 00 for the end of the
    // line, or by 00 01 for the end of the picture in the last row. That makes 32 bytes in all.
    for (int Row = 0; Row < 8; ++Row)
        S += std::string("\x08\x01\x00", 3) + (Row < 7 ? '\x00' : '\x01');
    // The fields must agree with the new pixels: file size 62 + 32 = 94, compression 1 for 8-bit
    // run lengths, and an image size of 32.
    Put32(S, 2, static_cast<std::uint32_t>(S.size()));
    Put32(S, 30, 1);
    Put32(S, 34, 8 * 4);
    return S;
}

// An 8-bit BMP of 2 x 2 with the 12-byte core header and a two-entry table of three-byte
// entries (black, green); every pixel is index 1.
std::string CoreBmp() {
    // The pixels start at 14 + 12 + 6 = 32, and the file is 40 bytes long. Width and height take
    // two bytes each in this header, and each pixel row is two indexes and two bytes of padding.
    std::string S = "BM" + Le32(26 + 6 + 8) + Le32(0) + Le32(26 + 6) + Le32(12);
    S += std::string("\x02\x00\x02\x00\x01\x00\x08\x00", 8);
    S += std::string("\x00\x00\x00\x00\xFF\x00", 6);
    S += std::string("\x01\x01\x00\x00\x01\x01\x00\x00", 8);
    return S;
}

// A 24-bit BMP of one pixel with a colour table of Count entries (allowed beside true colour).
std::string TrueColourBmpWithTable(std::uint32_t Count) {
    std::string S = canvas::EncodeBmp(canvas::TBitmap32(1, 1, 0xFF00FF00));
    std::string Table;
    // Each entry holds its own index, so a reader can tell that entry 299 was really read from its
    // place.
    for (std::uint32_t i = 0; i < Count; ++i)
        Table += Le32(i);
    // Relies on EncodeBmp writing 54 bytes of headers. The table pushes the pixels back, so the
    // offset at 10 has to move with it: to 54 + 1200 = 1254 for 300 entries.
    S.insert(54, Table);
    Put32(S, 2, static_cast<std::uint32_t>(S.size()));
    Put32(S, 10, 54 + 4 * Count);
    Put32(S, 46, Count);
    return S;
}

// A BMP of W x H whose pixels are the JPEG file Jpeg (compression 4).
std::string JpegInBmp(std::int32_t W, std::int32_t H, const std::string& Jpeg) {
    // W and H are free to disagree with the picture inside Jpeg, which the damaged cases use. Bits
    // per pixel is 0, since the embedded file carries its own format.
    std::string S = "BM" + Le32(54 + static_cast<std::uint32_t>(Jpeg.size())) + Le32(0) + Le32(54) + Le32(40);
    S += Le32(static_cast<std::uint32_t>(W)) + Le32(static_cast<std::uint32_t>(H));
    S += std::string("\x01\x00\x00\x00", 4) + Le32(4) + Le32(static_cast<std::uint32_t>(Jpeg.size())) + Le32(3780) +
         Le32(3780) + Le32(0) + Le32(0);
    return S + Jpeg;
}

// Takes all the conditions together, so a half-loaded graphic does not pass. After a load of the
// header alone, for example, IsGraphicEmpty() is true but the width is already set.
bool IsEmptyGraphic(const TDeviceGraphic& G) {
    return G.IsEmpty() && G.IsGraphicEmpty() && G.Width() == 0 && G.Height() == 0 && G.Bitmap().Empty();
}

} // namespace

TEST(DeviceGraphic, LoadsEachKindAsItsBmpWouldRead) {
    const canvas::TBitmap32 Picture(3, 2, 0xFF3366CC);
    canvas::TBitmap32 Translucent(3, 2, 0xFF3366CC);
    // One pixel that is not opaque is enough to turn the PNG case into a 32-bit picture with
    // alpha.
    Translucent.SetPixel(0, 0, 0x40FF0000);
    struct Case {
        const char* Name;
        std::string Bytes;
        std::string Extension;
        TDeviceGraphicSource Source;
        std::int32_t Width, Height;
        std::uint16_t Bits;
        bool Alpha;
    };
    // Extensions are given in mixed case because the lookup must ignore it. The top-down picture
    // is written with height -3 and must report 3. The last case is long but still accepted, in
    // contrast to the height of 100000 among the damaged ones.
    const std::vector<Case> Cases = {
        {"bmp", canvas::EncodeBmp(Picture), "bmp", gsBitmap, 3, 2, 24, false},
        // Alpha is the PNG and GIF decoders' to report; a BMP's fourth byte is kept in its pixels.
        {"bmp with alpha", canvas::EncodeBmp(Translucent, true), "BMP", gsBitmap, 3, 2, 32, false},
        {"png", canvas::EncodePng(Picture), "png", gsPng, 3, 2, 24, false},
        {"png, upper-case extension", canvas::EncodePng(Translucent), "PNG", gsPng, 3, 2, 32, true},
        {"jpg", documents::testing::JpegOf(Picture), "jpg", gsJPeg, 3, 2, 24, false},
        {"gif", documents::testing::RedPixelGif(false), "gif", gsGif, 1, 1, 24, false},
        {"gif, transparent", documents::testing::RedPixelGif(true), "Gif", gsGif, 1, 1, 32, true},
        {"bmp, V4 header", IndexedBmp(2, 2, {0, 0x00FF00}, 108), "bmp", gsBitmap, 2, 2, 8, false},
        {"bmp, V5 header", IndexedBmp(2, 2, {0, 0x00FF00}, 124), "bmp", gsBitmap, 2, 2, 8, false},
        {"bmp, top-down", IndexedBmp(2, -3, {0, 0x00FF00}, 40, 2), "bmp", gsBitmap, 2, 3, 8, false},
        {"bmp, core header", CoreBmp(), "bmp", gsBitmap, 2, 2, 8, false},
        {"bmp, run lengths", RunLengthBmp(), "bmp", gsBitmap, 8, 8, 8, false},
        {"bmp, 1 x 16384", IndexedBmp(1, 16384, {0, 0x00FF00}), "bmp", gsBitmap, 1, 16384, 8, false},
    };
    for (const auto& C : Cases) {
        TDeviceGraphic G;
        G.LoadFromStream(C.Bytes, C.Extension);
        ASSERT_FALSE(G.IsGraphicEmpty()) << C.Name;
        EXPECT_FALSE(G.IsEmpty()) << C.Name;
        EXPECT_EQ(G.GraphicSource(), C.Source) << C.Name;
        EXPECT_EQ(G.Width(), C.Width) << C.Name;
        EXPECT_EQ(G.Height(), C.Height) << C.Name;
        EXPECT_EQ(G.InfoHeader().biBitCount, C.Bits) << C.Name;
        EXPECT_EQ(G.HasAlpha(), C.Alpha) << C.Name;
        EXPECT_EQ(G.Bitmap().Width(), C.Width) << C.Name;
        EXPECT_EQ(G.Bitmap().Height(), C.Height) << C.Name;
        // The letters BM read as a 16-bit number, low byte first. It is expected for PNG, JPEG and
        // GIF too, as they are presented as if they had been bitmaps.
        EXPECT_EQ(G.FileHeader().bfType, 0x4D42) << C.Name;
        // Only a JPEG keeps bytes in the image stream; for the other kinds it must stay empty.
        EXPECT_EQ(G.ImageStream().empty(), C.Source != gsJPeg) << C.Name;
    }
}

TEST(DeviceGraphic, PixelsPaletteAndTable) {
    TDeviceGraphic G;
    G.LoadFromStream(IndexedBmp(2, 2, {0x0000FF, 0xFF8000}, 108), "bmp");
    ASSERT_FALSE(G.IsGraphicEmpty());
    // A zero colours-used field on an 8-bit picture means 256 entries.
    EXPECT_EQ(G.NumColors(), 256u);
    EXPECT_EQ(G.ColorTable()[1], 0xFF8000u);
    EXPECT_EQ(G.LogPalette().palVersion, 0x300);
    EXPECT_EQ(G.LogPalette().palNumEntries, 256);
    // Table entry 0xFF8000 split into its parts: red FF, green 80, blue 00. A swap of red and blue
    // on the way to the palette would show here.
    EXPECT_EQ(G.LogPalette().palPalEntry[1].peRed, 0xFF);
    EXPECT_EQ(G.LogPalette().palPalEntry[1].peGreen, 0x80);
    EXPECT_EQ(G.LogPalette().palPalEntry[1].peBlue, 0);
    EXPECT_EQ(G.Bitmap().Pixel(1, 1), 0xFFFF8000u); // read after the longer header, at the offset

    // A true-colour picture's longer table is read within the stream; 256 entries reach the palette.
    TDeviceGraphic Long;
    Long.LoadFromStream(TrueColourBmpWithTable(300), "bmp");
    ASSERT_FALSE(Long.IsGraphicEmpty());
    EXPECT_EQ(Long.NumColors(), 300u);
    EXPECT_EQ(Long.ColorTable()[299], 299u);
    EXPECT_EQ(Long.LogPalette().palNumEntries, 256);
    EXPECT_EQ(Long.Bitmap().Pixel(0, 0), 0xFF00FF00u);
    // One 24-bit pixel takes three bytes, padded to four. The 1200 bytes of the table are not
    // counted.
    EXPECT_EQ(Long.ImageSize(), 4u);

    TDeviceGraphic Core;
    Core.LoadFromStream(CoreBmp(), "bmp");
    ASSERT_FALSE(Core.IsGraphicEmpty());
    // The three-byte entry 00 FF 00 must come out in the same form as a four-byte one.
    EXPECT_EQ(Core.ColorTable()[1], 0x00FF00u);
    EXPECT_EQ(Core.LogPalette().palPalEntry[1].peGreen, 0xFF);
    EXPECT_EQ(Core.Bitmap().Pixel(0, 0), 0xFF00FF00u);

    // Without a full load only the record is read.
    TDeviceGraphic Header;
    // Has to be set before the load it is meant for. Afterwards IsEmpty() and IsGraphicEmpty()
    // differ: the record is there, the picture is not.
    Header.FullLoad = false;
    Header.LoadFromStream(IndexedBmp(3, 2, {0, 0x00FF00}), "bmp");
    EXPECT_FALSE(Header.IsEmpty());
    EXPECT_TRUE(Header.IsGraphicEmpty());
    EXPECT_EQ(Header.Width(), 3);
    EXPECT_EQ(Header.NumColors(), 256u);
}

TEST(DeviceGraphic, DamagedBitmapsGiveAnEmptyGraphic) {
    // The file is 70 bytes long: 14 + 40 of headers, 8 of table and 8 of pixels. The cuts fall at
    // the start of fields, at the joints 14, 54 and 62, and inside the pixels at 64 and 68.
    const std::string Good = IndexedBmp(2, 2, {0, 0x00FF00}, 40, 2);
    std::vector<std::pair<std::string, std::string>> Cases;
    for (std::size_t Cut : {0, 1, 2, 6, 10, 14, 18, 22, 26, 28, 30, 34, 46, 50, 54, 58, 62, 64, 68})
        Cases.emplace_back("cut at " + std::to_string(Cut), Good.substr(0, Cut));
    // Works on a copy, so each case built with it differs from the good file in one field only,
    // and a failure points to that field.
    auto Patched = [&](std::size_t At, std::uint32_t V) {
        std::string S = Good;
        Put32(S, At, V);
        return S;
    };
    // One more than the 256 colours an 8-bit index can reach.
    Cases.emplace_back("colours used 257", Patched(46, 257));
    Cases.emplace_back("colours used 100000", Patched(46, 100000));
    Cases.emplace_back("offset past the end", Patched(10, static_cast<std::uint32_t>(Good.size() + 1)));
    Cases.emplace_back("offset at the end", Patched(10, static_cast<std::uint32_t>(Good.size())));
    Cases.emplace_back("offset inside the header", Patched(10, 20));
    // Offset 66 lies within the file but leaves only four of the eight pixel bytes.
    Cases.emplace_back("pixels past the end", Patched(10, static_cast<std::uint32_t>(Good.size() - 4)));
    Cases.emplace_back("width 0", Patched(18, 0));
    Cases.emplace_back("height 0", Patched(22, 0));
    Cases.emplace_back("width negative", Patched(18, static_cast<std::uint32_t>(-2)));
    Cases.emplace_back("width 2^31-1", Patched(18, 0x7FFFFFFF));
    Cases.emplace_back("height 2^31-1", Patched(22, 0x7FFFFFFF));
    // This height has no positive counterpart in 32 bits, so a plain change of sign would
    // overflow.
    Cases.emplace_back("height -2^31", Patched(22, 0x80000000));
    Cases.emplace_back("header size 39", Patched(14, 39));
    Cases.emplace_back("header size past the end", Patched(14, 0x7FFFFFFF));
    Cases.emplace_back("not BM", "XY" + Good.substr(2));
    Cases.emplace_back("1 x 100000, past the decoder's side limit", IndexedBmp(1, 100000, {0, 0x00FF00}));
    const std::string Runs = RunLengthBmp();
    // Cuts the 94 bytes to 85. The sixth row then ends in a lone 00, without the second byte that
    // would say what it marks.
    Cases.emplace_back("run lengths cut in a pair", Runs.substr(0, Runs.size() - 9));
    Cases.emplace_back("run lengths at 2 bits", Patched(30, 1).replace(28, 2, std::string("\x02\x00", 2)));
    const std::string Jpeg = documents::testing::JpegOf(canvas::TBitmap32(3, 2));
    Cases.emplace_back("a JPEG of 3 x 2 in a header of 5 x 2", JpegInBmp(5, 2, Jpeg));
    Cases.emplace_back("a JPEG of 3 x 2 in a header of 3 x -256", JpegInBmp(3, -256, Jpeg));
    for (const auto& [Name, Bytes] : Cases) {
        TDeviceGraphic G;
        G.LoadFromStream(Bytes, "bmp");
        EXPECT_TRUE(IsEmptyGraphic(G)) << Name;
    }
    // The same wrapper with the right size does load, so the two JPEG cases above are refused for
    // their dimensions and not for the format.
    TDeviceGraphic Embedded;
    Embedded.LoadFromStream(JpegInBmp(3, 2, Jpeg), "bmp");
    EXPECT_EQ(Embedded.Width(), 3);
    EXPECT_EQ(Embedded.Height(), 2);
    EXPECT_EQ(Embedded.Bitmap().Width(), 3);
    // A file-size field that differs from the stream does not matter: the stream is what is read.
    for (std::uint32_t Size : {0u, 10u, static_cast<std::uint32_t>(Good.size() + 1000)}) {
        TDeviceGraphic G;
        G.LoadFromStream(Patched(2, Size), "bmp");
        EXPECT_FALSE(G.IsGraphicEmpty()) << Size;
        // Even where the size field claims 1000 bytes more than there are, the image size stays
        // within the real stream.
        EXPECT_LE(G.ImageSize(), Good.size());
    }
}

TEST(DeviceGraphic, OtherKindsCutOrMislabelled) {
    const canvas::TBitmap32 Picture(4, 4, 0xFF102030);
    const std::vector<std::pair<std::string, std::string>> Pictures = {
        {"png", canvas::EncodePng(Picture)},
        {"jpg", documents::testing::JpegOf(Picture)},
        {"gif", documents::testing::RedPixelGif(false)},
        {"bmp", canvas::EncodeBmp(Picture)},
    };
    for (const auto& [Kind, Bytes] : Pictures) {
        for (std::size_t Cut : {std::size_t(0), std::size_t(1), Bytes.size() / 3, Bytes.size() - 1}) {
            TDeviceGraphic G;
            G.LoadFromStream(std::string_view(Bytes).substr(0, Cut), Kind);
            // Cut late, a JPEG may still decode what it has, and a PNG or GIF that lacks only its
            // last bytes is whole: those give the picture or nothing, without a crash.
            if (Cut < Bytes.size() / 3 || (Cut == Bytes.size() / 3 && Kind != "jpg")) {
                EXPECT_TRUE(IsEmptyGraphic(G)) << Kind << " cut at " << Cut;
            }
        }
        // Twelve combinations in all. The extension alone picks the decoder, and the content is
        // not used to find a better one.
        for (const auto& [Other, Unused] : Pictures) {
            if (Other == Kind)
                continue;
            TDeviceGraphic G;
            G.LoadFromStream(Bytes, Other);
            EXPECT_TRUE(IsEmptyGraphic(G)) << Kind << " bytes as " << Other;
        }
    }
    // Pictures[1] is a whole JPEG, so these loads fail on the extension alone, even for "jpeg".
    // The source stays unknown because no decoder was chosen.
    for (const char* Extension : {"jpeg", "tif", "", "pn"}) {
        TDeviceGraphic G;
        G.LoadFromStream(Pictures[1].second, Extension);
        EXPECT_TRUE(IsEmptyGraphic(G)) << Extension;
        EXPECT_EQ(G.GraphicSource(), gsUnknown) << Extension;
    }
}

TEST(DeviceGraphic, LoadingIntoAGraphicThatHoldsAPictureDoesNothing) {
    TDeviceGraphic G;
    G.LoadFromStream(canvas::EncodePng(canvas::TBitmap32(3, 2, 0xFFFF0000)), "png");
    ASSERT_EQ(G.Width(), 3);
    G.LoadFromStream(canvas::EncodeBmp(canvas::TBitmap32(5, 5, 0xFF00FF00)), "bmp");
    // The direct JPEG entry point must respect the picture already held, just as LoadFromStream
    // does.
    G.LoadFromJPegStream(documents::testing::JpegOf(canvas::TBitmap32(7, 7)));
    EXPECT_EQ(G.Width(), 3);
    EXPECT_EQ(G.GraphicSource(), gsPng);
    EXPECT_EQ(G.Bitmap().Pixel(0, 0), 0xFFFF0000u);
}

TEST(DeviceContext, FontPenAndBrushFollowTheirState) {
    TMemoryDC DC;
    EXPECT_EQ(DC.CurrentFont().Name(), "Arial");
    EXPECT_EQ(DC.CurrentFont().Size(), 10);
    EXPECT_EQ(DC.CurrentFont().DefFontCharSet, 1);
    // Ten points at 96 dots per inch are 10 * 96 / 72 = 13.3, cut to 13. The minus sign means
    // character height, as in Windows fonts. Twelve points below give exactly 16.
    EXPECT_EQ(DC.Handle().Font().Height, -13);
    // The style value 3 must switch on both bold and italic. The handle is read again afterwards,
    // which shows that the new state reached the canvas without a further call.
    DC.CurrentFont().SetState("Times New Roman", 0xFF, 3, 12);
    EXPECT_EQ(DC.Handle().Font().Name, "Times New Roman");
    EXPECT_EQ(DC.Handle().Font().Height, -16);
    EXPECT_TRUE(DC.Handle().Font().Bold && DC.Handle().Font().Italic);
    DC.CurrentPen().SetState(0xFF, 2, 3);
    EXPECT_EQ(DC.Handle().Pen().Width, 3);
    EXPECT_EQ(DC.Handle().Pen().Style, canvas::TPenStyle::psDot);
    DC.CurrentBrush().SetState(0xFF00, 3);
    EXPECT_EQ(DC.Handle().Brush().Style, canvas::TBrushStyle::bsVertical);
    EXPECT_EQ(DC.XResolution(), 96);
}

TEST(PngImage, LoadPNGGivesABmpOrNothing) {
    canvas::TBitmap32 Translucent(2, 1, 0xFF00FF00);
    Translucent.SetPixel(1, 0, 0x80FF0000);
    const struct {
        const char* Name;
        std::string Png;
        bool Alpha;
        std::uint16_t Bits;
    } Cases[] = {{"opaque", canvas::EncodePng(canvas::TBitmap32(2, 1, 0xFF00FF00)), false, 24},
                 {"with alpha", canvas::EncodePng(Translucent), true, 32}};
    for (const auto& C : Cases) {
        std::string Bmp;
        // Starts as the opposite of what is expected, so a call that never sets the flag fails in
        // both cases.
        bool HasAlpha = !C.Alpha;
        LoadPNG(C.Png, Bmp, HasAlpha);
        EXPECT_EQ(HasAlpha, C.Alpha) << C.Name;
        TDeviceGraphic G;
        // LoadPNG's output is judged by reading it back as a BMP, so its headers and pixels are
        // checked together.
        G.LoadFromStream(Bmp, "bmp");
        ASSERT_FALSE(G.IsGraphicEmpty()) << C.Name;
        EXPECT_EQ(G.InfoHeader().biBitCount, C.Bits) << C.Name;
        EXPECT_EQ(G.Bitmap().Pixel(0, 0), 0xFF00FF00u) << C.Name;
    }
    const std::string Good = Cases[0].Png;
    for (const std::string& Bad : {std::string(), Good.substr(0, 20), canvas::EncodeBmp(canvas::TBitmap32(1, 1))}) {
        // Both outputs start with recognisable values. When the input is empty, cut after 20 bytes
        // or not a PNG, they must keep them, so a caller can see a failure only from what it put
        // there beforehand.
        std::string Bmp = "kept";
        bool HasAlpha = true;
        LoadPNG(Bad, Bmp, HasAlpha);
        EXPECT_EQ(Bmp, "kept");
        EXPECT_TRUE(HasAlpha);
    }
}
