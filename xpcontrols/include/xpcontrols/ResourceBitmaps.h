#pragma once
// Bitmaps and alpha images read from the library's resource table by name. The lookup can be replaced (tests
// hide resources with it to make loads fail). GUI thread only.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include <canvas/Bitmap.h>

#include "xpcontrols/AlphaImage.h"
#include "xpcontrols/ModuleResources.h"

namespace xpcontrols {

// The class library's error for a resource that no module holds: "Resource NAME not found".
class EResNotFound : public std::runtime_error {
public:
    explicit EResNotFound(std::string_view Name);
};

using TResourceFinder = const TModuleResource* (*)(std::string_view Name, std::string_view Type);
// Replaces the lookup; nullptr brings back FindModuleResource.
void SetResourceFinder(TResourceFinder Finder);
const TModuleResource* FindResourceModule(std::string_view Name, std::string_view Type);

// A new bitmap of the bitmap resource Name; EResNotFound when there is none, and the bitmap's
// own error when its bytes are not a bitmap.
std::unique_ptr<canvas::TBitmap> LoadBitmapResource(std::string_view Name);
// Reads the alpha image resource (RCDATA) Name into Image; EResNotFound when there is none,
// and the image's own error (the image unchanged) when its bytes are not the alpha format.
void LoadAlphaImageResource(TAlphaImage& Image, std::string_view Name);

} // namespace xpcontrols
