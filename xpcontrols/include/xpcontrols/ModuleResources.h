#pragma once
// The resources of this library's module: files of xpcontrols/resources/ embedded at build time
// in a table, found by name and type as the controls load their images. The table is constant
// and lives as long as the process; any thread may read it.

#include <cstdint>
#include <span>
#include <string_view>

namespace xpcontrols {

// Resource types as the folder names under resources/ give them.
inline constexpr std::string_view RT_BITMAP = "BITMAP";
inline constexpr std::string_view RT_RCDATA = "RCDATA";

// One embedded resource: Name and Type upper-cased, Data the file's bytes.
struct TModuleResource {
    std::string_view Name;
    std::string_view Type;
    std::span<const std::uint8_t> Data;
};

// Every resource of the module, sorted by type folder and file name.
std::span<const TModuleResource> ModuleResources();

// The resource of that name and type (letter case ignored), or null when the module has none.
const TModuleResource* FindModuleResource(std::string_view Name, std::string_view Type);
// The same in a given table.
const TModuleResource* FindResource(std::span<const TModuleResource> Table, std::string_view Name,
                                    std::string_view Type);

} // namespace xpcontrols
