#pragma once
// Measuring and wrapping smooth text: line widths from the cached glyphs, word wrap into lines
// given as ranges of the text, the line height with its spacing. GUI thread.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "SmoothGlyphs.h"

namespace xpcontrols::detail {

// A line as a range of UTF-16 units of the text (its line break not included).
struct TTextLine {
    std::size_t Start = 0;
    std::size_t Length = 0;
};

// Advances of every character but the last plus the cell width of the last; 0 for no text.
std::int32_t LineWidth(TGlyphSource& Glyphs, std::u16string_view Line);
// The same without the line's trailing blanks.
std::int32_t LineWidthTrimmed(TGlyphSource& Glyphs, std::u16string_view Line);

// Without Multiline the whole text is one line. Otherwise lines end at each CR LF and, when
// Width > 0, before the first token that would make the line (less its trailing blanks) wider
// than Width; a token is a CR LF, a run of letters, digits and "_", or any other character, and
// every line gets at least one. An empty text has no lines.
std::vector<TTextLine> WrapLines(TGlyphSource& Glyphs, std::u16string_view Text, std::int32_t Width, bool Multiline);

// round(Spacing * cell height / 100), halves to even.
std::int32_t LineHeight(const TSetMetrics& Metrics, std::int32_t Spacing);

} // namespace xpcontrols::detail
