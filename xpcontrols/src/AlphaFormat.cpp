// Reading and writing the compressed alpha format with zlib.

#include <xpcontrols/AlphaFormat.h>

#include <array>
#include <cstdint>
#include <cstring>

#include <zlib.h>

#include <canvas/LittleEndian.h>

namespace xpcontrols {
namespace {

constexpr std::uint32_t InfoHeaderSize = 40;

// Inflates a zlib stream piece by piece into the buffers the caller asks for.
class TInflater {
public:
    explicit TInflater(std::string_view In) {
        FStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(In.data()));
        FStream.avail_in = static_cast<uInt>(In.size());
        FStarted = In.size() <= UINT32_MAX && inflateInit(&FStream) == Z_OK;
        FOk = FStarted;
    }
    ~TInflater() {
        if (FStarted)
            inflateEnd(&FStream);
    }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Fills Size bytes at Out (null: inflated and dropped); false when the stream ends first
    // or is corrupt.
    bool Read(std::uint8_t* Out, std::uint64_t Size) {
        std::array<std::uint8_t, 4096> Scratch;
        while (FOk && Size > 0) {
            // avail_out is a uInt, so a very large request is served in several rounds. Dropped
            // data passes through the scratch buffer: skipping 10000 bytes takes at least three
            // rounds, of up to 4096, 4096 and 1808.
            const uInt Chunk = static_cast<uInt>(std::min<std::uint64_t>(Size, Out ? UINT32_MAX : Scratch.size()));
            FStream.next_out = Out ? Out : Scratch.data();
            FStream.avail_out = Chunk;
            const int Rc = inflate(&FStream, Z_NO_FLUSH);
            const uInt Got = Chunk - FStream.avail_out;
            if (Out)
                Out += Got;
            Size -= Got;
            // A stream end that arrives with the last wanted byte is still success, which is why
            // the result code counts only while bytes are missing. Once FOk is false it stays
            // false, and later reads fail at once.
            if (Size > 0 && (Rc == Z_STREAM_END || (Rc != Z_OK) || Got == 0))
                FOk = false;
        }
        return FOk;
    }

private:
    z_stream FStream{};
    bool FStarted = false;
    bool FOk = false;
};

} // namespace

// Out is assigned only after the last row has been read and converted, so a failed decode leaves
// the caller's bitmap as it was.
bool DecodeAlphaFormat(std::string_view ZlibBytes, canvas::TBitmap32& Out) {
    TInflater In(ZlibBytes);
    std::uint8_t Head[4 + InfoHeaderSize];
    if (!In.Read(Head, sizeof Head))
        return false;
    const std::uint64_t N = canvas::ReadLe32(Head);
    const std::uint32_t HeaderSize = canvas::ReadLe32(Head + 4);
    const std::int32_t W = static_cast<std::int32_t>(canvas::ReadLe32(Head + 8));
    const std::int32_t H = static_cast<std::int32_t>(canvas::ReadLe32(Head + 12));
    const std::uint16_t Bits = canvas::ReadLe16(Head + 18);
    // A negative height, which marks top-down rows in bitmap headers, is refused along with zero
    // sizes. W and H come from the data, so they are checked before the allocation below.
    if (HeaderSize < InfoHeaderSize || Bits != 32 || W <= 0 || H <= 0 || !canvas::TBitmap32::SizeAllowed(W, H))
        return false;
    const std::uint64_t PixelBytes = static_cast<std::uint64_t>(W) * 4 * static_cast<std::uint64_t>(H);
    // The leading length must equal header plus pixels: a 2 by 2 image with a 40-byte header needs
    // 40 + 16 = 56.
    if (N != HeaderSize + PixelBytes)
        return false;
    if (!In.Read(nullptr, HeaderSize - InfoHeaderSize))
        return false;
    canvas::TBitmap32 Image(W, H);
    // Rows are stored bottom first, so the first one read belongs at H - 1.
    for (std::int32_t Row = H - 1; Row >= 0; --Row)
        if (!In.Read(reinterpret_cast<std::uint8_t*>(Image.ScanLine(Row)), static_cast<std::uint64_t>(W) * 4))
            return false;
    for (std::int32_t Y = 0; Y < H; ++Y) {
        canvas::TPixel* P = Image.ScanLine(Y);
        for (std::int32_t X = 0; X < W; ++X) {
            const std::uint32_t A = P[X] >> 24;
            // Premultiplies, rounding down: 200 at alpha 128 becomes 25600 / 255 = 100.
            const std::uint32_t B = (P[X] & 0xFF) * A / 255, G = ((P[X] >> 8) & 0xFF) * A / 255,
                                R = ((P[X] >> 16) & 0xFF) * A / 255;
            P[X] = B | (G << 8) | (R << 16) | (A << 24);
        }
    }
    Out = std::move(Image);
    return true;
}

std::string EncodeAlphaFormat(const canvas::TBitmap32& Premultiplied) {
    const std::uint32_t W = static_cast<std::uint32_t>(Premultiplied.Width());
    const std::uint32_t H = static_cast<std::uint32_t>(Premultiplied.Height());
    std::string Raw;
    Raw.reserve(4 + InfoHeaderSize + static_cast<std::size_t>(W) * 4 * H);
    canvas::AppendLe32(Raw, InfoHeaderSize + W * 4 * H);
    canvas::AppendLe32(Raw, InfoHeaderSize);
    canvas::AppendLe32(Raw, W);
    canvas::AppendLe32(Raw, H);
    canvas::AppendLe16(Raw, 1);
    canvas::AppendLe16(Raw, 32);
    canvas::AppendLe32(Raw, 0);
    canvas::AppendLe32(Raw, W * 4 * H);
    // Fills the header up to 40 bytes, as its fields above take 24, not counting the length in
    // front.
    Raw.append(16, '\0');
    // Rounds up to undo the rounding down in DecodeAlphaFormat: 100 at alpha 128 gives (25500 +
    // 127) / 128 = 200, which decodes to 100 again. The cap holds a colour larger than its alpha
    // at 255, and the test for alpha 0 avoids the division.
    auto Straight = [](std::uint32_t C, std::uint32_t A) {
        return A == 0 ? 0u : std::min<std::uint32_t>((C * 255 + A - 1) / A, 255);
    };
    for (std::int32_t Row = static_cast<std::int32_t>(H) - 1; Row >= 0; --Row) {
        const canvas::TPixel* P = Premultiplied.ScanLine(Row);
        for (std::uint32_t X = 0; X < W; ++X) {
            const std::uint32_t A = P[X] >> 24;
            Raw += static_cast<char>(Straight(P[X] & 0xFF, A));
            Raw += static_cast<char>(Straight((P[X] >> 8) & 0xFF, A));
            Raw += static_cast<char>(Straight((P[X] >> 16) & 0xFF, A));
            Raw += static_cast<char>(A);
        }
    }
    uLongf Size = compressBound(static_cast<uLong>(Raw.size()));
    std::string Out(Size, '\0');
    // compressBound leaves room for the worst case, so a failure here means lack of memory. The
    // best level makes zlib begin the stream with 0x78 0xDA, the two bytes
    // TAlphaBitmap::LoadFromStream looks for.
    if (compress2(reinterpret_cast<Bytef*>(Out.data()), &Size, reinterpret_cast<const Bytef*>(Raw.data()),
                  static_cast<uLong>(Raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        throw std::bad_alloc();
    Out.resize(Size);
    return Out;
}

} // namespace xpcontrols
