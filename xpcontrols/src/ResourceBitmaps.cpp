/*
 * Finds a resource by name and type and feeds its bytes as a stream to a bitmap or an alpha image,
 * throwing EResNotFound when there is none.
 */
#include "xpcontrols/ResourceBitmaps.h"

#include <sstream>

namespace xpcontrols {

namespace {

// While this is null the module's own table is searched; passing nullptr to SetResourceFinder
// brings that back.
TResourceFinder finder = nullptr;

} // namespace

EResNotFound::EResNotFound(std::string_view Name)
    : std::runtime_error("Resource " + std::string(Name) + " not found") {}

void SetResourceFinder(TResourceFinder Finder) { finder = Finder; }

const TModuleResource* FindResourceModule(std::string_view Name, std::string_view Type) {
    return finder != nullptr ? finder(Name, Type) : FindModuleResource(Name, Type);
}

namespace {

std::istringstream ResourceStream(std::string_view Name, std::string_view Type) {
    const TModuleResource* Resource = FindResourceModule(Name, Type);
    if (Resource == nullptr)
        throw EResNotFound(Name);
    return std::istringstream(std::string(Resource->Data.begin(), Resource->Data.end()));
}

} // namespace

std::unique_ptr<canvas::TBitmap> LoadBitmapResource(std::string_view Name) {
    std::istringstream Stream = ResourceStream(Name, RT_BITMAP);
    auto Bitmap = std::make_unique<canvas::TBitmap>();
    Bitmap->LoadFromStream(Stream);
    return Bitmap;
}

void LoadAlphaImageResource(TAlphaImage& Image, std::string_view Name) {
    // The lookup comes before Image is touched, so a missing resource leaves the image as it was.
    std::istringstream Stream = ResourceStream(Name, RT_RCDATA);
    Image.LoadFromStream(Stream);
}

} // namespace xpcontrols
