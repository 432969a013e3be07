#pragma once
// Pixel operations on 32-bit bitmaps used by the controls' drawing: a Gaussian blur and the
// turning of a background colour into alpha. The caller owns the bitmap; GUI thread.
// Every canvas bitmap has 32 bits per pixel, so there is no form to check.

#include <canvas/Bitmap32.h>

namespace xpcontrols {

// Blurs rows, then columns, with a normalised Gaussian kernel cut where its tails fall below
// half a level; does nothing when Radius <= 0.
void BlurBitmap(canvas::TBitmap32& Bitmap, double Radius);

// Alpha = min(255, |R - Rc| + |G - Gc| + |B - Bc|) against Color resolved to RGB; below 255 the
// colour channels are scaled by alpha / 255 (premultiplied). The background becomes transparent.
void MakeBackgroundTransparent(canvas::TBitmap32& Bitmap, canvas::TColor Color);

} // namespace xpcontrols
