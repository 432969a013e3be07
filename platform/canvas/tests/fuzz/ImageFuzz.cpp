// Feeds arbitrary bytes to the image decoders: once as the first bytes say, and once as each
// kind by name, so that every decoder sees every input; and to the compressed alpha format.

#include <canvas/ImageCodecs.h>
#include <xpcontrols/AlphaFormat.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
    const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
    for (std::string_view Kind : {"", "bmp", "png", "jpg", "gif"}) {
        canvas::TDecodedImage Image;
        if (canvas::DecodeImage(Bytes, Kind, Image) &&
            (Image.Bitmap.Empty() || !canvas::TBitmap32::SizeAllowed(Image.Bitmap.Width(), Image.Bitmap.Height())))
            __builtin_trap();
    }
    canvas::TBitmap32 Alpha;
    if (xpcontrols::DecodeAlphaFormat(Bytes, Alpha) &&
        (Alpha.Empty() || !canvas::TBitmap32::SizeAllowed(Alpha.Width(), Alpha.Height())))
        __builtin_trap();
    return 0;
}
