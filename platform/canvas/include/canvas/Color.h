#pragma once
// Colours of the canvas: TColor holds 0x00BBGGRR; a negative value is a system colour whose low
// byte is the index into the system-colour table. Pixels of a bitmap are 0xAARRGGBB words (bytes
// B, G, R, A in memory). The system-colour table is process-wide; its entries are atomic, so any
// thread may read them while the controls change one with SetSysColor.

#include <cstdint>

namespace canvas {

using TColor = std::int32_t;
using TPixel = std::uint32_t;

// The class library's special colours: no colour at all, and "the default of the context".
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;

// System colours by index (the value is 0x80000000 plus the index).
inline constexpr TColor SystemColorBase = static_cast<TColor>(0x80000000u);
enum TSystemColorIndex : int {
    COLOR_SCROLLBAR = 0,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_WINDOWTEXT = 8,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_BTNHIGHLIGHT = 20,
};
constexpr TColor SysColor(int Index) { return SystemColorBase | Index; }
inline constexpr TColor clBtnFace = SysColor(COLOR_BTNFACE);
inline constexpr TColor clBtnShadow = SysColor(COLOR_BTNSHADOW);
inline constexpr TColor clBtnHighlight = SysColor(COLOR_BTNHIGHLIGHT);
inline constexpr TColor clWindowFrame = SysColor(COLOR_WINDOWFRAME);
inline constexpr TColor clWindowText = SysColor(COLOR_WINDOWTEXT);
inline constexpr TColor clWindow = SysColor(COLOR_WINDOW);

constexpr TColor RGB(int R, int G, int B) { return R | (G << 8) | (B << 16); }
constexpr int GetRValue(TColor C) { return C & 0xFF; }
constexpr int GetGValue(TColor C) { return (C >> 8) & 0xFF; }
constexpr int GetBValue(TColor C) { return (C >> 16) & 0xFF; }

// The current colour of a system-colour index; an index outside the table gives black.
TColor SystemColor(int Index);
// Changes one entry of the table (the controls' SetSysColors); an index outside it is ignored.
void SetSysColor(int Index, TColor Color);
// A negative colour is a system colour resolved through the table; other values are unchanged.
TColor ColorToRGB(TColor Color);

// An opaque pixel of a colour (resolved to RGB), and the colour of a pixel (alpha dropped).
constexpr TPixel RgbToPixel(TColor Rgb) {
    return 0xFF000000u | (static_cast<TPixel>(GetRValue(Rgb)) << 16) | (static_cast<TPixel>(GetGValue(Rgb)) << 8) |
           static_cast<TPixel>(GetBValue(Rgb));
}
TPixel ColorToPixel(TColor Color);
constexpr TColor PixelToColor(TPixel P) {
    return RGB(static_cast<int>((P >> 16) & 0xFF), static_cast<int>((P >> 8) & 0xFF), static_cast<int>(P & 0xFF));
}

} // namespace canvas
