// Margins, distance vectors and control styles.

#include <ombrel/documents/ControlStyles.h>

#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/TextHelpers.h>

namespace ombrel {

// Makes margins, fonts and styles readable from templates and keeps each style's properties as
// text lines, in which GetStyle finds the style name on the line after "Style". Short style texts
// are checked first and then expanded into those lines by AddStyleProps, while ready-made lines
// are appended as they are. A style and its font keep separate lists, but the font takes its name
// prefix from the style, so the style's name has to be there before the font's short text is read.
OMBREL_DEFINE_CLASS(TYQMargins, Field<&TYQMargins::Left>("Left"), Field<&TYQMargins::Top>("Top"),
                    Field<&TYQMargins::Right>("Right"), Field<&TYQMargins::Bottom>("Bottom"))

void TYQMargins::Assign(const TYQMargins& Source) {
    Left = Source.Left;
    Top = Source.Top;
    Right = Source.Right;
    Bottom = Source.Bottom;
}

OMBREL_DEFINE_CLASS(TControlFont, PropertyField<&TControlFont::GetName, &TControlFont::SetName>("Name"),
                    PropertyField<&TControlFont::GetProperty_Size, &TControlFont::SetProperty_Size>("Size"),
                    PropertyField<&TControlFont::GetColor, &TControlFont::SetColor>("Color"),
                    PropertyField<&TControlFont::GetHeight, &TControlFont::SetHeight>("Height"),
                    SetPropertyField<&TControlFont::GetStyleSet, &TControlFont::SetStyleSet>(
                        "Style", "fsBold|fsItalic|fsUnderline|fsStrikeOut"),
                    PropertyField<&TControlFont::GetProperties, &TControlFont::SetProperty_Properties>("Properties"))

OMBREL_DEFINE_CLASS(TStyleFont, WriteOnlyField<&TStyleFont::SetSProps>("SProps"),
                    WriteOnlyField<&TStyleFont::SetNSProps>("NSProps"))

OMBREL_DEFINE_CLASS(TControlStyle,
                    PropertyField<&TControlStyle::GetProperties, &TControlStyle::SetProperties>("Properties"),
                    PartField<&TControlStyle::FFont>("Font"), WriteOnlyField<&TControlStyle::SetSProps>("SProps"),
                    WriteOnlyField<&TControlStyle::SetNSProps>("NSProps"))

namespace {

// A comma-separated list of property names, none of them empty.
bool ValidNames(std::string_view Names) {
    std::vector<std::string> List;
    SetDelimitedText(List, Names, ',');
    if (List.empty())
        return false;
    for (const std::string& Name : List)
        if (Trim(Name).empty())
            return false;
    return true;
}

[[noreturn]] void BadStyleText(std::string_view Text) {
    throw EConvertError("'" + std::string(Text) + "' is not a style text");
}

} // namespace

// The range check comes before the cast, so a negative number or one above all four flags together
// throws and leaves the font unchanged.
void TControlFont::SetStyleSet(std::int32_t Value) {
    if (Value < 0 || Value > (fsBold | fsItalic | fsUnderline | fsStrikeOut))
        throw EConvertError("'" + IntToStr(Value) + "' is not a value of property Style");
    SetStyle(static_cast<TFontStyles>(Value));
}

void TStyleFont::SetSProps(std::string_view Text) {
    if (!ValidNames(Text))
        BadStyleText(Text);
    // The lines are changed in a copy and handed back through the setter, and a bad text has
    // thrown by now, so a refused text changes nothing. In a style named "Title" the names are
    // looked up under "Title.Font"; with no name yet the prefix is empty.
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

// The font is a member of the style, so this pointer to its owner stays valid as long as the font
// lives.
TControlStyle::TControlStyle() { FFont.FStyle = this; }

void TControlStyle::Assign(const TControlStyle& Source) {
    FProperties = Source.FProperties;
    FFont.Assign(Source.FFont);
}

void TControlStyle::SetSProps(std::string_view Text) {
    const std::size_t Bar = Text.find('|');
    // "Title" and "Title|Color" pass; "|Color" fails for its blank name and "Title|" for its empty
    // list. Without a bar the first part is the whole text.
    if (Trim(Text.substr(0, Bar)).empty() || (Bar != std::string_view::npos && !ValidNames(Text.substr(Bar + 1))))
        BadStyleText(Text);
    AddStyleProps(FProperties, Text, {});
}

void TControlStyle::SetNSProps(const std::vector<std::string>& Lines) {
    FProperties.insert(FProperties.end(), Lines.begin(), Lines.end());
}

std::string TControlStyle::GetStyle() const {
    // Comparing i + 1 with the size keeps an empty list from wrapping below zero and a final
    // "Style" without a value from reading past the end.
    for (std::size_t i = 0; i + 1 < FProperties.size(); ++i)
        if (StringsEqual(FProperties[i], "Style"))
            return FProperties[i + 1];
    return {};
}

void AssignControlStyles(_TControlStyleList& Target, const _TControlStyleList& Source) {
    // Target is emptied before Source is read, so the two must be different lists. Each style is
    // copied into a new object that Target owns.
    Target.Clear();
    for (std::int32_t i = 0; i < Source.Count(); ++i) {
        TOwned<TControlStyle> Style = New<TControlStyle>();
        Style->Assign(*Source.GetItems(i));
        Target.Add(std::move(Style));
    }
}

} // namespace ombrel
