// Fixtures are made here with the same libraries (libpng through EncodePng, libjpeg, giflib) and
// by hand for BMP.

#include <canvas/ImageCodecs.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <canvas/testing/Pictures.h>

#include "PixelRows.h"

namespace canvas {
namespace {

using test::FromRows;
using testing::PixelsMatch;

// Builds image files in memory and checks what DecodeImage makes of them. MakeBmp assembles its
// files field by field with the little-endian helpers, PngChunk frames hand-made PNG data, and
// MakeJpeg and MakeGif let the libraries encode. Good files are compared with pictures of known
// pixels; bad ones come mostly from cutting a good file at many lengths or overwriting a header
// field, and must be refused. Put32 overwrites four bytes that are already in the string, low byte
// first, so the string has to be long enough beforehand.
void Put32(std::string& S, std::size_t At, std::uint32_t V) {
    for (int I = 0; I < 4; ++I)
        S[At + I] = static_cast<char>((V >> (8 * I)) & 0xFF);
}
// Grows the string by four zero bytes first, since Put32 does not extend it, then fills those last
// four.
void Append32(std::string& S, std::uint32_t V) {
    S.append(4, '\0');
    Put32(S, S.size() - 4, V);
}
void Append16(std::string& S, std::uint16_t V) {
    S += static_cast<char>(V & 0xFF);
    S += static_cast<char>(V >> 8);
}

// A BMP file: header of HeaderSize bytes (40 or more, or 12), the colour table, optional masks
// after a 40-byte header, then Pixels at the offset given (0: right after).
std::string MakeBmp(std::int32_t W, std::int32_t H, std::uint16_t Bits, std::uint32_t Compression,
                    const std::vector<std::uint32_t>& Table, const std::string& Pixels, std::uint32_t HeaderSize = 40,
                    const std::vector<std::uint32_t>& Masks = {}) {
    // The file header takes 14 bytes: the signature, the file size at 2, reserved fields at 6 and
    // the pixel offset at 10. The second header starts at 14, and in its 40-byte form the width is
    // at 18, the height at 22 and the number of colours at 46; the tests that patch a file rely on
    // these positions.
    std::string S = "BM";
    Append32(S, 0);
    Append32(S, 0);
    Append32(S, 0); // offset, set below
    Append32(S, HeaderSize);
    // The 12-byte header has 16-bit sides and no compression field, and its table entries take
    // three bytes, blue first, instead of four.
    if (HeaderSize == 12) {
        Append16(S, static_cast<std::uint16_t>(W));
        Append16(S, static_cast<std::uint16_t>(H));
        Append16(S, 1);
        Append16(S, Bits);
        for (std::uint32_t C : Table)
            S.append({static_cast<char>(C & 0xFF), static_cast<char>((C >> 8) & 0xFF), static_cast<char>(C >> 16)});
    } else {
        Append32(S, static_cast<std::uint32_t>(W));
        // The cast keeps the bits of a negative height, -2 becoming 0xFFFFFFFE, which marks rows
        // stored from the top down.
        Append32(S, static_cast<std::uint32_t>(H));
        Append16(S, 1);
        Append16(S, Bits);
        Append32(S, Compression);
        Append32(S, static_cast<std::uint32_t>(Pixels.size()));
        Append32(S, 3780);
        Append32(S, 3780);
        Append32(S, static_cast<std::uint32_t>(Table.size()));
        Append32(S, 0);
        // A longer header is filled up with zeros; for 40 bytes this adds nothing.
        S.append(HeaderSize - 40, '\0');
        // After a 40-byte header the masks are separate words in front of the table. A longer
        // header has fields for them inside, from 14 + 40 = 54 on, so there they overwrite zeros
        // and the file does not grow.
        if (HeaderSize == 40)
            for (std::uint32_t M : Masks)
                Append32(S, M);
        else
            for (std::size_t I = 0; I < Masks.size(); ++I)
                Put32(S, 14 + 40 + 4 * I, Masks[I]);
        // An entry 0xRRGGBB written low byte first gives blue, green, red and a zero, the order
        // the format wants.
        for (std::uint32_t C : Table)
            Append32(S, C);
    }
    // Taken after the table and before the pixels, so the size at this moment is the pixel offset:
    // with four colours and a 40-byte header, 14 + 40 + 16 = 70.
    Put32(S, 10, static_cast<std::uint32_t>(S.size()));
    S += Pixels;
    Put32(S, 2, static_cast<std::uint32_t>(S.size()));
    return S;
}

// Takes ints so that values up to 255 can be listed without narrowing errors; zeros are kept,
// where a string literal converted to std::string would end at the first one.
std::string Bytes(std::initializer_list<int> Values) {
    std::string S;
    for (int V : Values)
        S += static_cast<char>(V);
    return S;
}

TEST(DecodeBmp, EveryDepthAndRowOrder) {
    // Expected 2 x 2 picture: top row red, blue; bottom row green, white.
    const TBitmap32 Expected = FromRows({"rb", "g."});
    // Index 0 is red, 1 blue, 2 green and 3 white.
    const std::vector<std::uint32_t> Table = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF};
    // Rows are stored bottom first unless the height is negative, and each is padded to four
    // bytes. In the 4-bit case 0x23 is green then white, the bottom row, and 0x01 is red then
    // blue. In the 555 case the bytes E0 03 form 0x03E0, green at its full five bits, which has to
    // widen to 255. The 32-bit pixels have a zero fourth byte that must not be read as alpha. The
    // longer table moves the pixels to offset 66, so a reader has to follow the offset field.
    const struct {
        const char* Name;
        std::string File;
    } Cases[] = {
        {"4-bit", MakeBmp(2, 2, 4, 0, Table, Bytes({0x23, 0, 0, 0, 0x01, 0, 0, 0}))},
        {"8-bit-top-down", MakeBmp(2, -2, 8, 0, Table, Bytes({0, 1, 0, 0, 2, 3, 0, 0}))},
        {"8-bit-core-header", MakeBmp(2, 2, 8, 0, Table, Bytes({2, 3, 0, 0, 0, 1, 0, 0}), 12)},
        {"16-bit-555", MakeBmp(2, 2, 16, 0, {}, Bytes({0xE0, 0x03, 0xFF, 0x7F, 0x00, 0x7C, 0x1F, 0x00}))},
        {"16-bit-565-fields", MakeBmp(2, 2, 16, 3, {}, Bytes({0xE0, 0x07, 0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00}), 40,
                                      {0xF800, 0x07E0, 0x001F})},
        {"24-bit", MakeBmp(2, 2, 24, 0, {}, Bytes({0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0}))},
        {"32-bit-v5-header",
         MakeBmp(2, 2, 32, 0, {}, Bytes({0, 255, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 255, 0, 0, 0}), 124)},
        {"24-bit-longer-table-skipped",
         MakeBmp(2, 2, 24, 0, {1, 2, 3}, Bytes({0, 255, 0, 255, 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0}))},
    };
    for (const auto& C : Cases) {
        TDecodedImage Image;
        // With an empty kind the decoder has to tell the format from the content.
        ASSERT_TRUE(DecodeImage(C.File, "", Image)) << C.Name;
        EXPECT_EQ(Image.Kind, "bmp");
        EXPECT_FALSE(Image.HasAlpha) << C.Name;
        EXPECT_TRUE(PixelsMatch(Image.Bitmap, Expected, C.Name));
    }
    // Two colours: bottom row green, white; top row white, green.
    TDecodedImage Mono;
    // The leftmost pixel is the highest bit: 0x40 starts with the bits 0 and 1, green and white,
    // for the bottom row, and 0x80 with 1 and 0 for the top one.
    ASSERT_TRUE(
        DecodeImage(MakeBmp(2, 2, 1, 0, {0x00FF00, 0xFFFFFF}, Bytes({0x40, 0, 0, 0, 0x80, 0, 0, 0})), "", Mono));
    EXPECT_TRUE(PixelsMatch(Mono.Bitmap, FromRows({".g", "g."}), "1-bit"));
}

TEST(DecodeBmp, AlphaAndRoundTrip) {
    TBitmap32 B = FromRows({"rgb", "#.y"});
    B.SetPixel(1, 0, 0x8000FF00);
    TDecodedImage Image;
    ASSERT_TRUE(DecodeImage(EncodeBmp(B, true), "BMP", Image));
    EXPECT_TRUE(Image.HasAlpha);
    EXPECT_EQ(Image.Bitmap, B);
    // The same Image is used again, so the alpha flag of the first decoding must be cleared.
    ASSERT_TRUE(DecodeImage(EncodeBmp(B, false), "bmp", Image));
    EXPECT_FALSE(Image.HasAlpha);
    // Saved without alpha, the half-covered green comes back opaque in its full colour; it is not
    // blended with anything.
    B.SetPixel(1, 0, 0xFF00FF00);
    EXPECT_EQ(Image.Bitmap, B);
}

TEST(DecodeBmp, IndexPastTheTableIsBlack) {
    TDecodedImage Image;
    // The table has two entries, so the indexes 2 and 255 have no colour. The first four bytes are
    // the bottom row, which is why index 0 appears at y = 1.
    ASSERT_TRUE(
        DecodeImage(MakeBmp(2, 2, 8, 0, {0xFF0000, 0x0000FF}, Bytes({0, 2, 0, 0, 1, 255, 0, 0})), "bmp", Image));
    EXPECT_EQ(Image.Bitmap.Pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(Image.Bitmap.Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(Image.Bitmap.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(Image.Bitmap.Pixel(1, 0), 0xFF000000u);
}

TEST(DecodeBmp, BadInputGivesNothing) {
    const std::string Good = MakeBmp(2, 2, 8, 0, {0xFF0000, 0x0000FF}, Bytes({0, 1, 0, 0, 1, 0, 0, 0}));
    std::vector<std::pair<std::string, std::string>> Cases;
    // The file has 14 + 40 + 8 + 8 = 70 bytes and every shorter length is tried, so even the
    // padding of the last row is required.
    for (std::size_t Cut = 0; Cut < Good.size(); ++Cut)
        Cases.emplace_back("cut at " + std::to_string(Cut), Good.substr(0, Cut));
    auto Patched = [&](std::size_t At, std::uint32_t V) {
        std::string S = Good;
        Put32(S, At, V);
        return S;
    };
    Cases.emplace_back("width 0", Patched(18, 0));
    Cases.emplace_back("width negative", Patched(18, 0xFFFFFFFE));
    // As a signed number this is -2147483648, whose positive counterpart does not fit in 32 bits,
    // so a reader cannot simply negate it to get the number of rows.
    Cases.emplace_back("height minimum", Patched(22, 0x80000000));
    Cases.emplace_back("oversized", Patched(18, 20000));
    Cases.emplace_back("too many pixels", Patched(22, 16000));
    // 39 lies between the two header forms, 12 bytes and 40 or more, and belongs to neither.
    Cases.emplace_back("header size 39", Patched(14, 39));
    Cases.emplace_back("header size huge", Patched(14, 0x7FFFFFFF));
    Cases.emplace_back("offset past end", Patched(10, static_cast<std::uint32_t>(Good.size() + 1)));
    // So near the top of 32 bits that adding 16 or more would wrap round to a small offset.
    Cases.emplace_back("offset huge", Patched(10, 0xFFFFFFF0));
    // Eight bits can address 256 entries, so 257 is the first count too many.
    Cases.emplace_back("table longer than 2^bits", Patched(46, 257));
    Cases.emplace_back("run-length compression cut", MakeBmp(2, 2, 8, 1, {0, 0}, Bytes({0, 0, 0})));
    Cases.emplace_back("bits 7", MakeBmp(2, 2, 7, 0, {}, Bytes({0, 0, 0, 0, 0, 0, 0, 0})));
    // 0xF00F has its bits in two separate groups and shares the lower one with 0x001F, so it
    // describes no usable channel.
    Cases.emplace_back("broken mask", MakeBmp(1, 1, 16, 3, {}, Bytes({0, 0, 0, 0}), 40, {0xF00F, 0x07E0, 0x001F}));
    for (const auto& [Name, File] : Cases) {
        TDecodedImage Image;
        // A marker that shows whether a refused file still wrote to the result.
        Image.Kind = "unchanged";
        EXPECT_FALSE(DecodeImage(File, "bmp", Image)) << Name;
        EXPECT_EQ(Image.Kind, "unchanged") << Name;
        EXPECT_TRUE(Image.Bitmap.Empty()) << Name;
    }
}

// The length comes first, high byte first, and counts the data alone. The checksum covers type and
// data but not the length, so it starts four bytes in.
std::string PngChunk(const std::string& Type, const std::string& Data) {
    std::string S;
    for (int Shift : {24, 16, 8, 0})
        S += static_cast<char>((Data.size() >> Shift) & 0xFF);
    S += Type + Data;
    const uLong Crc = crc32(0, reinterpret_cast<const Bytef*>(S.data() + 4), static_cast<uInt>(S.size() - 4));
    for (int Shift : {24, 16, 8, 0})
        S += static_cast<char>((Crc >> Shift) & 0xFF);
    return S;
}

TEST(DecodePng, TransparentPaletteEntry) {
    // 3 x 1, palette red and green, red marked transparent by tRNS.
    const std::string Raw = Bytes({0, 0, 1, 1});
    // compressBound gives the largest size the packed data can reach. PackedSize goes into
    // compress as the room available and comes back as the length used, to which the string is
    // then cut.
    std::string Packed(compressBound(static_cast<uLong>(Raw.size())), '\0');
    uLongf PackedSize = static_cast<uLongf>(Packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(Packed.data()), &PackedSize, reinterpret_cast<const Bytef*>(Raw.data()),
                       static_cast<uLong>(Raw.size())),
              Z_OK);
    Packed.resize(PackedSize);
    // The header says 3 x 1 pixels, 8 bits, colour type 3 for a palette. The single tRNS byte
    // covers entry 0 alone; entries after it stay opaque, so green keeps full alpha.
    const std::string File = "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", Bytes({0, 0, 0, 3, 0, 0, 0, 1, 8, 3, 0, 0, 0})) +
                             PngChunk("PLTE", Bytes({255, 0, 0, 0, 255, 0})) + PngChunk("tRNS", Bytes({0})) +
                             PngChunk("IDAT", Packed) + PngChunk("IEND", "");
    TDecodedImage Image;
    ASSERT_TRUE(DecodeImage(File, "", Image));
    EXPECT_TRUE(Image.HasAlpha);
    // Only the alpha is checked, since the colour under a fully transparent pixel does not show.
    EXPECT_EQ(Image.Bitmap.Pixel(0, 0) >> 24, 0u);
    EXPECT_EQ(Image.Bitmap.Pixel(1, 0), 0xFF00FF00u);
}

TEST(DecodePng, AlphaRoundTripAndBadInput) {
    TBitmap32 B = FromRows({"rgb.", "#y.k"});
    TDecodedImage Image;
    ASSERT_TRUE(DecodeImage(EncodePng(B, true), "", Image));
    EXPECT_EQ(Image.Kind, "png");
    EXPECT_TRUE(Image.HasAlpha);
    EXPECT_TRUE(PixelsMatch(Image.Bitmap, B, "rgba"));
    ASSERT_TRUE(DecodeImage(EncodePng(B, false), "png", Image));
    EXPECT_FALSE(Image.HasAlpha);
    // The 'k' pixel was transparent black; without an alpha channel it reads back as opaque black.
    B.SetPixel(3, 1, 0xFF000000);
    EXPECT_TRUE(PixelsMatch(Image.Bitmap, B, "rgb"));

    const std::string Good = EncodePng(B, true);
    std::vector<std::pair<std::string, std::string>> Cases;
    // Cut anywhere before the closing chunk (the last 12 bytes, which readers may do without).
    for (std::size_t Cut = 0; Cut < Good.size() - 12; ++Cut)
        Cases.emplace_back("cut at " + std::to_string(Cut), Good.substr(0, Cut));
    std::string Huge = Good; // width field of IHDR; its CRC no longer matches either
    // The width follows 8 bytes of signature, 4 of length and 4 of type, hence 16. PNG reads high
    // byte first while Put32 writes low byte first, so the bytes 00 00 40 00 mean a width of
    // 16384.
    Put32(Huge, 16, 0x00400000);
    Cases.emplace_back("oversized", Huge);
    Cases.emplace_back("not a png", "GIF89a not really");
    for (const auto& [Name, File] : Cases) {
        TDecodedImage Out;
        EXPECT_FALSE(DecodeImage(File, "png", Out)) << Name;
        EXPECT_TRUE(Out.Bitmap.Empty());
    }
}

// A JPEG of W x H in the colour space given, every pixel the same Components values.
std::string MakeJpeg(int W, int H, J_COLOR_SPACE Space, std::vector<unsigned char> Components) {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error.
    Info.err = jpeg_std_error(&Errors);
    jpeg_create_compress(&Info);
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
    // The library allocates the buffer and may replace it as it grows; pointer and size are final
    // after jpeg_finish_compress, and the memory is then the caller's to free.
    jpeg_mem_dest(&Info, &Buffer, &Size);
    Info.image_width = W;
    Info.image_height = H;
    Info.input_components = static_cast<int>(Components.size());
    Info.in_color_space = Space;
    // Needs the input colour space set before it, and resets the compression settings, so the
    // quality has to come after it.
    jpeg_set_defaults(&Info);
    jpeg_set_quality(&Info, 100, TRUE);
    jpeg_start_compress(&Info, TRUE);
    std::vector<unsigned char> Row;
    // All rows are alike, so one is built and written H times.
    for (int X = 0; X < W; ++X)
        Row.insert(Row.end(), Components.begin(), Components.end());
    while (Info.next_scanline < Info.image_height) {
        JSAMPROW P = Row.data();
        // Advances next_scanline, which ends the loop.
        jpeg_write_scanlines(&Info, &P, 1);
    }
    jpeg_finish_compress(&Info);
    jpeg_destroy_compress(&Info);
    std::string Out(reinterpret_cast<char*>(Buffer), Size);
    free(Buffer);
    return Out;
}

// Forms stored pictures may hold besides plain rows: run lengths of 8 and 4 bits (with literal
// runs, jumps and padding), 2-bit pixels, and a PNG or JPEG file as the pixels.
TEST(DecodeBmp, RunLengthsTwoBitPixelsAndEmbeddedFiles) {
    const std::vector<std::uint32_t> Table = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFFFF};
    // A run is a count and a value; a zero count starts a command: 0 ends the row, 1 the picture,
    // 2 jumps, and 3 or more announces literal pixels padded to an even length. In the second case
    // 0 3 2 3 0 0 gives green, white, red and a pad byte; after the row end, 0 2 1 0 jumps one
    // pixel right, and the skipped pixel takes index 0, red. In the 4-bit case 3 0x23 alternates
    // 2, 3, 2. For 2-bit pixels 0xB0 begins with 10 and 11, indexes 2 and 3.
    const struct {
        const char* Name;
        std::string File;
        TBitmap32 Expected;
    } Cases[] = {
        {"rle8-runs", MakeBmp(2, 2, 8, 1, Table, Bytes({1, 2, 1, 3, 0, 0, 1, 0, 1, 1, 0, 1})), FromRows({"rb", "g."})},
        {"rle8-literal-jump-and-skipped",
         MakeBmp(3, 2, 8, 1, Table, Bytes({0, 3, 2, 3, 0, 0, 0, 0, 0, 2, 1, 0, 1, 1, 1, 2, 0, 1})),
         FromRows({"rbg", "g.r"})},
        {"rle8-without-end-of-picture", MakeBmp(2, 2, 8, 1, Table, Bytes({2, 2, 0, 0, 2, 1, 0, 0})),
         FromRows({"bb", "gg"})},
        {"rle4-alternating-and-literal", MakeBmp(3, 2, 4, 2, Table, Bytes({3, 0x23, 0, 0, 0, 3, 0x01, 0x20, 0, 1})),
         FromRows({"rbg", "g.g"})},
        {"2-bit", MakeBmp(2, 2, 2, 0, Table, Bytes({0xB0, 0, 0, 0, 0x10, 0, 0, 0})), FromRows({"rb", "g."})},
        {"png-inside", MakeBmp(2, 2, 0, 5, {}, EncodePng(FromRows({"rb", "g."}), false)), FromRows({"rb", "g."})},
    };
    for (const auto& C : Cases) {
        TDecodedImage Image;
        ASSERT_TRUE(DecodeImage(C.File, "", Image)) << C.Name;
        // The kind is that of the outer file, also when the pixels are a PNG.
        EXPECT_EQ(Image.Kind, "bmp");
        EXPECT_FALSE(Image.HasAlpha) << C.Name;
        EXPECT_TRUE(PixelsMatch(Image.Bitmap, C.Expected, C.Name));
    }
    TDecodedImage Jpeg;
    // JPEG is lossy, so this comparison passes an extra 3 that the lossless kinds do without.
    ASSERT_TRUE(DecodeImage(MakeBmp(16, 8, 0, 4, {}, MakeJpeg(16, 8, JCS_RGB, {200, 100, 50})), "bmp", Jpeg));
    EXPECT_TRUE(PixelsMatch(Jpeg.Bitmap, TBitmap32(16, 8, 0xFFC86432), "jpeg-inside", 3));

    // Runs that read past the end, compressed forms at other depths, a top-down run-length
    // picture and a broken embedded file give nothing.
    const std::pair<const char*, std::string> Bad[] = {
        {"rle8-cut-in-a-pair", MakeBmp(2, 2, 8, 1, Table, Bytes({1, 2, 1}))},
        {"rle8-literal-past-the-end", MakeBmp(4, 1, 8, 1, Table, Bytes({0, 4, 1, 2}))},
        {"rle8-jump-cut", MakeBmp(2, 2, 8, 1, Table, Bytes({0, 2, 1}))},
        {"rle8-no-pixels", MakeBmp(2, 2, 8, 1, Table, "")},
        {"rle8-at-4-bits", MakeBmp(2, 2, 4, 1, Table, Bytes({1, 2, 0, 1}))},
        {"rle4-at-8-bits", MakeBmp(2, 2, 8, 2, Table, Bytes({1, 2, 0, 1}))},
        {"rle8-top-down", MakeBmp(2, -2, 8, 1, Table, Bytes({1, 2, 0, 1}))},
        {"png-inside-broken", MakeBmp(2, 2, 0, 5, {}, "\x89PNG\r\n\x1a\nbroken")},
        {"jpeg-inside-empty", MakeBmp(2, 2, 0, 4, {}, "")},
    };
    // The literal run announces four pixels and holds two, and the cut jump has one of its two
    // distances.
    for (const auto& [Name, File] : Bad) {
        TDecodedImage Image;
        EXPECT_FALSE(DecodeImage(File, "bmp", Image)) << Name;
        EXPECT_TRUE(Image.Bitmap.Empty()) << Name;
    }
}

TEST(DecodeJpeg, ColourSpacesAndBadInput) {
    // Grey 90 is 0x5A in all three channels, and 200, 100, 50 is 0xC86432.
    const struct {
        const char* Name;
        std::string File;
        TPixel Expected;
    } Cases[] = {
        {"rgb", MakeJpeg(16, 8, JCS_RGB, {200, 100, 50}), 0xFFC86432},
        {"grey", MakeJpeg(16, 8, JCS_GRAYSCALE, {90}), 0xFF5A5A5A},
        // Inks stored inverted, as Adobe's files hold them: no cyan, full magenta and yellow, no black.
        {"cmyk", MakeJpeg(16, 8, JCS_CMYK, {255, 0, 0, 255}), 0xFFFF0000},
    };
    for (const auto& C : Cases) {
        TDecodedImage Image;
        ASSERT_TRUE(DecodeImage(C.File, "jpeg", Image)) << C.Name;
        // Asked for as "jpeg", the kind is still reported under its one name.
        EXPECT_EQ(Image.Kind, "jpg");
        EXPECT_FALSE(Image.HasAlpha);
        testing::SavePicture(Image.Bitmap, C.Name);
        TBitmap32 Expected(16, 8, C.Expected);
        EXPECT_TRUE(PixelsMatch(Image.Bitmap, Expected, std::string(C.Name) + "-compared", 3));
    }
    const std::string Good = MakeJpeg(16, 8, JCS_RGB, {1, 2, 3});
    // Cut anywhere: no crash; cut inside the headers: refused.
    for (std::size_t Cut = 0; Cut < Good.size(); ++Cut) {
        TDecodedImage Image;
        const bool Ok = DecodeImage(Good.substr(0, Cut), "jpg", Image);
        // From 100 bytes on either answer is accepted, because a JPEG reader may fill in picture
        // data that is absent.
        if (Cut < 100) {
            EXPECT_FALSE(Ok) << Cut;
        }
    }
    std::string Huge = Good;
    const std::size_t Sof = Huge.find("\xFF\xC0");
    ASSERT_NE(Sof, std::string::npos);
    // After the two marker bytes come a two-byte length and the precision, so height and width
    // start at 5 and 7.
    Huge[Sof + 5] = Huge[Sof + 6] = Huge[Sof + 7] = Huge[Sof + 8] = '\xFF'; // 65535 x 65535
    TDecodedImage Image;
    EXPECT_FALSE(DecodeImage(Huge, "jpg", Image)) << "oversized";
    EXPECT_FALSE(DecodeImage("\xFF\xD8\xFF garbage", "", Image));
    EXPECT_FALSE(DecodeImage(Good, "gif", Image)) << "decoded as the kind asked";
}

// A GIF of 3 x 2 pixels with a four-colour map; index 3 is transparent when Transparent is set.
std::string MakeGif(bool Transparent, bool Interlace, int ScreenW = 3, int ScreenH = 2) {
    // giflib takes a plain function pointer, so the output string travels in UserData. Returning
    // the full count tells it that everything was written.
    struct TSink {
        static int Write(GifFileType* Gif, const GifByteType* Data, int Count) {
            static_cast<std::string*>(Gif->UserData)->append(reinterpret_cast<const char*>(Data), Count);
            return Count;
        }
    };
    std::string Out;
    int Error = 0;
    GifFileType* Gif = EGifOpen(&Out, TSink::Write, &Error);
    GifColorType Colors[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* Map = GifMakeMapObject(4, Colors);
    // Selects GIF89a, the version with graphics control extensions. It must precede the screen
    // description, which writes the signature.
    EGifSetGifVersion(Gif, true);
    EGifPutScreenDesc(Gif, ScreenW, ScreenH, 2, 0, Map);
    if (Transparent) {
        GraphicsControlBlock Block{0, false, 0, 3};
        GifByteType Ext[4];
        EGifGCBToExtension(&Block, Ext);
        // The extension applies to the image that follows, so it is written before the image
        // description.
        EGifPutExtension(Gif, GRAPHICS_EXT_FUNC_CODE, 4, Ext);
    }
    EGifPutImageDesc(Gif, 0, 0, 3, 2, Interlace, nullptr);
    GifPixelType Rows[2][3] = {{0, 1, 2}, {3, 3, 0}};
    // Interlacing stores row 0 and then, with two rows, row 1, so the lines go out in plain order
    // either way.
    for (auto& Row : Rows)
        EGifPutLine(Gif, Row, 3);
    EGifCloseFile(Gif, &Error);
    GifFreeMapObject(Map);
    return Out;
}

TEST(DecodeGif, FirstImageTransparencyAndBadInput) {
    TDecodedImage Image;
    ASSERT_TRUE(DecodeImage(MakeGif(false, false), "", Image));
    EXPECT_EQ(Image.Kind, "gif");
    EXPECT_FALSE(Image.HasAlpha);
    EXPECT_TRUE(PixelsMatch(Image.Bitmap, FromRows({"rgb", "..r"}), "opaque"));
    ASSERT_TRUE(DecodeImage(MakeGif(true, true), "gif", Image));
    EXPECT_TRUE(Image.HasAlpha);
    // Both white pixels have index 3 and come back as transparent black.
    EXPECT_TRUE(PixelsMatch(Image.Bitmap, FromRows({"rgb", "kkr"}), "transparent-interlaced"));
    ASSERT_TRUE(DecodeImage(MakeGif(false, false, 4, 3), "gif", Image));
    // The image fills 3 x 2 of a 4 x 3 screen; the uncovered pixels are transparent black even
    // without a transparent index.
    EXPECT_TRUE(PixelsMatch(Image.Bitmap, FromRows({"rgbk", "..rk", "kkkk"}), "screen-larger"));

    const std::string Good = MakeGif(true, false);
    // Stops short of the cut that would remove just the closing byte, behind which all image data
    // is already present.
    for (std::size_t Cut = 0; Cut + 1 < Good.size(); ++Cut) {
        TDecodedImage Out;
        EXPECT_FALSE(DecodeImage(Good.substr(0, Cut), "gif", Out)) << Cut;
    }
    std::string Huge = MakeGif(false, false, 3, 2);
    // The screen size follows the six-byte signature, two bytes for each side.
    Huge[6] = Huge[7] = Huge[8] = Huge[9] = '\xFF'; // screen 65535 x 65535
    EXPECT_FALSE(DecodeImage(Huge, "gif", Image)) << "oversized";
}

} // namespace
} // namespace canvas
