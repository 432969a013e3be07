#pragma once
// The font of a document element: name, style, colour and height in pixels at 96 dots per
// inch (negative for a character height), with the size in points derived from the height.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/StyleTypes.h>

namespace ombrel {

class TFont {
public:
    static constexpr std::int32_t HeightNotSet = -1;

    const std::string& GetName() const { return fName; }
    void SetName(std::string_view Value) { fName = std::string(Value); }
    TFontStyles GetStyle() const { return fStyle; }
    void SetStyle(TFontStyles Value) { fStyle = Value; }
    TColor GetColor() const { return fColor; }
    void SetColor(TColor Value) { fColor = Value; }
    std::int32_t GetHeight() const { return fHeight; }
    void SetHeight(std::int32_t Value) { fHeight = Value; }
    // Points: 8 while the height is not set.
    std::int32_t GetProperty_Size() const;
    void SetProperty_Size(std::int32_t Value);
    const std::vector<std::string>& GetProperties() const { return fProperties; }
    void SetProperty_Properties(const std::vector<std::string>& Value) { fProperties = Value; }

    void Assign(const TFont& Source) { *this = Source; }

private:
    std::string fName = "Arial";
    TFontStyles fStyle = 0;
    TColor fColor = 0;
    std::int32_t fHeight = HeightNotSet;
    std::vector<std::string> fProperties;
};

// Bold for "B", italic "I", underline "U", strike-out "S" (upper-case letters only).
TFontStyles GetStyleFromStr(std::string_view Style);

} // namespace ombrel
