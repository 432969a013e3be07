#pragma once
// Reading UTF-16 text one code point at a time, as the canvas and the controls' text count it.

#include <cstddef>
#include <string_view>

namespace canvas::detail {

inline constexpr char32_t ReplacementChar = 0xFFFD;

// The code point at S[I], advancing I past it: a surrogate pair is one code point, a lone
// surrogate reads as U+FFFD.
inline char32_t ReadUtf16Char(std::u16string_view S, std::size_t& I) {
    const char32_t C = S[I++];
    if (C < 0xD800 || C > 0xDFFF)
        return C;
    if (C <= 0xDBFF && I < S.size() && S[I] >= 0xDC00 && S[I] <= 0xDFFF)
        return 0x10000 + ((C - 0xD800) << 10) + (S[I++] - 0xDC00);
    return ReplacementChar;
}

} // namespace canvas::detail
