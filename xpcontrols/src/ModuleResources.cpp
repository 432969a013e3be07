// Lookup in the module's embedded resource table.

#include <xpcontrols/ModuleResources.h>

#include <algorithm>

namespace xpcontrols {
namespace detail {
// Made by the build from xpcontrols/resources/ (cmake/EmbedResources.cmake).
std::span<const TModuleResource> ModuleResourceTable();
} // namespace detail

namespace {

// Folds only the ASCII letters a to z, whatever the locale, so "Rt_Bitmap" equals "RT_BITMAP"
// while other characters must match exactly. Texts of different lengths are unequal.
bool SameIgnoringCase(std::string_view A, std::string_view B) {
    auto Upper = [](char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; };
    return std::ranges::equal(A, B, [&](char X, char Y) { return Upper(X) == Upper(Y); });
}

} // namespace

std::span<const TModuleResource> ModuleResources() { return detail::ModuleResourceTable(); }

const TModuleResource* FindModuleResource(std::string_view Name, std::string_view Type) {
    return FindResource(detail::ModuleResourceTable(), Name, Type);
}

const TModuleResource* FindResource(std::span<const TModuleResource> Table, std::string_view Name,
                                    std::string_view Type) {
    // The scan follows table order, so of two entries with the same type and name the first wins.
    // The returned pointer refers into Table's storage and must not outlive it.
    for (const TModuleResource& Resource : Table)
        if (SameIgnoringCase(Resource.Type, Type) && SameIgnoringCase(Resource.Name, Name))
            return &Resource;
    return nullptr;
}

} // namespace xpcontrols
