// Test support: an application root whose archive ypkpack packs from a description text.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ombrel::testing {

// Writes Description to Root/description.txt and packs Root/Ombrel.Ypk from it, with the files
// below Resources when given; true on success.
inline bool PackRoot(const std::filesystem::path& Root, const std::string& Description,
                     const std::filesystem::path& Resources = {}) {
    std::ofstream(Root / "description.txt") << Description;
    std::string Command = std::string(YPKPACK_PROGRAM) + " pack --description " + (Root / "description.txt").string() +
                          (Resources.empty() ? "" : " --resources " + Resources.string()) + " --output " +
                          (Root / "Ombrel.Ypk").string();
    return std::system(Command.c_str()) == 0;
}

} // namespace ombrel::testing
