#include "xpcontrols/ResourceBitmaps.h"

#include <sstream>

namespace xpcontrols {

namespace {

TResourceFinder finder = nullptr;

} // namespace

EResNotFound::EResNotFound(std::string_view Name)
    : std::runtime_error("Resource " + std::string(Name) + " not found") {}

void SetResourceFinder(TResourceFinder Finder) { finder = Finder; }

const TModuleResource* FindResourceModule(std::string_view Name, std::string_view Type) {
    return finder != nullptr ? finder(Name, Type) : FindModuleResource(Name, Type);
}

std::unique_ptr<canvas::TBitmap> LoadBitmapResource(std::string_view Name) {
    const TModuleResource* Resource = FindResourceModule(Name, RT_BITMAP);
    if (Resource == nullptr)
        throw EResNotFound(Name);
    std::istringstream Stream(std::string(Resource->Data.begin(), Resource->Data.end()));
    auto Bitmap = std::make_unique<canvas::TBitmap>();
    Bitmap->LoadFromStream(Stream);
    return Bitmap;
}

} // namespace xpcontrols
