#pragma once
// Formatted text to HTML: a plain text plus a list of style runs, paragraphs and links becomes
// spans, divisions and anchors with inline styles.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

// The attributes a run or a paragraph has unless its format says otherwise.
struct TRichTextDefaultAttrs {
    std::string FontName;
    TColor FontColor = clBlack;
    std::int32_t FontSize = 0; // points
    TFontStyles FontStyle = 0;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

// Format is a comma-separated list of items "L(X:Y:name=value:...)": S style runs (N font
// name, S size, C colour, T style letters), P paragraphs (A alignment, F first indent, N
// bullet) and H links (X:Y:URL:target:parameters, "~" for the first ":" of each). X and Y are
// positions in Text counted in UTF-16 code units from 0. Only FormatType "HTML" converts; any
// other returns Text. Line breaks become "<br>". With EscapeText, every character of Text that
// is written has "&", "<", ">" and the double quote as entities (the positions still count the
// text as given); without it the text is written as it is.
std::u16string MakeRichText(std::u16string_view Text, std::string_view Format,
                            const TRichTextDefaultAttrs& DefaultAttrs, std::string_view FormatType,
                            bool EscapeText = false);

} // namespace ombrel
