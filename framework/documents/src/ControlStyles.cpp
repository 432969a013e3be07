// Margins, distance vectors and control styles.

#include <ombrel/ControlStyles.h>

#include <ombrel/ControlHelpers.h>
#include <ombrel/Facade.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TYQMargins, Field<&TYQMargins::Left>("Left"), Field<&TYQMargins::Top>("Top"),
                    Field<&TYQMargins::Right>("Right"), Field<&TYQMargins::Bottom>("Bottom"))

void TYQMargins::Assign(const TYQMargins& Source) {
    Left = Source.Left;
    Top = Source.Top;
    Right = Source.Right;
    Bottom = Source.Bottom;
}

// Works on a copy of the font's properties, because the result has to go back through
// SetProperty_Properties. The new properties are read under the owning style's name: a style named
// Heading passes "Heading.Font", while a font without a style, or with an unnamed one, passes an
// empty name.
void TStyleFont::SetSProps(std::string_view Text) {
    std::vector<std::string> Lines = GetProperties();
    const std::string Name = FStyle ? FStyle->GetStyle() : std::string();
    AddStyleProps(Lines, Text, Name.empty() ? std::string() : Name + ".Font");
    SetProperty_Properties(Lines);
}

void TStyleFont::SetNSProps(const std::vector<std::string>& Lines) {
    std::vector<std::string> All = GetProperties();
    All.insert(All.end(), Lines.begin(), Lines.end());
    SetProperty_Properties(All);
}

TControlStyle::TControlStyle() { FFont.FStyle = this; }

// Copying the font also copies its pointer to the source's style, so it is pointed back at this
// object; otherwise the font would take its name from another style, which may be gone by then.
TControlStyle::TControlStyle(const TControlStyle& Source) : FProperties(Source.FProperties), FFont(Source.FFont) {
    FFont.FStyle = this;
}

TControlStyle& TControlStyle::operator=(const TControlStyle& Source) {
    FProperties = Source.FProperties;
    FFont.Assign(Source.FFont);
    FFont.FStyle = this;
    return *this;
}

void TControlStyle::SetSProps(std::string_view Text) { AddStyleProps(FProperties, Text, {}); }

void TControlStyle::SetNSProps(const std::vector<std::string>& Lines) {
    FProperties.insert(FProperties.end(), Lines.begin(), Lines.end());
}

// The value is the entry after "Style": {"Style", "Heading"} gives "Heading". The bound i + 1
// keeps that read inside the list, so a "Style" in last place gives an empty string.
std::string TControlStyle::GetStyle() const {
    for (std::size_t i = 0; i + 1 < FProperties.size(); ++i)
        if (StringsEqual(FProperties[i], "Style"))
            return FProperties[i + 1];
    return {};
}

} // namespace ombrel
