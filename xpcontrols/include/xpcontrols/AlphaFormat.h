#pragma once
// The compressed alpha format of the control library's images ("img" files and the library's
// image resources): a zlib stream holding a 4-byte little-endian count N of the bytes that
// follow, a 40-byte bitmap header (32 bits, rows bottom-up) and the B, G, R, A pixels. Files
// hold straight alpha; bitmaps in memory hold it premultiplied. Any thread, own bitmaps.

#include <string>
#include <string_view>

#include <canvas/Bitmap32.h>

namespace xpcontrols {

// Reads the format from its zlib bytes into a premultiplied bitmap (C = A * C div 255). False,
// with Out unchanged, for anything not sound: a cut or corrupt stream, N other than the header
// and pixels, a header size under 40, other than 32 bits, a width or height not positive or a
// size past the bitmap limit (checked before allocating). Inflating stops at what N announces.
bool DecodeAlphaFormat(std::string_view ZlibBytes, canvas::TBitmap32& Out);

// The format of a premultiplied bitmap at the highest compression, written with straight alpha:
// each colour channel C of a pixel of alpha A > 0 is C * 255 / A rounded up (at most 255), which
// reading turns back into C; alpha 0 writes 0. An empty bitmap writes a header of width and
// height 0, which reading refuses.
std::string EncodeAlphaFormat(const canvas::TBitmap32& Premultiplied);

} // namespace xpcontrols
