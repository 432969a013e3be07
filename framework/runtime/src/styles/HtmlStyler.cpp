// CSS style attributes: declarations for colours, fonts, backgrounds and borders.

#include <ombrel/runtime/HtmlStyler.h>

#include <ombrel/runtime/FacadeNumbers.h>

#include "CssWords.h"

namespace ombrel {

// The semicolon goes before a declaration and only when one is already there, so Content never
// starts with a separator this method added.
void THtmlStyler::AddString(std::string_view N, std::string_view V) {
    if (!Content.empty())
        Content += ';';
    Content.append(N).append(":").append(V);
}

// clNone means "not set" and leaves the declaration out altogether, so the element keeps the
// colour it would have had.
void THtmlStyler::AddColor(std::string_view N, TColor C) {
    if (C != clNone)
        AddString(N, ColorToHtmlHex(C));
}

// Repeat and position mean nothing without an image, so an empty aImage adds no declaration at
// all.
void THtmlStyler::SetBackground(std::string_view aImage, std::string_view aRepeat, std::string_view aPosition) {
    if (aImage.empty())
        return;
    AddString("background-image", "url('" + std::string(aImage) + "')");
    AddString("background-repeat", aRepeat.empty() ? std::string_view("no-repeat") : aRepeat);
    if (!aPosition.empty())
        AddString("background-position", aPosition);
}

void THtmlStyler::SetFont(const TFont& Font) {
    SetFontExt(Font.GetName(), Font.GetProperty_Size(), Font.GetStyle(), Font.GetColor());
}

// Height is a size in points, as SetFont passes it; -1 leaves font-size out. The three style words
// are written even when they are "normal" or "none", which overrides inherited styles.
void THtmlStyler::SetFontExt(std::string_view Name, std::int32_t Height, TFontStyles Style, TColor Color) {
    // Single quotes, because Get puts the whole content between double quotes.
    AddString("font-family", "'" + std::string(Name) + "'");
    AddColor("color", Color);
    if (Height != -1)
        AddString("font-size", IntToStr(Height) + "pt");
    AddString("font-style", detail::CssFontStyle(Style));
    AddString("font-weight", detail::CssFontWeight(Style));
    AddString("text-decoration", detail::CssTextDecoration(Style));
}

void THtmlStyler::SetBorder(TColor Color, double Width, TBorderStyle BorderStyle, THTMLBorderSides Sides,
                            bool Transparent) {
    const std::string ColorText = Transparent ? "transparent" : ColorToHtmlHex(Color);
    // Only the inset and outset styles use the two shades, which lie 40 brightness steps below and
    // above Color.
    const std::string Darker = Transparent ? "transparent" : ColorToHtmlHex(ChangeColorBrightness(Color, -40));
    const std::string Lighter = Transparent ? "transparent" : ColorToHtmlHex(ChangeColorBrightness(Color, 40));
    const std::string WidthText = FloatToStr(Width) + CoordUnit;

    const char* StyleWord = nullptr;
    switch (BorderStyle) {
    case TBorderStyle::bsSingle:
        StyleWord = "solid";
        break;
    case TBorderStyle::bsDotted:
        StyleWord = "dotted";
        break;
    case TBorderStyle::bsDashed:
        StyleWord = "dashed";
        break;
    default:
        break;
    }
    // Four equal sides fit into one "border" declaration. Styles without a StyleWord go on to the
    // loop even when all sides are wanted.
    if (StyleWord && (Sides & AllBorderSides) == AllBorderSides) {
        AddString("border", ColorText + " " + WidthText + " " + StyleWord);
        return;
    }

    struct Side {
        THTMLBorderSide Which;
        const char* Name;
        bool DarkWhenInSet;
    };
    // The table's order is the order in which the declarations are written.
    static constexpr Side Order[] = {
        {THTMLBorderSide::bsLeft, "border-left", true},
        {THTMLBorderSide::bsBottom, "border-bottom", false},
        {THTMLBorderSide::bsRight, "border-right", false},
        {THTMLBorderSide::bsTop, "border-top", true},
    };
    for (const auto& S : Order) {
        if (!(Sides & BorderSideBit(S.Which)))
            continue;
        switch (BorderStyle) {
        case TBorderStyle::bsNone:
            AddString("border-style", "none");
            break;
        case TBorderStyle::bsInSet:
        case TBorderStyle::bsOutSet: {
            // Left and top are dark for an inset border, bottom and right for an outset one. For
            // bsBottom with bsOutSet, false == false gives dark; with bsInSet, false == true gives
            // light.
            const bool Dark = S.DarkWhenInSet == (BorderStyle == TBorderStyle::bsInSet);
            AddString(S.Name, (Dark ? Darker : Lighter) + " " + WidthText + " solid");
            break;
        }
        case TBorderStyle::bsCtrlInset:
            AddString("border-style", "inset");
            AddString("border-width", "2");
            break;
        // StyleWord must be set by the time control gets here. The single, dotted and dashed
        // styles set it above and arrive when only some sides are wanted.
        default:
            AddString(S.Name, ColorText + " " + WidthText + " " + StyleWord);
        }
    }
}

std::string THtmlStyler::Get() const { return "style=\"" + Content + "\""; }

// A value outside the enumeration also gives "left"; the rich-text converter relies on this when
// it casts a number from its format.
std::string GetHTMLAlignment(TAlignment Alignment) {
    switch (Alignment) {
    case TAlignment::taRightJustify:
        return "right";
    case TAlignment::taCenter:
        return "center";
    default:
        return "left";
    }
}

} // namespace ombrel
