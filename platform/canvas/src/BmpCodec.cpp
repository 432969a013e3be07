// BMP files: reading every uncompressed, bit-field and run-length form and JPEG or PNG pixels
// inside a BMP header, writing 24 and 32 bits.

#include <canvas/ImageCodecs.h>
#include <canvas/LittleEndian.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <vector>

#include "CodecsInternal.h"
#include "PixelMath.h"

namespace canvas {
namespace {

// Turns BMP bytes into a 32-bit bitmap and back. Decoding reads the header into a THeader, refuses
// combinations it cannot handle, loads the colour table or channel masks, and then takes one of
// three paths: an embedded JPEG or PNG, run lengths, or plain rows. Range checks are made on whole
// blocks before the pixel loops, which then read unchecked. Out is filled after the last check has
// passed, so a refused file leaves it alone. Encoding writes a 40-byte header and bottom-up rows.
constexpr std::uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3, BI_JPEG = 4, BI_PNG = 5,
                        BI_ALPHABITFIELDS = 6;
constexpr std::size_t FileHeaderSize = 14;

// Little-endian reads that fail past the end.
class TReader {
public:
    explicit TReader(std::string_view Bytes) : FBytes(Bytes) {}
    // Count is compared with what remains after Pos, because Pos + Count could wrap around. The
    // reading methods below do no check of their own, so callers must ask here first.
    bool Has(std::size_t Pos, std::size_t Count) const { return Pos <= FBytes.size() && Count <= FBytes.size() - Pos; }
    std::uint32_t U32(std::size_t Pos) const {
        std::uint32_t V = 0;
        // Starts at the highest byte and shifts it up: the bytes 10 02 00 00 (hex) give 0x0210.
        for (int I = 3; I >= 0; --I)
            V = (V << 8) | static_cast<unsigned char>(FBytes[Pos + I]);
        return V;
    }
    std::uint16_t U16(std::size_t Pos) const {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(FBytes[Pos]) |
                                          (static_cast<unsigned char>(FBytes[Pos + 1]) << 8));
    }
    unsigned char Byte(std::size_t Pos) const { return static_cast<unsigned char>(FBytes[Pos]); }
    std::size_t Size() const { return FBytes.size(); }

private:
    std::string_view FBytes;
};

// A channel described by a bit mask, scaled to 8 bits.
struct TField {
    std::uint32_t Mask = 0;
    int Shift = 0;
    int Bits = 0;
    explicit TField(std::uint32_t M = 0) : Mask(M) {
        // A zero mask keeps Shift and Bits at 0; shifting by its 32 trailing zeros would be
        // undefined. For 0x7C00 the result is Shift 10 and Bits 5.
        if (M) {
            Shift = std::countr_zero(M);
            Bits = std::popcount(M >> Shift);
        }
    }
    // A mask without gaps, shifted down, is one less than a power of two. Adding 1ULL widens the
    // sum to 64 bits, so a mask of 0xFFFFFFFF does not wrap to 0.
    bool Contiguous() const { return !Mask || std::has_single_bit((Mask >> Shift) + 1ULL); }
    std::uint32_t Get(std::uint32_t V) const {
        if (!Mask)
            return 0;
        const std::uint32_t Raw = (V & Mask) >> Shift;
        // A full 32-bit mask is handled apart because shifting 1u by 32 is undefined.
        const std::uint32_t Max = Bits >= 32 ? 0xFFFFFFFFu : (1u << Bits) - 1;
        // Rounds to the nearest value by adding half of Max. For a 5-bit channel, 16 becomes (16 *
        // 255 + 15) / 31 = 132, and 31 becomes 255.
        return static_cast<std::uint32_t>((static_cast<std::uint64_t>(Raw) * 255 + Max / 2) / Max);
    }
};

struct THeader {
    // Held in 64 bits so that the most negative 32-bit height can still be negated.
    std::int64_t Width = 0, Height = 0;
    std::uint32_t Bits = 0, Compression = BI_RGB, ColorsUsed = 0, ImageSize = 0;
    std::uint32_t HeaderSize = 0;
    std::uint32_t Masks[4] = {}; // red, green, blue, alpha
    // Set when the colour masks come from the file. An alpha mask from a longer header can be
    // present while this is false.
    bool HasMasks = false;
    // The 12-byte header form, whose colour table has 3 bytes an entry instead of 4.
    bool Core = false;
};

std::optional<THeader> ReadHeader(const TReader& R) {
    THeader H;
    // Covers the file header plus the 4 bytes that give the size of the next header.
    if (!R.Has(0, FileHeaderSize + 4))
        return std::nullopt;
    H.HeaderSize = R.U32(FileHeaderSize);
    const std::size_t Info = FileHeaderSize;
    if (H.HeaderSize == 12) {
        if (!R.Has(Info, 12))
            return std::nullopt;
        H.Core = true;
        H.Width = R.U16(Info + 4);
        H.Height = static_cast<std::int16_t>(R.U16(Info + 6));
        H.Bits = R.U16(Info + 10);
        return H;
    }
    if (H.HeaderSize < 40 || !R.Has(Info, H.HeaderSize))
        return std::nullopt;
    H.Width = static_cast<std::int32_t>(R.U32(Info + 4));
    H.Height = static_cast<std::int32_t>(R.U32(Info + 8));
    H.Bits = R.U16(Info + 14);
    H.Compression = R.U32(Info + 16);
    H.ImageSize = R.U32(Info + 20);
    H.ColorsUsed = R.U32(Info + 32);
    if (H.Compression == BI_BITFIELDS || H.Compression == BI_ALPHABITFIELDS) {
        // Masks inside a longer header, else right after the 40 bytes.
        const int Count = H.Compression == BI_ALPHABITFIELDS ? 4 : 3;
        // With a 40-byte header the masks lie past the range checked above, so they need a check
        // of their own.
        if (!R.Has(Info + 40, 4 * Count))
            return std::nullopt;
        for (int I = 0; I < Count; ++I)
            H.Masks[I] = R.U32(Info + 40 + 4 * I);
        // From 56 bytes on the header has room for a fourth mask at offset 52, which is also where
        // the loop would put index 3.
        if (H.HeaderSize >= 56)
            H.Masks[3] = R.U32(Info + 52);
        H.HasMasks = true;
    } else if (H.HeaderSize >= 56 && H.Bits == 32) {
        H.Masks[3] = R.U32(Info + 52);
    }
    return H;
}

// The colour indices of a run-length picture (8 or 4 bits a pixel), bottom row first; pixels the
// runs skip keep index 0. False when a run or a jump reads past the end of Bytes.
bool ReadRunLengths(const TReader& R, std::size_t Pos, bool Four, std::int64_t Width, std::int64_t Height,
                    std::vector<unsigned char>& Indices) {
    Indices.assign(static_cast<std::size_t>(Width * Height), 0);
    std::int64_t X = 0, Y = 0;
    const auto Put = [&](unsigned Index) {
        // Pixels outside the picture are dropped while X still advances, so a run that is too long
        // is cut at the row's end and does not wrap into the next row.
        if (X < Width && Y < Height)
            Indices[static_cast<std::size_t>(Y * Width + X)] = static_cast<unsigned char>(Index);
        ++X;
    };
    // Also ends once the rows are full, so a missing end-of-picture code does no harm then.
    while (Y < Height) {
        if (!R.Has(Pos, 2))
            return false;
        const unsigned Count = R.Byte(Pos), Value = R.Byte(Pos + 1);
        Pos += 2;
        if (Count > 0) { // a run of one index, or of two alternating ones
            // In the 4-bit form a count of 5 with value 0x3A yields 3, A, 3, A, 3.
            for (unsigned I = 0; I < Count; ++I)
                Put(Four ? (I % 2 == 0 ? Value >> 4 : Value & 0x0F) : Value);
        } else if (Value == 0) { // end of the row
            X = 0;
            ++Y;
        } else if (Value == 1) { // end of the picture
            break;
        } else if (Value == 2) { // a jump right and up
            if (!R.Has(Pos, 2))
                return false;
            // The jump may land outside the picture. Put ignores such positions, and a Y past the
            // last row ends the loop.
            X += R.Byte(Pos);
            Y += R.Byte(Pos + 1);
            Pos += 2;
        } else { // Value literal indices, padded to a 16-bit boundary
            // Five 4-bit indices take (5 + 1) / 2 = 3 bytes, and Pos then moves on by 4 to stay on
            // the 16-bit boundary.
            const std::size_t Length = Four ? (Value + 1) / 2 : Value;
            if (!R.Has(Pos, Length))
                return false;
            for (unsigned I = 0; I < Value; ++I)
                Put(Four ? (I % 2 == 0 ? R.Byte(Pos + I / 2) >> 4 : R.Byte(Pos + I / 2) & 0x0F) : R.Byte(Pos + I));
            Pos += Length + Length % 2;
        }
    }
    return true;
}

} // namespace

