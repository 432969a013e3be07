#pragma once
// Colours of the documents and controls: 0x00BBGGRR values, system colours (negative values
// whose low byte is a system-colour index), HTML hexadecimal texts and brightness changes.

#include <cstdint>
#include <string>

#include <canvas/Color.h>

namespace ombrel {

using TColor = canvas::TColor;

inline constexpr TColor clNone = 536870911;
inline constexpr TColor clDefault = 16777215;
inline constexpr TColor clBlack = 0;
inline constexpr TColor clWhite = 16777215;
inline constexpr TColor clRed = 255;
inline constexpr TColor clBlue = 16711680;

// The colour of a system-colour index (0 to 30) from the canvas's system-colour table; other
// indexes give black.
inline TColor SystemColor(int Index) { return canvas::SystemColor(Index); }

// A negative colour is a system colour: its low byte is the index. Other values unchanged.
inline TColor ColorToRGB(TColor Color) { return canvas::ColorToRGB(Color); }
// "#RRGGBB" with upper-case digits, red from the low byte; "" for clNone.
std::string ColorToHtmlHex(TColor C);
// The colour with Delta added to its HSL lightness (0 to 255, clamped).
TColor ChangeColorBrightness(TColor C, int Delta);

} // namespace ombrel
