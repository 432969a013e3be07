#pragma once
// The MD5 digest the identity service takes at sign-in in place of a password. Any thread.

#include <string>
#include <string_view>

namespace ombrel {

// The MD5 digest of the bytes of S as 32 lower-case hexadecimal digits.
std::string String_MD5Digest(std::string_view S);

} // namespace ombrel
