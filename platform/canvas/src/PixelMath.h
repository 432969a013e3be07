#pragma once
// Small pixel arithmetic shared by the canvas sources.

#include <cstdint>

#include <canvas/Color.h>

namespace canvas::detail {

// X / 255 rounded to the nearest integer, for X up to 255 * 255 * 2.
constexpr std::uint32_t Div255(std::uint32_t X) { return (X + 128 + ((X + 128) >> 8)) >> 8; }

constexpr std::uint32_t Channel(TPixel P, int Shift) { return (P >> Shift) & 0xFF; }

constexpr TPixel MakePixel(std::uint32_t B, std::uint32_t G, std::uint32_t R, std::uint32_t A) {
    return B | (G << 8) | (R << 16) | (A << 24);
}

} // namespace canvas::detail
