/*
 * Turns the background settings of a page into CSS text and a colour number. TBackground copies a
 * record into its custom, texture and glare images, and each image builds its own style from a
 * resource address followed by repeat and position. The application-wide effect image is found by
 * a name derived from the application's name.
 */
#include <ombrel/server/Background.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/SystemExt.h>

namespace ombrel {

namespace {

// 0xFFFFFF, all three colour bytes at 255.
constexpr int32_t cWhite = 16777215;

std::string ResourceStyle(std::string_view ResourceName, std::string_view Rest) {
    return "url('" + ComposeResourceURL(ResourceName) + "') " + std::string(Rest);
}

} // namespace

// An image without a file name gives an empty style; otherwise the parts follow in the order
// address, repeat style, X, Y, as in "url('...') repeat-x left top".
std::string TBackgroundImage::CSSStyle() const {
    if (fFileName.empty())
        return {};
    return ResourceStyle(ValidateExtension(fFileName), fRepeatStyle + " " + fXPos + " " + fYPos);
}

// Looks at the stored name, before ValidateExtension can add anything, so a name without an
// extension is not counted as PNG.
bool TBackgroundImage::IsPngFile() const { return StringsEqual(ExtractFileExt(fFileName), ".png"); }

// With "repeat-x" or "no-repeat" the answer depends on the Y position alone: "top" gives false,
// anything else true.
bool TBackgroundImage::IsFixed() const {
    return !StringsEqual(fYPos, "top") || StringsEqual(fRepeatStyle, "repeat-y") ||
           StringsEqual(fRepeatStyle, "repeat");
}

void TBackgroundImage::Assign(const TBackgroundImageRecord& Record) {
    fFileName = Record.FileName;
    fRepeatStyle = Record.RepeatStyle;
    fXPos = Record.XPosition;
    fYPos = Record.YPosition;
}

std::string TPNGBackgroundImage::ValidateExtension(std::string_view FileName) const {
    return ExtractFileExt(FileName).empty() ? std::string(FileName) + ".png" : std::string(FileName);
}

std::string TGlareImage::CSSStyle() const { return ResourceStyle(ValidateExtension(fFileName), "no-repeat 0% 0%"); }

TBackground::TBackground(const TBackgroundRecord& Record)
    : fImageEffectHeight(Record.ImageEffectHeight), fColorString(Record.Color) {
    fCustomImage.Assign(Record.Custom);
    fTextureImage.Assign(Record.Texture);
    // Assign copies only the file name, repeat style and position, so the transparency has to be
    // set separately here and for the glare.
    fTextureImage.fTransparency = Record.Texture.Transparency;
    fGlareImage.Assign(Record.Glare);
    fGlareImage.fTransparency = Record.Glare.Transparency;
}

int32_t TBackground::Color(std::string_view ThemeName) const {
    std::string Text = fColorString;
    // A themed value is replaced in Text by the theme's own; white is returned if the theme has
    // none, and also below if the text is not a number.
    if (Theme_IsThemedValue(Text) && !Theme_GetThemedValue(ThemeName, fColorString, Text))
        return cWhite;
    return StrToIntDef(Text, cWhite);
}

bool TBackground::BackgroundEffectDefined() {
    return Catalog().GetProperty_ResourceData(GetXAppBackgroundEffectName()) != nullptr;
}

std::string TBackground::GetEffectCssStyle() const {
    // Without a positive height the strip lies along the bottom edge (100%), otherwise along the
    // top.
    return ResourceStyle(GetXAppBackgroundEffectName(),
                         fImageEffectHeight <= 0 ? "repeat-x 0% 100%" : "repeat-x 0% 0%");
}

std::string GetXAppBackgroundEffectName() {
    // For an application named Shop this gives
    // "ProjectTheme/System_Styles_ShopXApp_Background.png".
    return "ProjectTheme/System_Styles_" + TCatalog::GetProperty_ApplicationName() + "XApp_Background.png";
}

} // namespace ombrel
