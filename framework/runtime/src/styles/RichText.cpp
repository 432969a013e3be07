// Formatted text to HTML spans, divisions and anchors.

#include <ombrel/runtime/RichText.h>

#include <algorithm>
#include <optional>
#include <vector>

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Font.h>
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/runtime/TextHelpers.h>

#include "CssWords.h"

namespace ombrel {
namespace {

// One entry of the format: H for a link, S for a styled run, P for a paragraph. X and Y are the
// start and end positions in the text, with Y exclusive.
struct FormatItem {
    char Kind; // upper case
    std::int32_t X, Y;
    std::string Rest; // the attributes after X and Y
};

// X and Y are compared with the positions of runs and must equal them exactly for the anchor tags
// to be written.
struct Hyperlink {
    std::int32_t X, Y;
    std::string URL, Target;
};

struct RunAttrs {
    std::string FontName;
    std::int32_t FontSize;
    TColor FontColor;
    TFontStyles FontStyle;
};

// Alignment is the ordinal of a TAlignment, and a Bullet of 1 makes the paragraph a list item.
struct ParagraphAttrs {
    std::int32_t Alignment, Indent, Bullet;
};

std::u16string Widen(std::string_view S) { return AnsiStringToWideString(S, "UTF-8", false); }

// Splits "K(x y rest)" into its parts. An entry without an opening parenthesis keeps its letter,
// with both positions 0 and no attributes; an empty entry gives no item.
std::optional<FormatItem> ReadItem(std::string_view Item) {
    if (Item.empty())
        return std::nullopt;
    char Kind = Item.front();
    if (Kind >= 'a' && Kind <= 'z')
        Kind = static_cast<char>(Kind - 'a' + 'A');
    const std::size_t Open = Item.find('(');
    if (Open == std::string_view::npos)
        return FormatItem{Kind, 0, 0, {}};
    // Searching from the end keeps parentheses inside the attributes intact. Without a closing
    // one, the rest of the entry is taken.
    const std::size_t Close = Item.rfind(')');
    std::string Inner(Item.substr(Open + 1, Close == std::string_view::npos || Close < Open ? std::string_view::npos
                                                                                            : Close - Open - 1));
    FormatItem R{Kind, 0, 0, {}};
    // These calls must stay in this order, since each takes its number off the front of Inner and
    // what remains is the attributes.
    R.X = GetNextAttrAsInteger(Inner);
    R.Y = GetNextAttrAsInteger(Inner);
    R.Rest = std::move(Inner);
    return R;
}

Hyperlink ReadLink(const FormatItem& Item) {
    std::string Rest = Item.Rest;
    Hyperlink L{Item.X, Item.Y, {}, {}};
    L.URL = ReplaceChar(GetNextAttr(Rest), '~', ':');
    L.Target = ReplaceChar(GetNextAttr(Rest), '~', ':');
    return L;
}

// Compares after ReadLink has restored the colons, so "Self~_" in the format arrives here as
// "Self:_". Other targets, including an empty one, give "_Self".
std::string LinkTarget(std::string_view Target) {
    if (Target == "Self:_")
        return "_blank";
    if (Target == "Top:_")
        return "_top";
    return "_Self";
}

// The declarations of a run whose attributes differ from the defaults.
std::string RunStyle(const RunAttrs& A, const TRichTextDefaultAttrs& D) {
    std::string Style;
    if (AnsiCompareText(A.FontName, D.FontName) != 0)
        Style += "font-family:'" + A.FontName + "';";
    if (A.FontSize != D.FontSize)
        Style += "font-size:" + IntToStr(A.FontSize) + "pt;";
    if (A.FontColor != D.FontColor)
        Style += "color:" + ColorToHtmlHex(A.FontColor) + ";";
    // One differing style bit writes all three declarations. A run that isn't bold inside bold
    // defaults thus gets an explicit "font-weight:normal".
    if (A.FontStyle != D.FontStyle) {
        const auto Decoration = detail::CssTextDecoration(A.FontStyle);
        Style += "font-style:" + std::string(detail::CssFontStyle(A.FontStyle)) + ";";
        Style += "font-weight:" + std::string(detail::CssFontWeight(A.FontStyle)) + ";";
        // The last declaration ends with a semicolon except for "none".
        Style += "text-decoration:" + std::string(Decoration) + (Decoration == "none" ? "" : ";");
    }
    return Style;
}

// The text with "&", "<", ">" and the double quote as entities (the controls' escape).
std::u16string EscapeHtmlText(std::u16string_view Text) {
    std::u16string Out;
    Out.reserve(Text.size());
    for (char16_t C : Text) {
        switch (C) {
        case u'&':
            Out += u"&amp;";
            break;
        case u'<':
            Out += u"&lt;";
            break;
        case u'>':
            Out += u"&gt;";
            break;
        case u'"':
            Out += u"&quot;";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

// Walks the text once from front to back. FCurrent marks how far it has been written; StyleRun
// collects output in FParagraph, Paragraph wraps that and moves it to FResult, and Finish adds
// what is left. Links must be added before the first run. The text and the defaults are only
// referred to, so both must outlive the writer.
class RichTextWriter {
public:
    RichTextWriter(std::u16string_view Text, const TRichTextDefaultAttrs& Defaults, bool Escape)
        : FText(Text), FEscape(Escape),
          FDefaults(Defaults), FLastRun{Defaults.FontName, Defaults.FontSize, Defaults.FontColor, Defaults.FontStyle},
          FLastParagraph{static_cast<std::int32_t>(Defaults.Alignment), 0, 0} {}

    void AddLink(Hyperlink Link) { FLinks.push_back(std::move(Link)); }

    void StyleRun(const FormatItem& Item) {
        const std::size_t X = Clamp(Item.X), Y = std::max(X, Clamp(Item.Y));
        // Text between the last position and the run goes out unstyled. In "Hello world" a first
        // run from 6 to 11 puts out "Hello " plain, then "world" as the run.
        std::u16string Out = Slice(FCurrent, X);
        const std::u16string Run = Slice(X, Y);
        FCurrent = Y;

        // An attribute the item doesn't name takes the default, while one named without a value
        // repeats that of the previous run. The loop below ends because GetNextParam shortens
        // Rest.
        RunAttrs A{FDefaults.FontName, FDefaults.FontSize, FDefaults.FontColor, FDefaults.FontStyle};
        std::string Rest = Item.Rest, Name, Value;
        while (!Rest.empty()) {
            GetNextParam(Rest, Name, Value);
            if (Name == "N")
                A.FontName = Value.empty() ? FLastRun.FontName : Value;
            else if (Name == "S")
                A.FontSize = Value.empty() ? FLastRun.FontSize : StrToInt(Value);
            else if (Name == "C")
                A.FontColor = Value.empty() ? FLastRun.FontColor : StrToInt(Value);
            else if (Name == "T")
                A.FontStyle = Value.empty() ? FLastRun.FontStyle : GetStyleFromStr(Value);
        }

        // A link may span several runs. With a link from 0 to 10 and runs 0 to 4 and 4 to 10, the
        // anchor opens before the first run and closes after the second.
        const auto Starts =
            std::find_if(FLinks.begin(), FLinks.end(), [&](const Hyperlink& L) { return L.X == Item.X; });
        if (Starts != FLinks.end())
            Out += Widen("<a target=\"" + LinkTarget(Starts->Target) + "\" href=\"" + Starts->URL + "\">");
        const std::string Style = RunStyle(A, FDefaults);
        if (!Style.empty())
            Out += Widen("<span style=\"" + Style + "\">") + Run + u"</span>";
        else
            Out += Run;
        if (std::any_of(FLinks.begin(), FLinks.end(), [&](const Hyperlink& L) { return L.Y == Item.Y; }))
            Out += u"</a>";
        // Stores the resolved attributes, so a chain of runs with empty values carries the same
        // setting along.
        FLastRun = std::move(A);
        FParagraph += Out;
    }

    // Closes a paragraph at Y: its body is the collected runs plus the plain text after them. X
    // isn't consulted, because the paragraph starts where the previous one ended.
    void Paragraph(const FormatItem& Item) {
        const std::size_t Y = std::max(FCurrent, Clamp(Item.Y));
        const std::u16string Body = FParagraph + Slice(FCurrent, Y);
        FCurrent = Y;

        ParagraphAttrs A{static_cast<std::int32_t>(FDefaults.Alignment), 0, 0};
        std::string Rest = Item.Rest, Name, Value;
        while (!Rest.empty()) {
            GetNextParam(Rest, Name, Value);
            if (Name == "A")
                A.Alignment = Value.empty() ? FLastParagraph.Alignment : StrToInt(Value);
            else if (Name == "F")
                A.Indent = Value.empty() ? FLastParagraph.Indent : StrToInt(Value);
            else if (Name == "N")
                A.Bullet = Value.empty() ? FLastParagraph.Bullet : StrToInt(Value);
        }
        const std::string Open = "<div style=\"text-align:" + GetHTMLAlignment(static_cast<TAlignment>(A.Alignment)) +
                                 ";margin-left:" + IntToStr(A.Indent) + "\">";
        if (A.Bullet == 1)
            FResult += Widen(Open + "<ul><li>") + Body + u"</li></ul></div>";
        else
            FResult += Widen(Open) + Body + u"</div>";
        FParagraph.clear();
        FLastParagraph = A;
    }

    // Text and runs after the last paragraph item are added without a division around them.
    std::u16string Finish() {
        FResult += FParagraph;
        FResult += Slice(FCurrent, FText.size());
        return FResult;
    }

private:
    // Positions outside the text move to its nearest end: in a text of 11 units, -3 becomes 0 and
    // 50 becomes 11. The 64-bit comparison keeps a negative position from turning into a huge
    // unsigned one.
    std::size_t Clamp(std::int32_t Pos) const {
        return static_cast<std::size_t>(std::clamp<std::int64_t>(Pos, 0, static_cast<std::int64_t>(FText.size())));
    }
    // Positions count the text as given; only what is written is escaped.
    std::u16string Slice(std::size_t From, std::size_t To) const {
        // Also keeps To - From from wrapping round when a position lies behind FCurrent.
        if (From >= To)
            return {};
        std::u16string_view Part = FText.substr(From, To - From);
        return FEscape ? EscapeHtmlText(Part) : std::u16string(Part);
    }

    std::u16string_view FText;
    bool FEscape;
    const TRichTextDefaultAttrs& FDefaults;
    std::vector<Hyperlink> FLinks;
    std::size_t FCurrent = 0;
    std::u16string FParagraph, FResult;
    RunAttrs FLastRun;
    ParagraphAttrs FLastParagraph;
};

// A CR LF pair gives one break, as does a single LF; a CR on its own is copied.
std::u16string ReplaceBreaks(std::u16string S) {
    std::u16string Out;
    Out.reserve(S.size());
    for (std::size_t I = 0; I < S.size(); ++I) {
        if (S[I] == u'\r' && I + 1 < S.size() && S[I + 1] == u'\n') {
            Out += u"<br>";
            ++I;
        } else if (S[I] == u'\n') {
            Out += u"<br>";
        } else {
            Out += S[I];
        }
    }
    return Out;
}

} // namespace

std::u16string MakeRichText(std::u16string_view Text, std::string_view Format,
                            const TRichTextDefaultAttrs& DefaultAttrs, std::string_view FormatType, bool EscapeText) {
    if (Text.empty())
        return {};
    // EscapeText has no effect for other format types: their text comes back as it is.
    if (FormatType != "HTML")
        return std::u16string(Text);
    std::vector<std::string> Items;
    SetDelimitedText(Items, Format, ',');
    // Without format items the line breaks stay as they are, since ReplaceBreaks runs only on the
    // writer's result.
    if (Items.empty())
        return EscapeText ? EscapeHtmlText(Text) : std::u16string(Text);

    std::vector<FormatItem> Parsed;
    for (const auto& I : Items)
        if (auto Item = ReadItem(I))
            Parsed.push_back(std::move(*Item));

    RichTextWriter Writer(Text, DefaultAttrs, EscapeText);
    // Links are collected in a pass of their own, because StyleRun looks them up and an H item may
    // stand after the runs it covers.
    for (const auto& Item : Parsed)
        if (Item.Kind == 'H')
            Writer.AddLink(ReadLink(Item));
    // Items are handled in the order of the format and aren't sorted, so runs must precede the
    // paragraph item that closes them.
    for (const auto& Item : Parsed) {
        if (Item.Kind == 'S')
            Writer.StyleRun(Item);
        else if (Item.Kind == 'P')
            Writer.Paragraph(Item);
    }
    // Breaks come last: inserted earlier, they would shift the positions the items count by, and
    // escaping would turn the tags into visible text.
    return ReplaceBreaks(Writer.Finish());
}

} // namespace ombrel
