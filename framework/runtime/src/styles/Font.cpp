// Font sizes in points and pixels, and font styles from their letters.

#include <ombrel/runtime/Font.h>

#include <cmath>

namespace ombrel {

// A negative height counts pixels at 96 per inch: -11 gives 8.25, rounded to 8 points.
std::int32_t TFont::GetProperty_Size() const {
    if (fHeight == HeightNotSet)
        return 8;
    return static_cast<std::int32_t>(std::lround(fHeight * -72.0 / 96.0));
}

void TFont::SetProperty_Size(std::int32_t Value) {
    // The rounding loses little: 8 points become -10.67, stored as -11, which reads back as 8.
    fHeight = static_cast<std::int32_t>(std::lround(Value * -96.0 / 72.0));
}

// Letters may come in any order; lower-case ones don't count.
TFontStyles GetStyleFromStr(std::string_view Style) {
    TFontStyles Result = 0;
    if (Style.find('B') != std::string_view::npos)
        Result |= fsBold;
    if (Style.find('I') != std::string_view::npos)
        Result |= fsItalic;
    if (Style.find('U') != std::string_view::npos)
        Result |= fsUnderline;
    if (Style.find('S') != std::string_view::npos)
        Result |= fsStrikeOut;
    return Result;
}

} // namespace ombrel
