// Test support: an application root whose archive ypkpack packs from a description text.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace ombrel::testing {

// Packs Root/Ombrel.Ypk from Description, with the files below Resources when given; true on
// success. The description (which may hold a connection's password) is written to a temporary
// file outside Root, which the file handler serves, and removed again.
inline bool PackRoot(const std::filesystem::path& Root, const std::string& Description,
                     const std::filesystem::path& Resources = {}) {
    std::string Template = (std::filesystem::temp_directory_path() / "ombrel-description-XXXXXX").string();
    int Fd = ::mkstemp(Template.data());
    if (Fd < 0)
        return false;
    ::close(Fd);
    std::filesystem::path DescriptionFile = Template;
    std::ofstream(DescriptionFile) << Description;
    std::string Command = std::string(YPKPACK_PROGRAM) + " pack --description " + DescriptionFile.string() +
                          (Resources.empty() ? "" : " --resources " + Resources.string()) + " --output " +
                          (Root / "Ombrel.Ypk").string();
    bool Packed = std::system(Command.c_str()) == 0;
    std::filesystem::remove(DescriptionFile);
    return Packed;
}

} // namespace ombrel::testing
