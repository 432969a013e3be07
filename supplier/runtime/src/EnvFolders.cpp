/*
 * Finds the configuration folder by trying XDG_CONFIG_HOME, then HOME, then the password database
 * entry of the user, and settles for "/tmp" when all three fail.
 */
#include "EnvFolders.h"

#include <cstdlib>

#include <pwd.h>
#include <unistd.h>

namespace tessaly::detail {

std::filesystem::path UserConfigFolder() {
    // A relative value is passed over, as is an empty one, whose first character is the
    // terminator.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home && home[0])
        return std::filesystem::path(home) / ".config";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return std::filesystem::path(pw->pw_dir) / ".config";
    return "/tmp";
}

} // namespace tessaly::detail
