// The application background the page writer paints: its colour (possibly a themed value),
// the background effect image of the archive, and the custom, texture and glare images with
// their CSS.
#pragma once

#include <ombrel/server/CatalogRecords.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ombrel {

class TBackgroundImage {
public:
    virtual ~TBackgroundImage() = default;
    // The resource name used for a file name (unchanged here).
    virtual std::string ValidateExtension(std::string_view FileName) const { return std::string(FileName); }
    // Empty without a file name; else url('...') followed by repeat style and position.
    virtual std::string CSSStyle() const;
    bool IsPngFile() const;
    // Not at the top, or repeated vertically.
    bool IsFixed() const;
    void Assign(const TBackgroundImageRecord& Record);

    std::string fFileName, fRepeatStyle = "repeat", fXPos = "Left", fYPos = "Top";
};

class TCustomImage : public TBackgroundImage {};

class TPNGBackgroundImage : public TBackgroundImage {
public:
    // ".png" added to a name without extension.
    std::string ValidateExtension(std::string_view FileName) const override;
    int32_t fTransparency = 50;
};

class TTextureImage : public TPNGBackgroundImage {};

class TGlareImage : public TPNGBackgroundImage {
public:
    std::string CSSStyle() const override;
};

class TBackground {
public:
    TBackground() = default;
    explicit TBackground(const TBackgroundRecord& Record);

    // The colour for a theme: the number of the colour text (or of the theme's property when it
    // is themed), 16777215 (white) when it is not a number or the property is missing.
    int32_t Color(std::string_view ThemeName) const;
    // The archive holds the background effect image.
    static bool BackgroundEffectDefined();
    std::string GetEffectCssStyle() const;

    int32_t fImageEffectHeight = 300;
    TCustomImage fCustomImage;
    TTextureImage fTextureImage;
    TGlareImage fGlareImage;
    std::string fColorString = "#THEME#Colors.Color1";
};

// The resource name of the background effect image: "ProjectTheme/System_Styles_" + application
// name + "XApp_Background.png".
std::string GetXAppBackgroundEffectName();

} // namespace ombrel
