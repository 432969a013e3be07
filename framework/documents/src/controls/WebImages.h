// Pictures in documents: Image (a picture of the theme, the bundle or a link), NavImage (the
// navigation bar's button pictures), Flash movies and PaintBox (drawn by its event on the
// canvas). One request thread.
#pragma once

#include <ombrel/documents/WebControl.h>

#include <cstdint>
#include <memory>
#include <string>

namespace ombrel {

enum class TFlashMovieQuality : std::uint8_t { fmBest, fmHigh, fmAutoHigh, fmMedium, fmAutoLow, fmLow };
enum class TFlashScale : std::uint8_t { fsShowAll, fsNoBorder, fsExactFit };
enum class TFlashWindowMode : std::uint8_t { fwWindow, fwOpaque, fwTransparent };
enum class TStretchMode : std::uint8_t { smFitX, smFitY, smFitXY };

// The background of a navigation-bar picture: its images come from the catalogue's navigator
// bundle under the owner's resource identifier, not from the document's bundle.
class NavImageBackground : public TWebControlBackground {
public:
    using TWebControlBackground::TWebControlBackground;
    // The navigator bundle's images of the owner's ResourceID in the owner's theme; nothing
    // without that bundle.
    void LoadImages() override;
};

class Flash : public TWebControl {
    OMBREL_DECLARE_CLASS(Flash, TWebControl)
public:
    std::string Source, CodeBase, PlugInPage, ClassID;
    TFlashMovieQuality Quality = TFlashMovieQuality::fmHigh;
    std::uint8_t LiveConnect = 1, PlayOnLoad = 1, Loop = 1, FullMenu = 1;
    TFlashScale Scale = TFlashScale::fsShowAll;
    TFlashWindowMode Mode = TFlashWindowMode::fwOpaque;
    std::string FlashVars;

    void InitFromTemplate(TWebControl& Template) override;
    // The movie's address in its plain form (escaped where it is written).
    std::string MovieSource();
    // The whole <object> element; the closing call writes nothing.
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
};

class Image : public TWebControl {
    OMBREL_DECLARE_CLASS(Image, TWebControl)
public:
    Image();
    std::string Picture;
    std::uint8_t Stretch = 1;
    TStretchMode StretchMode = TStretchMode::smFitXY;
    std::uint8_t Bundled = 0;

    void InitFromTemplate(TWebControl& Template) override;
    void Loaded() override;
    // Packed: drawn from the image bundle (set, unbound, not in old-browser mode, with a main image).
    bool IsBundled();
    // Old-browser mode: a PNG source for Internet Explorer 6 or older with that support on.
    bool InIE6Mode();
    // The picture's address in its plain form; empty when there is none or a link taken from
    // the record is not allowed.
    std::string GetProperty_Source();
    std::string GetCtrlHTMLSizeStyle() override;
    std::string GetCtrlHTMLCoordinateStyle() override;
    std::string GetCtrlHTMLVisibleStyle() const override;
    std::string GetCtrlHTMLOverflowStyle() const override;
    bool RenderHTML(TWebCanvas& Canvas, bool Closing) override;
    void RenderControlHTML(TWebCanvas& Canvas) override;
    bool RenderPDF(TWebCanvas& Canvas) override;

private:
    bool Packed() const { return Bundled != 0; }
    std::string FSource; // the source computed for the visibility group while rendering
};

class NavImage : public Image {
    OMBREL_DECLARE_CLASS(NavImage, Image)
public:
    NavImage(); // packed, visible, without border
    std::string ResourceID;

protected:
    TControlBackgroundPtr CreateControlBackground() override;
};

class PaintBox : public TWebControl {
    OMBREL_DECLARE_CLASS(PaintBox, TWebControl)
public:
    using TPaintEvent = TBoundMethod<TWebControl&, TWebCanvas&>;
    PaintBox();
    TPaintEvent OnPaint;

    void RenderControlHTML(TWebCanvas& Canvas) override;
    // Painted by the handler, then framed.
    bool RenderPDF(TWebCanvas& Canvas) override;
};

using TWebFlash = Flash;
using TWebImage = Image;
using TWebPaintBox = PaintBox;

} // namespace ombrel
