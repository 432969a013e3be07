// Images, navigation images, Flash movies and paint boxes.
#include <ombrel/WebImages.h>

namespace ombrel {

// Publishes the properties of Flash movies, images and navigation images, with the value names of
// their enumerated ones, and sets the style groups in which images and paint boxes differ from the
// base control. The constructors adjust the CtrlStyles value left by the base class instead of
// replacing it.
OMBREL_DEFINE_CLASS(Flash, Field<&Flash::Source>("Source"), Field<&Flash::CodeBase>("CodeBase"),
                    Field<&Flash::PlugInPage>("PlugInPage"), Field<&Flash::ClassID>("ClassID"),
                    EnumField<&Flash::Quality>("Quality", "fmBest|fmHigh|fmAutoHigh|fmMedium|fmAutoLow|fmLow"),
                    Field<&Flash::LiveConnect>("LiveConnect"), Field<&Flash::PlayOnLoad>("PlayOnLoad"),
                    Field<&Flash::Loop>("Loop"), Field<&Flash::FullMenu>("FullMenu"),
                    EnumField<&Flash::Scale>("Scale", "fsShowAll|fsNoBorder|fsExactFit"),
                    EnumField<&Flash::Mode>("Mode", "fwWindow|fwOpaque|fwTransparent"),
                    Field<&Flash::FlashVars>("FlashVars"))
OMBREL_DEFINE_CLASS(Image, Field<&Image::Picture>("Picture"), Field<&Image::Stretch>("Stretch"),
                    EnumField<&Image::StretchMode>("StretchMode", "smFitX|smFitY|smFitXY"),
                    Field<&Image::Bundled>("Bundled"))
OMBREL_DEFINE_CLASS(NavImage, Field<&NavImage::ResourceID>("ResourceID"))
OMBREL_DEFINE_CLASS(PaintBox)

Image::Image() { CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont; }

// Only the overflow group is added; csFont, which Image clears, stays as the base constructor left
// it.
PaintBox::PaintBox() { CtrlStyles |= csOverflow; }

} // namespace ombrel
