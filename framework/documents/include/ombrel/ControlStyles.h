// Small parts of a web control: margins and padding in pixels, the distance vectors that move a
// control below growing ones, and the style-property lists read from templates. Owned by their
// control; one request thread (template controls are only read once built).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/Font.h>
#include <ombrel/Serializable.h>
#include <ombrel/TypedList.h>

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
class TDistanceVector : public TObject {
public:
    std::int32_t Distance = 0;
    TWebControl* Ctrl = nullptr;
};

OMBREL_TYPED_LIST(_TDistanceVectorList, TDistanceVector*, "TDistanceVector");

// A font of a control style: its property list is filled from a style text.
class TControlStyle;
class TStyleFont : public TFont {
public:
    TControlStyle* FStyle = nullptr; // the owning style, may be null
    // Expands Text into the font's properties, prefixed with the style's name and ".Font".
    void SetSProps(std::string_view Text);
    void SetNSProps(const std::vector<std::string>& Lines);
};

// One style of a control: property lines resolved through the theme when the control loads.
class TControlStyle {
public:
    TControlStyle();
    TControlStyle(const TControlStyle& Source);
    TControlStyle& operator=(const TControlStyle& Source);

    std::vector<std::string> FProperties;
    TStyleFont FFont;

    void SetSProps(std::string_view Text);
    void SetNSProps(const std::vector<std::string>& Lines);
    // The entry after "Style" (any case) in the properties; empty when absent or last.
    std::string GetStyle() const;
};

} // namespace ombrel
