// Widths, word wrap and line height of smooth text.

#include "SmoothTextLayout.h"

#include <canvas/Utf16.h>

namespace xpcontrols::detail {
namespace {

constexpr std::u16string_view LineBreak = u"\r\n";

// Letters here: ASCII letters and digits, "_", and every unit from U+00C0 on except the
// multiplication and division signs and the punctuation and space blocks; surrogates count as
// letters, so a pair is never cut.
bool IsWordUnit(char16_t C) {
    if ((C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z') || (C >= u'0' && C <= u'9') || C == u'_')
        return true;
    if (C < 0xC0 || C == 0xD7 || C == 0xF7)
        return false;
    return !(C >= 0x2000 && C <= 0x206F) && !(C >= 0x3000 && C <= 0x303F);
}

// At must lie inside the text, because Text[At] is read. "ab, c" splits into "ab", ",", " " and
// "c".
std::size_t TokenLength(std::u16string_view Text, std::size_t At) {
    if (Text.substr(At, 2) == LineBreak)
        return 2;
    // Moves on by a whole character rather than one unit, measured by how far ReadUtf16Char
    // advances Next.
    if (!IsWordUnit(Text[At])) {
        std::size_t Next = At;
        canvas::detail::ReadUtf16Char(Text, Next);
        return Next - At;
    }
    std::size_t End = At;
    while (End < Text.size() && IsWordUnit(Text[End]))
        ++End;
    return End - At;
}

std::u16string_view TrimTrailingBlanks(std::u16string_view Line) {
    while (!Line.empty() && Line.back() == u' ')
        Line.remove_suffix(1);
    return Line;
}

} // namespace

std::int32_t LineWidth(TGlyphSource& Glyphs, std::u16string_view Line) {
    std::int32_t Width = 0;
    std::size_t I = 0;
    while (I < Line.size()) {
        const TSmoothGlyph& G = Glyphs.Glyph(canvas::detail::ReadUtf16Char(Line, I));
        Width += I < Line.size() ? G.Advance : G.Width;
    }
    return Width;
}

std::int32_t LineWidthTrimmed(TGlyphSource& Glyphs, std::u16string_view Line) {
    return LineWidth(Glyphs, TrimTrailingBlanks(Line));
}

std::vector<TTextLine> WrapLines(TGlyphSource& Glyphs, std::u16string_view Text, std::int32_t Width, bool Multiline) {
    std::vector<TTextLine> Lines;
    if (Text.empty())
        return Lines;
    if (!Multiline) {
        Lines.push_back({0, Text.size()});
        return Lines;
    }
    std::size_t At = 0;
    while (At < Text.size()) {
        const std::size_t Start = At;
        std::size_t End = At;
        bool Broken = false;
        if (Width <= 0) {
            const std::size_t Break = Text.find(LineBreak, At);
            End = Break == std::u16string_view::npos ? Text.size() : Break;
            Broken = Break != std::u16string_view::npos;
        } else {
            while (End < Text.size()) {
                const std::size_t Token = TokenLength(Text, End);
                // A length of 2 alone is not enough, since a two-letter word has it too.
                if (Token == 2 && Text.substr(End, 2) == LineBreak) {
                    Broken = true;
                    break;
                }
                // End > Start lets the first token in however wide it is, otherwise the outer loop
                // would never move on. The whole line is measured anew each time because its last
                // character counts with its cell width, not its advance, so token widths can't
                // simply be added up.
                if (End > Start && LineWidthTrimmed(Glyphs, Text.substr(Start, End + Token - Start)) > Width)
                    break;
                End += Token;
            }
        }
        Lines.push_back({Start, End - Start});
        // Skipping the CR LF ends the loop when the text ends with one: "a\r\n" gives one line,
        // while "\r\na" gives an empty line and then "a".
        At = Broken ? End + 2 : End;
    }
    return Lines;
}

std::int32_t LineHeight(const TSetMetrics& Metrics, std::int32_t Spacing) {
    const std::int64_t Scaled = static_cast<std::int64_t>(Spacing) * Metrics.CellHeight;
    std::int64_t Whole = Scaled / 100;
    std::int64_t Rest = Scaled % 100;
    // C++ division cuts towards zero, so a negative spacing is brought to the floor with a rest of
    // 0 to 99. -150 becomes Whole -2 and Rest 50, and stays -2 because that is even; 2550 gives 25
    // and 50 and rounds up to 26.
    if (Rest < 0) {
        Rest += 100;
        --Whole;
    }
    if (Rest > 50 || (Rest == 50 && Whole % 2 != 0))
        ++Whole;
    return static_cast<std::int32_t>(Whole);
}

} // namespace xpcontrols::detail
