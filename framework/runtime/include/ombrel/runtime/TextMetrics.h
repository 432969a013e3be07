#pragma once
// Heights of texts drawn with a font, measured through the font service.

#include <cstdint>
#include <string_view>

namespace ombrel {

// The height in pixels that the UTF-8 text S takes in a box MaxWidth pixels wide, with the
// font FontFamily of height FontSize (a font height field: negative for the character height),
// bold b and italic i (u and st, underline and strike-out, change no metric). With Wordwrap,
// lines break at CR, LF and CR LF and between words that do not fit (a word wider than the
// box keeps a line of its own); otherwise the text is one line. An empty text is one line high.
// 0 when no font is installed.
std::int32_t GetMultLineTextHeight(std::string_view S, std::int32_t MaxWidth, std::string_view FontFamily,
                                   std::int32_t FontSize, bool b, bool i, bool u, bool st, bool Wordwrap);

} // namespace ombrel
