#pragma once
// CSS words for font styles, shared by the style builder and the rich-text converter.

#include <string_view>

#include <ombrel/runtime/StyleTypes.h>

namespace ombrel::detail {

inline std::string_view CssFontStyle(TFontStyles S) { return (S & fsItalic) ? "italic" : "normal"; }
inline std::string_view CssFontWeight(TFontStyles S) { return (S & fsBold) ? "bold" : "normal"; }
inline std::string_view CssTextDecoration(TFontStyles S) {
    const bool Under = S & fsUnderline, Strike = S & fsStrikeOut;
    return Under && Strike ? "underline line-through" : Under ? "underline" : Strike ? "line-through" : "none";
}

} // namespace ombrel::detail
