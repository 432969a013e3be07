#pragma once
// The random identifiers of the identity stand-in's sessions, users and groups. Any thread.

#include <string>

namespace ombrel::standin {

// 32 lower-case hexadecimal digits from the system's random source.
std::string NewIdentifier();

} // namespace ombrel::standin
