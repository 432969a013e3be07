// The style text of a band's record navigation bar ("visible:true;Buttons:FirstRecord,...")
// read into its settings, and the table of the bar's buttons (hints, sizes, extra controls).
// A value type and free functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

struct TNavigationBarStyle {
    bool fVisible = false;
    TAlignment fAlignment = TAlignment::taCenter;
    std::int32_t fSpacing, fMargin, fOffset; // micrometres
    std::string fButtons;                    // comma-separated identifiers
    TBorderStyle fBorderStyle = TBorderStyle::bsSingle;
    std::int32_t fBorderWidth; // micrometres
    bool fParentColor = true, fSmallImages = true;
    std::string fButtonStyle = "Round";
    std::int32_t fFontSize = 9;
    std::string fFontName = "Arial";
    TFontStyles fFontStyle = 0;
    bool fAutoFont = true;
    std::string fColorString, fBorderColorString, fFontColorString;

    TNavigationBarStyle();
    // Reads "name:value" entries separated by ";" (names in any case); entries without ":" and
    // unknown names are skipped, values are taken as written.
    void SetProperty_String(std::string_view StyleText);

    std::int32_t ButtonWidth(std::string_view Identifier) const; // micrometres
    std::int32_t ButtonHeight() const;                           // micrometres
    // The colour texts resolved (themed values through ThemeName) with their defaults: white,
    // no colour and black.
    TColor GetColor(std::string_view ThemeName) const;
    TColor GetBorderColor(std::string_view ThemeName) const;
    TColor GetFontColor(std::string_view ThemeName) const;
    void SetColor(TColor Value);
    void SetBorderColor(TColor Value);
    void SetFontColor(TColor Value);
};

// A themed value the theme knows, read as an integer (no colour when it is none); otherwise the
// text read as an integer, Default when it is none.
TColor ResolveColor(std::string_view Text, TColor Default, std::string_view ThemeName);
// The colour as six hexadecimal digits, red first ("FF0000" for 255).
std::string GetColorID(TColor Color);

// What a navigation-bar button adds beside its image.
enum class TNavigationExtra : std::uint8_t { neNone, neEdit, neLabel };

struct TNavigationButtonInfo {
    std::string Hint;
    std::int32_t SmallWidth, LargeWidth; // pixels
    TNavigationExtra Extra = TNavigationExtra::neNone;
    bool HasImage = true;
};

// The table entry of a button identifier (case as written); unknown identifiers get an empty
// hint and the ordinary size.
TNavigationButtonInfo NavigationButtonInfo(std::string_view Identifier);

} // namespace ombrel
