#pragma once
// Folders taken from the environment: the user's configuration folder.

#include <filesystem>

namespace tessaly::detail {

// $XDG_CONFIG_HOME when set and absolute, else the home folder + "/.config".
std::filesystem::path UserConfigFolder();

} // namespace tessaly::detail
