#pragma once
// The drawing objects a device context holds: pen, brush and font descriptions. Plain values;
// a pattern brush shares its bitmap (read-only) with whoever made it. A canvas (Canvas.h) holds
// one of each as its Font, Pen and Brush and hands them to its context when it draws.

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
    friend bool operator==(const TPen&, const TPen&) = default;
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
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// A font asked for. Height follows the font height field: negative for the character (em)
// height in pixels, positive for the cell height, 0 for the default. Size is the same in points
// at 96 pixels per inch (negative for a cell height). Color is the text colour a canvas draws the
// font in; a device context ignores it (its text colour is set apart).
struct TFont {
    std::string Name = "Tahoma";
    std::int32_t Height = -11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    TFontPitch Pitch = TFontPitch::fpDefault;
    TColor Color = clWindowText;

    // Points from the height and back, rounded half away from zero: -11 pixels is 8 points.
    std::int32_t Size() const;
    void SetSize(std::int32_t Points);
    // The same face at the same size (everything but the colour).
    bool SameFace(const TFont& Other) const;
    friend bool operator==(const TFont&, const TFont&) = default;
};

} // namespace canvas
