#pragma once
// Small value types of the documents' styles: font styles, border styles and sides, cursors
// and placements.

#include <cstdint>

namespace ombrel {

// Font-style set: bold 1, italic 2, underline 4, strike-out 8.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;

enum class TBorderStyle { bsNone, bsSingle, bsInSet, bsOutSet, bsDotted, bsDashed, bsCtrlInset };

// Border sides; a set holds bit (1 << ordinal) for each side.
enum class THTMLBorderSide { bsLeft, bsTop, bsRight, bsBottom };
using THTMLBorderSides = std::uint8_t;
constexpr THTMLBorderSides BorderSideBit(THTMLBorderSide S) {
    return static_cast<THTMLBorderSides>(1u << static_cast<unsigned>(S));
}
inline constexpr THTMLBorderSides AllBorderSides = 0x0F;

using TCursor = std::int16_t;

enum class TVerticalPlacement { vpNone, vpCentre, vpTopJustify, vpBottomJustify, vpJustify, vpRelative };
enum class THorizontalPlacement { hpNone, hpCentre, hpLeftJustify, hpRightJustify, hpJustify, hpRelative };

} // namespace ombrel
