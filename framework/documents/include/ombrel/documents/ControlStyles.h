// Small parts of a web control: margins and padding in pixels, the distance vectors that move a
// control below growing ones, and the style-property lists read from templates. Owned by their
// control; one request thread (template controls are only read once built).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/Font.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/TypedList.h>

namespace ombrel {

class TWebControl;

class TYQMargins : public TSerializable {
    OMBREL_DECLARE_CLASS(TYQMargins, TSerializable)
public:
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    void Assign(const TYQMargins& Source);
};

// The designed gap (micrometres) between the bottom of Ctrl (above, not owned) and the top of
// the control that owns the vector.
struct TDistanceVector {
    std::int32_t Distance = 0;
    TWebControl* Ctrl = nullptr;
};

// A control's font published in the field table: "Font.Name", "Font.Size", "Font.Color",
// "Font.Height", "Font.Style" (a set of fsBold, fsItalic, fsUnderline, fsStrikeOut) and
// "Font.Properties" read and write the runtime's font through its own accessors (the size stays
// derived from the height). Copies copy the font's values only.
class TControlFont : public TSerializable, public TFont {
    OMBREL_DECLARE_CLASS(TControlFont, TSerializable)
public:
    TControlFont() = default;
    TControlFont(const TControlFont& Source) : TSerializable(), TFont(Source) {}
    TControlFont& operator=(const TControlFont& Source) {
        TFont::Assign(Source);
        return *this;
    }
    // The style as a published set (bit i for the i-th member).
    std::int32_t GetStyleSet() const { return GetStyle(); }
    void SetStyleSet(std::int32_t Value);
};

// A font of a control style: its property list is filled from a style text.
class TControlStyle;
class TStyleFont : public TControlFont {
    OMBREL_DECLARE_CLASS(TStyleFont, TControlFont)
public:
    TControlStyle* FStyle = nullptr; // the owning style, may be null
    // Expands Text into the font's properties, prefixed with the style's name and ".Font".
    void SetSProps(std::string_view Text);
    void SetNSProps(const std::vector<std::string>& Lines);
};

// One style of a control: property lines resolved through the theme when the control loads.
// Published: "Properties", "Font", and the write-only "SProps" (a style text expanded into the
// properties) and "NSProps" (lines appended to them). Owned by its control's style list.
class TControlStyle : public TSerializable {
    OMBREL_DECLARE_CLASS(TControlStyle, TSerializable)
public:
    TControlStyle();

    std::vector<std::string> FProperties;
    TStyleFont FFont;

    const std::vector<std::string>& GetProperties() const { return FProperties; }
    void SetProperties(const std::vector<std::string>& Lines) { FProperties = Lines; }
    // Raises EConvertError for a text without a style name or with an empty property name;
    // nothing is added then.
    void SetSProps(std::string_view Text);
    void SetNSProps(const std::vector<std::string>& Lines);
    // The entry after "Style" (any case) in the properties; empty when absent or last.
    std::string GetStyle() const;
    // Copies the properties and the font.
    void Assign(const TControlStyle& Source);
};

OMBREL_TYPED_LIST(_TControlStyleList, TControlStyle*, "TControlStyle");

// Target's styles become copies of Source's (the old ones are freed).
void AssignControlStyles(_TControlStyleList& Target, const _TControlStyleList& Source);

} // namespace ombrel