namespace detail {

bool DecodeBmp(std::string_view Bytes, TDecodedImage& Out) {
    const TReader R(Bytes);
    const auto Header = ReadHeader(R);
    if (!Header)
        return false;
    const THeader& H = *Header;
    if (!R.Has(10, 4))
        return false;
    const std::uint64_t Offset = R.U32(10);
    // A JPEG or PNG file as the pixels: decoded as that file, which holds its own size.
    if (H.Compression == BI_JPEG || H.Compression == BI_PNG) {
        if (Offset >= R.Size())
            return false;
        // An ImageSize of 0 means everything up to the end of the file; a larger one is cut to the
        // bytes that remain.
        const std::string_view Embedded = Bytes.substr(
            Offset, H.ImageSize ? std::min<std::uint64_t>(H.ImageSize, R.Size() - Offset) : R.Size() - Offset);
        return H.Compression == BI_JPEG ? DecodeJpeg(Embedded, Out) : DecodePng(Embedded, Out);
    }
    const bool TopDown = H.Height < 0;
    const std::int64_t Width = H.Width, Height = TopDown ? -H.Height : H.Height;
    // This limit has to come before the buffers below are allocated, since the sizes are taken
    // straight from the file.
    if (Width <= 0 || Height <= 0 || !TBitmap32::SizeAllowed(Width, Height))
        return false;
    const bool Indexed = H.Bits == 1 || H.Bits == 2 || H.Bits == 4 || H.Bits == 8;
    if (!Indexed && H.Bits != 16 && H.Bits != 24 && H.Bits != 32)
        return false;
    // Run lengths code 8 or 4 bits a pixel, bottom row first.
    const bool RunLengths = (H.Compression == BI_RLE8 && H.Bits == 8) || (H.Compression == BI_RLE4 && H.Bits == 4);
    // Accepts uncompressed pixels, run lengths that match their bit depth, and masks with 16 or 32
    // bits.
    if (H.Compression != BI_RGB && !RunLengths && !(H.HasMasks && (H.Bits == 16 || H.Bits == 32)))
        return false;
    if (RunLengths && TopDown)
        return false;

    // Colour table after the header's own size. Without a count it holds 2^bits entries, or as
    // many as fit before the pixels.
    std::vector<TPixel> Palette;
    if (Indexed) {
        const std::uint32_t Max = 1u << H.Bits;
        const std::size_t Entry = H.Core ? 3 : 4, Start = FileHeaderSize + H.HeaderSize;
        std::uint64_t Count = H.ColorsUsed;
        // An 8-bit file with a 40-byte header and its pixels at 118 holds (118 - 54) / 4 = 16
        // entries. The comparison with Start keeps the unsigned subtraction from wrapping.
        if (Count == 0)
            Count = Offset > Start ? std::min<std::uint64_t>(Max, (Offset - Start) / Entry) : Max;
        if (Count > Max || !R.Has(Start, Count * Entry))
            return false;
        // Entries are stored blue, green, red. The fourth byte of the longer form is ignored and
        // the colour made opaque.
        for (std::uint32_t I = 0; I < Count; ++I)
            Palette.push_back(0xFF000000u | (R.Byte(Start + I * Entry + 2) << 16) |
                              (R.Byte(Start + I * Entry + 1) << 8) | R.Byte(Start + I * Entry));
    }

    // The 5-5-5 layout for 16 bits without masks. The empty Alpha mask makes those pixels opaque.
    TField Red(0x7C00), Green(0x03E0), Blue(0x001F), Alpha;
    if (H.Bits == 32)
        Red = TField(0xFF0000), Green = TField(0xFF00), Blue = TField(0xFF), Alpha = TField(H.Masks[3]);
    if (H.HasMasks)
        Red = TField(H.Masks[0]), Green = TField(H.Masks[1]), Blue = TField(H.Masks[2]), Alpha = TField(H.Masks[3]);
    // Get scales by the number of mask bits, so a mask with gaps would overflow a byte: with 0x05
    // the raw value 5 against a maximum of 3 gives 425.
    if (!Red.Contiguous() || !Green.Contiguous() || !Blue.Contiguous() || !Alpha.Contiguous())
        return false;
    // A plain 32-bit file keeps its fourth byte as alpha when any pixel sets it.
    const bool PlainAlphaByte = H.Bits == 32 && !H.HasMasks && !H.Masks[3];

    if (RunLengths) {
        std::vector<unsigned char> Indices;
        if (Offset > R.Size() ||
            !ReadRunLengths(R, static_cast<std::size_t>(Offset), H.Bits == 4, Width, Height, Indices))
            return false;
        TBitmap32 Bitmap(static_cast<std::int32_t>(Width), static_cast<std::int32_t>(Height));
        for (std::int64_t Row = 0; Row < Height; ++Row) {
            // Row 0 of the indices is the bottom of the picture.
            TPixel* Line = Bitmap.ScanLine(static_cast<std::int32_t>(Height - 1 - Row));
            for (std::int64_t X = 0; X < Width; ++X) {
                const unsigned Index = Indices[static_cast<std::size_t>(Row * Width + X)];
                Line[X] = Index < Palette.size() ? Palette[Index] : 0xFF000000u;
            }
        }
        Out.HasAlpha = false;
        Out.Bitmap = std::move(Bitmap);
        return true;
    }

    // Rows are padded to 4 bytes: 5 pixels of 24 bits need 15 bytes, (120 + 31) / 32 = 4 words, so
    // 16.
    const std::uint64_t Stride = ((static_cast<std::uint64_t>(Width) * H.Bits + 31) / 32) * 4;
    // Checks the whole pixel block at once, which is why the reads in the loop below need no test.
    if (Offset > R.Size() || Stride * Height > R.Size() - Offset)
        return false;

    TBitmap32 Bitmap(static_cast<std::int32_t>(Width), static_cast<std::int32_t>(Height));
    bool AnyAlphaByte = false;
    for (std::int64_t Row = 0; Row < Height; ++Row) {
        const std::size_t Base = static_cast<std::size_t>(Offset + Stride * Row);
        TPixel* Line = Bitmap.ScanLine(static_cast<std::int32_t>(TopDown ? Row : Height - 1 - Row));
        for (std::int64_t X = 0; X < Width; ++X) {
            TPixel P = 0;
            if (Indexed) {
                const std::uint64_t Bit = static_cast<std::uint64_t>(X) * H.Bits;
                const unsigned Byte = R.Byte(Base + Bit / 8);
                // The leftmost pixel sits in the highest bits. With 4 bits a pixel, X = 2 starts
                // at bit 8 and shifts byte 1 by 4, while X = 3 starts at bit 12 and shifts it by
                // 0.
                const unsigned Index = (Byte >> (8 - H.Bits - Bit % 8)) & ((1u << H.Bits) - 1);
                // An index past the colour table draws black.
                P = Index < Palette.size() ? Palette[Index] : 0xFF000000u;
            } else if (H.Bits == 24) {
                const std::size_t At = Base + X * 3;
                P = 0xFF000000u | (R.Byte(At + 2) << 16) | (R.Byte(At + 1) << 8) | R.Byte(At);
            } else {
                const std::uint32_t V = H.Bits == 16 ? R.U16(Base + X * 2) : R.U32(Base + X * 4);
                const std::uint32_t A = Alpha.Mask ? Alpha.Get(V) : 0xFF;
                // MakePixel takes blue first here, so swapping the arguments would exchange red
                // and blue.
                P = detail::MakePixel(Blue.Get(V), Green.Get(V), Red.Get(V), A);
                if (PlainAlphaByte) {
                    P = (P & 0xFFFFFF) | (V & 0xFF000000u);
                    AnyAlphaByte |= (V >> 24) != 0;
                }
            }
            Line[X] = P;
        }
    }
    // If the fourth byte is zero throughout, it is taken as unused; kept as alpha, it would make
    // the whole picture transparent.
    if (PlainAlphaByte && !AnyAlphaByte)
        for (std::int32_t Y = 0; Y < Bitmap.Height(); ++Y)
            for (TPixel* P = Bitmap.ScanLine(Y); P != Bitmap.ScanLine(Y) + Bitmap.Width(); ++P)
                *P |= 0xFF000000u;
    // Measured on the finished pixels, so a file with an alpha mask but opaque pixels reports
    // false.
    Out.HasAlpha = detail::AnyTransparent(Bitmap);
    Out.Bitmap = std::move(Bitmap);
    return true;
}

} // namespace detail

