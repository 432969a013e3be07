// Pictures in documents: Image (a picture of the theme, the bundle or a link), NavImage (the
// navigation bar's button pictures), Flash movies and PaintBox (drawn by its event on the
// canvas). One request thread.
#pragma once

#include <ombrel/WebControl.h>

#include <cstdint>
#include <string>

namespace ombrel {

enum class TFlashMovieQuality : std::uint8_t { fmBest, fmHigh, fmAutoHigh, fmMedium, fmAutoLow, fmLow };
enum class TFlashScale : std::uint8_t { fsShowAll, fsNoBorder, fsExactFit };
enum class TFlashWindowMode : std::uint8_t { fwWindow, fwOpaque, fwTransparent };
enum class TStretchMode : std::uint8_t { smFitX, smFitY, smFitXY };

class NavImageBackground : public TWebControlBackground {
public:
    using TWebControlBackground::TWebControlBackground;
};

class Flash : public TWebControl {
    OMBREL_DECLARE_CLASS(Flash, TWebControl)
public:
    std::string Source, CodeBase, PlugInPage, ClassID;
    TFlashMovieQuality Quality = TFlashMovieQuality::fmBest;
    std::uint8_t LiveConnect = 0, PlayOnLoad = 0, Loop = 0, FullMenu = 0;
    TFlashScale Scale = TFlashScale::fsShowAll;
    TFlashWindowMode Mode = TFlashWindowMode::fwWindow;
    std::string FlashVars;
};

class Image : public TWebControl {
    OMBREL_DECLARE_CLASS(Image, TWebControl)
public:
    Image();
    std::string Picture;
    std::uint8_t Stretch = 0;
    TStretchMode StretchMode = TStretchMode::smFitX;
    std::uint8_t Bundled = 0;
};

class NavImage : public Image {
    OMBREL_DECLARE_CLASS(NavImage, Image)
public:
    std::string ResourceID;
};

class PaintBox : public TWebControl {
    OMBREL_DECLARE_CLASS(PaintBox, TWebControl)
public:
    using TPaintEvent = TBoundMethod<TWebControl&, TWebCanvas&>;
    PaintBox();
    TPaintEvent OnPaint;
};

using TWebFlash = Flash;
using TWebImage = Image;
using TWebPaintBox = PaintBox;

} // namespace ombrel
