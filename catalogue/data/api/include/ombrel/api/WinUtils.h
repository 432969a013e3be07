#pragma once
// Environment-variable expansion of configuration texts. Any thread may call it.

#include <string>
#include <string_view>

namespace ombrel {

// The text with every "%NAME%" of a set variable replaced by its value; a name that is not set
// stays as written. The text unchanged when the result would exceed 32768 bytes.
std::string ExpandEnvironmentString(std::string_view Text);

} // namespace ombrel
