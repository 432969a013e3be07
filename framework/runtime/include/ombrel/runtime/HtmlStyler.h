#pragma once
// Builds the value of an HTML style attribute, one CSS declaration at a time, from colours,
// fonts, backgrounds and borders.

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/FacadeTypes.h>
#include <ombrel/runtime/Font.h>
#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

class THtmlStyler {
public:
    std::string Content;          // the declarations so far, separated by ";"
    std::string CoordUnit = "px"; // unit of border widths

    void AddString(std::string_view N, std::string_view V);
    // Nothing for clNone.
    void AddColor(std::string_view N, TColor C);
    // Only when aImage is not empty; the repeat is "no-repeat" when empty.
    void SetBackground(std::string_view aImage, std::string_view aRepeat, std::string_view aPosition);
    void SetFont(const TFont& Font);
    // Height in points; -1 leaves out the size.
    void SetFontExt(std::string_view Name, std::int32_t Height, TFontStyles Style, TColor Color);
    void SetBorder(TColor Color, double Width, TBorderStyle BorderStyle, THTMLBorderSides Sides, bool Transparent);
    // The complete attribute: style="<Content>".
    std::string Get() const;
};

// "right", "center" or "left".
std::string GetHTMLAlignment(TAlignment Alignment);

} // namespace ombrel
