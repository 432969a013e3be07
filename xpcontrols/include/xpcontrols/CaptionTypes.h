#pragma once
// What the caption painters take besides the text: alignment, layout, ellipsis kind and the
// caption flags (a 16-bit set, bit = the flag's ordinal). Plain values.

#include <cstdint>

namespace xpcontrols {

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };
enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TEllipsisPosition { epNone, epPathEllipsis, epEndEllipsis, epWordEllipsis };

using TXPDrawCaptionFlags = std::uint16_t;
inline constexpr TXPDrawCaptionFlags dcfFocusRect = 1u << 0;
inline constexpr TXPDrawCaptionFlags dcfSunkenDisabled = 1u << 1;
inline constexpr TXPDrawCaptionFlags dcfMultiline = 1u << 2;
inline constexpr TXPDrawCaptionFlags dcfNoPrefix = 1u << 3;
inline constexpr TXPDrawCaptionFlags dcfSmoothText = 1u << 4;
inline constexpr TXPDrawCaptionFlags dcfVertical = 1u << 5;
inline constexpr TXPDrawCaptionFlags dcfVertClockwise = 1u << 6;
inline constexpr TXPDrawCaptionFlags dcfNoClipping = 1u << 7;
inline constexpr TXPDrawCaptionFlags dcfCustomUnderline = 1u << 8;

} // namespace xpcontrols
