// The catalogue service's configuration file: "LocalOrrin.ini" in the folder above the
// catalogue root, and the readers of its general settings. Read with the server's TIniText on
// every call (nothing is cached). Any thread once the catalogue exists.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

// The identity service's address when the configuration names none.
inline constexpr std::string_view cDefaultIdentityServiceURL = "http://127.0.0.1:8081/?cls=soap";

// The catalogue root's parent folder + "/LocalOrrin.ini".
std::string ConfigFileName();

// "DataPath" of "General" with a trailing "/" added; "\" is read as "/". Absent or empty gives
// the folder holding the configuration file, and a relative path is taken from that folder
// (never the file-system root or the process's working folder).
std::string DataFolder();

// "IdentityServiceURL" of "Services"; absent gives cDefaultIdentityServiceURL. A value present
// but empty logs "Failed to obtain identity service URL" at error level and gives "".
std::string IdentityServiceURL();

} // namespace ombrel
