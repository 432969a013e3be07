#pragma once
// The drawing objects a device context holds: pen, brush and font descriptions. Plain values;
// a pattern brush shares its bitmap (read-only) with whoever made it.

#include <cstdint>
#include <memory>
#include <string>

#include <canvas/Bitmap32.h>
#include <canvas/Color.h>

namespace canvas {

// The seven pen styles are kept; the dashed ones draw solid.
enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

struct TPen {
    TColor Color = clBlack;
    std::int32_t Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
};

// Hatch lines are drawn in the brush colour, the gaps in the background colour when the
// background mode is opaque. A pattern brush tiles its bitmap from the device origin; a
// monochrome pattern takes the text colour for black and the background colour for white.
enum class TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross,
    bsPattern
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    std::shared_ptr<const TBitmap32> Pattern;
};

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A font asked for. Height follows the font height field: negative for the character (em)
// height in pixels, positive for the cell height, 0 for the default.
struct TFont {
    std::string Name = "Tahoma";
    std::int32_t Height = -11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TFontPitch Pitch = TFontPitch::fpDefault;
    friend bool operator==(const TFont&, const TFont&) = default;
};

} // namespace canvas
