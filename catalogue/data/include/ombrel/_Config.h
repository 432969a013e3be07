// The catalogue service's configuration file: "LocalOrrin.ini" in the folder above the
// catalogue root. Read with the server's TIniText. Any thread once the catalogue exists.
#pragma once

#include <string>

namespace ombrel {

// The catalogue root's parent folder + "/LocalOrrin.ini".
std::string ConfigFileName();

} // namespace ombrel
