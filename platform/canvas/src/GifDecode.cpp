// GIF reading with giflib: the first image, placed on the logical screen; pixels outside it and
// those of the transparent index get alpha 0.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <gif_lib.h>

#include "CodecsInternal.h"

namespace canvas::detail {
namespace {

// Decodes a GIF held in memory into a 32-bit bitmap. DecodeGif opens giflib on a TSource, which
// ReadBytes drains through the UserData pointer, and walks the records up to the first image
// descriptor, noting a transparent index on the way. It then reads the image's lines, maps them
// through the palette and writes them at the image's offset. Out is touched only after the last
// line has been read.
struct TSource {
    std::string_view Bytes;
    std::size_t Pos = 0;
};

int ReadBytes(GifFileType* Gif, GifByteType* Buffer, int Count) {
    auto* Src = static_cast<TSource*>(Gif->UserData);
    // Pos never passes the end, so the subtraction cannot wrap. At the end of the data a short
    // count, down to 0, tells giflib that the input ran out.
    const std::size_t N = std::min<std::size_t>(static_cast<std::size_t>(Count), Src->Bytes.size() - Src->Pos);
    std::memcpy(Buffer, Src->Bytes.data() + Src->Pos, N);
    Src->Pos += N;
    return static_cast<int>(N);
}

struct TGifCloser {
    void operator()(GifFileType* Gif) const {
        int Error = 0;
        DGifCloseFile(Gif, &Error);
    }
};

} // namespace

bool DecodeGif(std::string_view Bytes, TDecodedImage& Out) {
    TSource Source{Bytes};
    int Error = 0;
    std::unique_ptr<GifFileType, TGifCloser> Gif(DGifOpen(&Source, ReadBytes, &Error));
    if (!Gif)
        return false;
    // No palette index equals -1, so without a transparent index nothing matches.
    int Transparent = -1;
    GifRecordType Record = UNDEFINED_RECORD_TYPE;
    do {
        if (DGifGetRecordType(Gif.get(), &Record) == GIF_ERROR)
            return false;
        if (Record == EXTENSION_RECORD_TYPE) {
            int Code = 0;
            GifByteType* Ext = nullptr;
            if (DGifGetExtension(Gif.get(), &Code, &Ext) == GIF_ERROR)
                return false;
            // Ext[0] is the block's length, bit 0 of Ext[1] says that a transparent index is
            // given, and Ext[4] holds it: the bytes 4, 1, 10, 0, 7 give 7.
            if (Code == GRAPHICS_EXT_FUNC_CODE && Ext && Ext[0] >= 4 && (Ext[1] & 1))
                Transparent = Ext[4];
            // The remaining sub-blocks must be consumed before the next record can be read.
            while (Ext)
                if (DGifGetExtensionNext(Gif.get(), &Ext) == GIF_ERROR)
                    return false;
        } else if (Record == TERMINATE_RECORD_TYPE) {
            return false; // no image
        }
    } while (Record != IMAGE_DESC_RECORD_TYPE);
    if (DGifGetImageDesc(Gif.get()) == GIF_ERROR)
        return false;
    const GifImageDesc& Desc = Gif->Image;
    // The image's own palette takes precedence over the screen's.
    const ColorMapObject* Map = Desc.ColorMap ? Desc.ColorMap : Gif->SColorMap;
    if (!Map || Desc.Width <= 0 || Desc.Height <= 0)
        return false;
    // The screen, grown to hold the image where the image lies outside it.
    const std::int64_t W = std::max<std::int64_t>(Gif->SWidth, static_cast<std::int64_t>(Desc.Left) + Desc.Width);
    const std::int64_t H = std::max<std::int64_t>(Gif->SHeight, static_cast<std::int64_t>(Desc.Top) + Desc.Height);
    if (!TBitmap32::SizeAllowed(W, H))
        return false;
    // Filled with 0, so the parts of the screen that the image does not cover stay transparent.
    TBitmap32 Bitmap(static_cast<std::int32_t>(W), static_cast<std::int32_t>(H), 0);
    std::vector<GifPixelType> Line(static_cast<std::size_t>(Desc.Width));
    // Target rows in the order the file stores them. An interlaced image of height 10 arrives as
    // 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    std::vector<std::int32_t> Rows;
    if (Desc.Interlace) {
        const int Starts[] = {0, 4, 2, 1}, Steps[] = {8, 8, 4, 2};
        for (int Pass = 0; Pass < 4; ++Pass)
            for (std::int32_t Y = Starts[Pass]; Y < Desc.Height; Y += Steps[Pass])
                Rows.push_back(Y);
    } else {
        for (std::int32_t Y = 0; Y < Desc.Height; ++Y)
            Rows.push_back(Y);
    }
    for (std::int32_t Y : Rows) {
        if (DGifGetLine(Gif.get(), Line.data(), Desc.Width) == GIF_ERROR)
            return false;
        TPixel* Target = Bitmap.ScanLine(Desc.Top + Y) + Desc.Left;
        for (std::int32_t X = 0; X < Desc.Width; ++X) {
            const int Index = Line[X];
            // An index beyond the palette has no colour and is treated as transparent.
            if (Index == Transparent || Index >= Map->ColorCount) {
                Target[X] = 0;
                continue;
            }
            const GifColorType& C = Map->Colors[Index];
            Target[X] = 0xFF000000u | (C.Red << 16) | (C.Green << 8) | C.Blue;
        }
    }
    Out.HasAlpha = AnyTransparent(Bitmap);
    Out.Bitmap = std::move(Bitmap);
    return true;
}

} // namespace canvas::detail
