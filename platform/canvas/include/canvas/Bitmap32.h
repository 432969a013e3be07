#pragma once
// A 32-bit bitmap in memory: one 0xAARRGGBB word per pixel (bytes B, G, R, A), rows top-down.
// Alpha, where a drawing uses it, is premultiplied as the blends read it. A monochrome bitmap
// holds only black and white pixels; blits between it and colour bitmaps convert as a device
// context does (see DC.h). A plain value owned by its holder; one thread at a time.
//
// Sizes are limited to MaxSide pixels a side and MaxPixels in all: a larger bitmap is refused
// with EOutOfResources before anything is allocated.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include <canvas/Color.h>
#include <canvas/Geometry.h>

namespace canvas {

class EOutOfResources : public std::runtime_error {
public:
    EOutOfResources() : std::runtime_error("Out of system resources") {}
};

class TBitmap32 {
public:
    static constexpr std::int32_t MaxSide = 16384;
    static constexpr std::int64_t MaxPixels = 25'000'000;

    // Whether a bitmap of that size may be made (negative sizes may not).
    static bool SizeAllowed(std::int64_t Width, std::int64_t Height);

    TBitmap32() = default;
    // Pixels start as Fill. Raises EOutOfResources past the limit.
    TBitmap32(std::int32_t Width, std::int32_t Height, TPixel Fill = 0);

    std::int32_t Width() const { return FWidth; }
    std::int32_t Height() const { return FHeight; }
    bool Empty() const { return FWidth == 0 || FHeight == 0; }
    TRect BoundsRect() const { return {0, 0, FWidth, FHeight}; }

    bool Monochrome() const { return FMonochrome; }
    // Marks the bitmap monochrome and turns every pixel black or white: white where the pixel's
    // colour is white, black elsewhere.
    void SetMonochrome(bool Value);

    // New size; the pixels of the overlap are kept, new ones are Fill. Raises past the limit.
    void SetSize(std::int32_t Width, std::int32_t Height, TPixel Fill = 0);
    void FillAll(TPixel P);

    TPixel* ScanLine(std::int32_t Y) { return FPixels.data() + static_cast<std::size_t>(Y) * FWidth; }
    const TPixel* ScanLine(std::int32_t Y) const { return FPixels.data() + static_cast<std::size_t>(Y) * FWidth; }
    TPixel* Bits() { return FPixels.data(); }
    const TPixel* Bits() const { return FPixels.data(); }
    // Coordinates must be inside.
    TPixel Pixel(std::int32_t X, std::int32_t Y) const { return ScanLine(Y)[X]; }
    void SetPixel(std::int32_t X, std::int32_t Y, TPixel P) { ScanLine(Y)[X] = P; }

    friend bool operator==(const TBitmap32&, const TBitmap32&) = default;

private:
    std::int32_t FWidth = 0;
    std::int32_t FHeight = 0;
    bool FMonochrome = false;
    std::vector<TPixel> FPixels;
};

} // namespace canvas
