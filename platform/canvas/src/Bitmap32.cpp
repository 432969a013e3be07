// Bitmap storage and its size limit.

#include <canvas/Bitmap32.h>

#include <algorithm>

namespace canvas {

// Stores the pixels row by row in one vector whose length stays width times height. Sizes are
// checked in 64 bits, sides first, so the product cannot overflow.
bool TBitmap32::SizeAllowed(std::int64_t Width, std::int64_t Height) {
    return Width >= 0 && Height >= 0 && Width <= MaxSide && Height <= MaxSide && Width * Height <= MaxPixels;
}

TBitmap32::TBitmap32(std::int32_t Width, std::int32_t Height, TPixel Fill) { SetSize(Width, Height, Fill); }

// Lossy: 0xFFFEFEFE turns black, and switching the flag off again restores no colours.
void TBitmap32::SetMonochrome(bool Value) {
    FMonochrome = Value;
    if (Value)
        for (TPixel& P : FPixels)
            P = (P & 0xFFFFFF) == 0xFFFFFF ? 0xFFFFFFFFu : 0xFF000000u;
}

void TBitmap32::SetSize(std::int32_t Width, std::int32_t Height, TPixel Fill) {
    if (!SizeAllowed(Width, Height))
        throw EOutOfResources();
    if (Width == 0 || Height == 0)
        Width = Height = 0;
    // Built aside and swapped in, so a failed allocation leaves the old picture. The top left
    // overlap survives.
    std::vector<TPixel> Pixels(static_cast<std::size_t>(Width) * Height, Fill);
    const std::int32_t W = std::min(Width, FWidth), H = std::min(Height, FHeight);
    for (std::int32_t Y = 0; Y < H; ++Y)
        std::copy_n(ScanLine(Y), W, Pixels.data() + static_cast<std::size_t>(Y) * Width);
    FPixels.swap(Pixels);
    FWidth = Width;
    FHeight = Height;
}

void TBitmap32::FillAll(TPixel P) { std::fill(FPixels.begin(), FPixels.end(), P); }

} // namespace canvas
