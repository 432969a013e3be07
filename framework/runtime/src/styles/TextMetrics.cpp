// Text heights: lines laid out with the font service's advance widths.

#include <ombrel/runtime/TextMetrics.h>

#include <canvas/FontService.h>

#include <algorithm>
#include <cstdint>

#include "text/Utf8.h"

namespace ombrel {
namespace {

using canvas::TSizedFont;

// Sum of the advance widths of a UTF-8 text; bad sequences count as U+FFFD.
std::int32_t Utf8Width(TSizedFont& Font, std::string_view Text) {
    std::int32_t Width = 0;
    std::size_t I = 0;
    while (I < Text.size()) {
        const char32_t C = detail::ReadUtf8Char(Text, I);
        Width += Font.Advance(C == detail::BadSequence ? 0xFFFD : C);
    }
    return Width;
}

// Lines of one paragraph (a text without line breaks) broken between words to fit MaxWidth.
std::int32_t WrappedLines(TSizedFont& Font, std::string_view Paragraph, std::int32_t MaxWidth) {
    const std::int32_t Blank = Utf8Width(Font, " ");
    std::int32_t Lines = 1;
    std::int32_t LineWidth = 0; // of the words on the line and the blanks between them
    std::int32_t PendingBlanks = 0;
    bool LineHasWord = false;
    std::size_t I = 0;
    while (I < Paragraph.size()) {
        if (Paragraph[I] == ' ') {
            ++PendingBlanks;
            ++I;
            continue;
        }
        std::size_t End = Paragraph.find(' ', I);
        if (End == std::string_view::npos)
            End = Paragraph.size();
        const std::int32_t Word = Utf8Width(Font, Paragraph.substr(I, End - I));
        const std::int32_t Needed = LineWidth + PendingBlanks * Blank + Word;
        if (LineHasWord && Needed > MaxWidth) {
            ++Lines;
            LineWidth = Word;
        } else {
            LineWidth = Needed;
        }
        LineHasWord = true;
        PendingBlanks = 0;
        I = End;
    }
    return Lines;
}

} // namespace

std::int32_t GetMultLineTextHeight(std::string_view S, std::int32_t MaxWidth, std::string_view FontFamily,
                                   std::int32_t FontSize, bool b, bool i, bool /*u*/, bool /*st*/, bool Wordwrap) {
    auto Font = canvas::FontService().Open({std::string(FontFamily), FontSize, b, i});
    if (!Font)
        return 0;
    const std::int32_t LineHeight = Font->Metrics().Height;
    if (!Wordwrap)
        return LineHeight;

    std::int64_t Lines = 0;
    std::size_t Start = 0;
    while (true) {
        const std::size_t Break = S.find_first_of("\r\n", Start);
        const std::size_t End = Break == std::string_view::npos ? S.size() : Break;
        Lines += WrappedLines(*Font, S.substr(Start, End - Start), MaxWidth);
        if (Break == std::string_view::npos)
            break;
        Start = Break + 1;
        if (S[Break] == '\r' && Start < S.size() && S[Start] == '\n')
            ++Start;
    }
    return static_cast<std::int32_t>(std::min<std::int64_t>(Lines * LineHeight, INT32_MAX));
}

} // namespace ombrel
