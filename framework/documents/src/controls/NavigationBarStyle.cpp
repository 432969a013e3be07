// The navigation bar's style text and button table.

#include "NavigationBarStyle.h"

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>

namespace ombrel {

namespace {

// Turns the style text of a navigation bar into settings and derives button sizes and colours from
// them. The constructor sets the defaults and SetProperty_String replaces just the settings its
// text names, so texts read one after another add up. Colours stay text until a getter is called
// with a theme name, because a themed value can be resolved only then. The button table holds
// pixels, which the size methods convert to the micrometres used by the other lengths.
bool BooleanValue(std::string_view Value) { return StringsEqual(Value, "true"); }

// Names must match in exact case. Any other text, "taLeftJustify" included, gives left alignment,
// so a misspelt value moves the bar away from its centred default.
TAlignment AlignmentValue(std::string_view Value) {
    if (Value == "taCenter")
        return TAlignment::taCenter;
    if (Value == "taRightJustify")
        return TAlignment::taRightJustify;
    if (Value == "taJustify")
        return TAlignment::taJustify;
    return TAlignment::taLeftJustify;
}

// The last two rows are further names for the inset and the single border. An unknown name gives
// no border, not the single border the bar starts with.
TBorderStyle BorderStyleValue(std::string_view Value) {
    static const struct {
        std::string_view Name;
        TBorderStyle Style;
    } Styles[] = {{"bsNone", TBorderStyle::bsNone},     {"bsDotted", TBorderStyle::bsDotted},
                  {"bsDashed", TBorderStyle::bsDashed}, {"bsSingle", TBorderStyle::bsSingle},
                  {"bsInSet", TBorderStyle::bsInSet},   {"bsOutSet", TBorderStyle::bsOutSet},
                  {"bbs3D", TBorderStyle::bsInSet},     {"bbsFlat", TBorderStyle::bsSingle}};
    for (const auto& S : Styles)
        if (Value == S.Name)
            return S.Style;
    return TBorderStyle::bsNone;
}

// Looks for lower-case words anywhere in the value, so "bold,italic" sets two flags whatever
// separates them, and a text with none of the words clears the style.
TFontStyles FontStyleValue(std::string_view Value) {
    TFontStyles Styles = 0;
    if (Value.find("bold") != std::string_view::npos)
        Styles |= fsBold;
    if (Value.find("italic") != std::string_view::npos)
        Styles |= fsItalic;
    if (Value.find("underline") != std::string_view::npos)
        Styles |= fsUnderline;
    if (Value.find("strikeout") != std::string_view::npos)
        Styles |= fsStrikeOut;
    return Styles;
}

} // namespace

// Colours are kept as decimal text, the form ResolveColor reads back: 0xFFFFFF is stored as
// "16777215".
TNavigationBarStyle::TNavigationBarStyle()
    : fSpacing(Pixel(5)), fMargin(Pixel(2)), fOffset(Pixel(2)), fBorderWidth(Pixel(1)),
      fColorString(IntToStr(0xFFFFFF)), fBorderColorString(IntToStr(0xC0C0C0)), fFontColorString(IntToStr(0xC0C0C0)) {}

void TNavigationBarStyle::SetProperty_String(std::string_view StyleText) {
    while (!StyleText.empty()) {
        const std::size_t End = StyleText.find(';');
        const std::string_view Entry = StyleText.substr(0, End);
        // After the last entry, or a closing ";", the rest is empty and the loop ends.
        StyleText = End == std::string_view::npos ? std::string_view() : StyleText.substr(End + 1);
        // The first colon divides the entry, so a value may itself contain colons.
        const std::size_t Colon = Entry.find(':');
        if (Colon == std::string_view::npos)
            continue;
        const std::string_view Name = Entry.substr(0, Colon), Value = Entry.substr(Colon + 1);
        const auto Is = [&](std::string_view N) { return StringsEqual(Name, N); };
        // A name given twice keeps its last value. A font size that is not a number leaves the
        // earlier size in place, whereas an unknown alignment or border style is replaced by its
        // fallback.
        if (Is("visible"))
            fVisible = BooleanValue(Value);
        else if (Is("Alignment"))
            fAlignment = AlignmentValue(Value);
        else if (Is("Spacing"))
            fSpacing = GetCoordFromPixelStr(Value);
        else if (Is("Margin"))
            fMargin = GetCoordFromPixelStr(Value);
        else if (Is("Offset"))
            fOffset = GetCoordFromPixelStr(Value);
        else if (Is("BorderWidth"))
            fBorderWidth = GetCoordFromPixelStr(Value);
        else if (Is("Color"))
            fColorString = std::string(Value);
        else if (Is("BorderColor"))
            fBorderColorString = std::string(Value);
        else if (Is("FontColor"))
            fFontColorString = std::string(Value);
        else if (Is("ParentColor"))
            fParentColor = BooleanValue(Value);
        else if (Is("SmallImages"))
            fSmallImages = BooleanValue(Value);
        else if (Is("AutoFont"))
            fAutoFont = BooleanValue(Value);
        else if (Is("Buttons"))
            fButtons = std::string(Value);
        else if (Is("ButtonStyle"))
            fButtonStyle = std::string(Value);
        else if (Is("BorderStyle"))
            fBorderStyle = BorderStyleValue(Value);
        else if (Is("FontSize"))
            fFontSize = StrToIntDef(Value, fFontSize);
        else if (Is("FontName"))
            fFontName = std::string(Value);
        else if (Is("FontStyle"))
            fFontStyle = FontStyleValue(Value);
    }
}

TNavigationButtonInfo NavigationButtonInfo(std::string_view Identifier) {
    static const struct {
        std::string_view Identifier, Hint;
        bool Wide;
        TNavigationExtra Extra;
    } Buttons[] = {
        {"FirstRecord", "First Record", false, TNavigationExtra::neNone},
        {"PreviousRecord", "Previous Record", false, TNavigationExtra::neNone},
        {"NextRecord", "Next Record", false, TNavigationExtra::neNone},
        {"LastRecord", "Last Record", false, TNavigationExtra::neNone},
        {"FirstPage", "First Page", false, TNavigationExtra::neNone},
        {"PreviousPage", "Previous Page", false, TNavigationExtra::neNone},
        {"NextPage", "Next Page", false, TNavigationExtra::neNone},
        {"LastPage", "Last Page", false, TNavigationExtra::neNone},
        {"CurrentRecord", "Current Record", true, TNavigationExtra::neEdit},
        {"RecordCount", "Record Count", true, TNavigationExtra::neLabel},
        {"CurrentPage", "Current Page", true, TNavigationExtra::neEdit},
        {"PageCount", "Page Count", true, TNavigationExtra::neLabel},
        {"Refresh", "Refresh", false, TNavigationExtra::neNone},
        {"Submit", "Submit", false, TNavigationExtra::neNone},
        {"Separator", "Separator", false, TNavigationExtra::neNone},
        {"NewRecord", "New Record", false, TNavigationExtra::neNone},
        {"DeleteRecord", "Delete Record", false, TNavigationExtra::neNone},
        {"EditRecord", "Edit Record", false, TNavigationExtra::neNone},
        {"Cancel", "Cancel Edit/Clear Filter", false, TNavigationExtra::neNone},
        {"Menu", "Define/Apply Filter", false, TNavigationExtra::neNone},
    };
    // A space is a gap of 5 pixels in both sizes, and the only identifier here without an image.
    if (Identifier == "Space")
        return {"Space", 5, 5, TNavigationExtra::neNone, false};
    // "CurrentPage" is wide and gives 44 and 60 pixels with an edit; "NextPage" gives 20 and 28
    // with nothing beside the image.
    for (const auto& B : Buttons)
        if (B.Identifier == Identifier)
            return {std::string(B.Hint), B.Wide ? 44 : 20, B.Wide ? 60 : 28, B.Extra, true};
    return {"", 20, 28, TNavigationExtra::neNone, true};
}

std::int32_t TNavigationBarStyle::ButtonWidth(std::string_view Identifier) const {
    const TNavigationButtonInfo Info = NavigationButtonInfo(Identifier);
    return Pixel(fSmallImages ? Info.SmallWidth : Info.LargeWidth);
}

// The same 20 and 28 pixels as an ordinary button's width, so these buttons are square; a change
// here belongs in NavigationButtonInfo too.
std::int32_t TNavigationBarStyle::ButtonHeight() const { return Pixel(fSmallImages ? 20 : 28); }

TColor ResolveColor(std::string_view Text, TColor Default, std::string_view ThemeName) {
    std::string Value;
    // Value is used only when the theme knows the name, and then a value that is no integer gives
    // clNone, not Default. A themed name the theme does not know goes on to the plain reading
    // below, where Default applies if it is no integer.
    if (Theme_IsThemedValue(Text) && Theme_GetThemedValue(ThemeName, Text, Value))
        return StrToIntDef(Value, clNone);
    return StrToIntDef(Text, Default);
}

std::string GetColorID(TColor Color) {
    const std::string Hex = ColorToHtmlHex(Color);
    // Drops the leading "#". The empty text has to be returned as it is, because substr(1) on it
    // would throw.
    return Hex.empty() ? Hex : Hex.substr(1);
}

TColor TNavigationBarStyle::GetColor(std::string_view ThemeName) const {
    return ResolveColor(fColorString, 0xFFFFFF, ThemeName);
}
TColor TNavigationBarStyle::GetBorderColor(std::string_view ThemeName) const {
    return ResolveColor(fBorderColorString, clNone, ThemeName);
}
TColor TNavigationBarStyle::GetFontColor(std::string_view ThemeName) const {
    return ResolveColor(fFontColorString, 0, ThemeName);
}
// The setters write a plain number as text, which replaces a themed name; from then on the colour
// no longer follows the theme.
void TNavigationBarStyle::SetColor(TColor Value) { fColorString = IntToStr(Value); }
void TNavigationBarStyle::SetBorderColor(TColor Value) { fBorderColorString = IntToStr(Value); }
void TNavigationBarStyle::SetFontColor(TColor Value) { fFontColorString = IntToStr(Value); }

} // namespace ombrel