std::string EncodeBmp(const TBitmap32& Bitmap, bool Alpha) {
    const std::uint32_t Bits = Alpha ? 32 : 24;
    // Three pixels of 24 bits fill 9 bytes, and the row is rounded up to 12.
    const std::uint32_t Stride = ((Bitmap.Width() * Bits + 31) / 32) * 4;
    const std::uint32_t ImageSize = Stride * Bitmap.Height();
    std::string S;
    // 54 is the 14-byte file header plus the 40-byte info header; the pixels follow directly, with
    // no colour table.
    S.reserve(54 + ImageSize);
    S += "BM";
    AppendLe32(S, 54 + ImageSize);
    AppendLe32(S, 0);
    AppendLe32(S, 54);
    AppendLe32(S, 40);
    AppendLe32(S, static_cast<std::uint32_t>(Bitmap.Width()));
    // A positive height marks the rows as stored bottom first, which the loop below must match.
    AppendLe32(S, static_cast<std::uint32_t>(Bitmap.Height()));
    AppendLe16(S, 1);
    AppendLe16(S, static_cast<std::uint16_t>(Bits));
    AppendLe32(S, BI_RGB);
    AppendLe32(S, ImageSize);
    // The first two fields are the resolution across and down, the last two the colour table
    // counts.
    for (int I = 0; I < 4; ++I)
        AppendLe32(S, I < 2 ? 3780 : 0); // 96 pixels per inch
    for (std::int32_t Y = Bitmap.Height() - 1; Y >= 0; --Y) {
        const std::size_t Start = S.size();
        for (std::int32_t X = 0; X < Bitmap.Width(); ++X) {
            const TPixel P = Bitmap.Pixel(X, Y);
            S += static_cast<char>(P & 0xFF);
            S += static_cast<char>((P >> 8) & 0xFF);
            S += static_cast<char>((P >> 16) & 0xFF);
            // The header has no alpha mask, so DecodeBmp finds this byte through its plain
            // fourth-byte rule.
            if (Alpha)
                S += static_cast<char>(P >> 24);
        }
        // Fills the row up to Stride; with alpha the row is already a multiple of 4 and nothing is
        // added.
        S.append(Start + Stride - S.size(), '\0');
    }
    return S;
}

} // namespace canvas
