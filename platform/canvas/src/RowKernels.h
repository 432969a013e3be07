#pragma once
// Whole-row pixel loops of the blits, four pixels at a time where SSE2 is there and one at a time
// for the rest; both give the same bytes. Any thread, on rows the caller owns.

#include <cstdint>

#include <canvas/Color.h>

namespace canvas::detail {

// Source over with premultiplied per-pixel alpha, constant alpha 255: each channel of Dst becomes
// S + Div255(D * (255 - source alpha)), at most 255.
void BlendPremultipliedRow(const TPixel* Src, TPixel* Dst, std::int32_t Count);

// Halves two source rows into Count pixels: each channel the sum of a 2 x 2 block plus 2,
// divided by 4 (the exact area average of a 2:1 reduction).
void HalveRows(const TPixel* Row0, const TPixel* Row1, TPixel* Out, std::int32_t Count);

} // namespace canvas::detail
