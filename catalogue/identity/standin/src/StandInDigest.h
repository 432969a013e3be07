#pragma once
// Digests and identifiers of the identity stand-in: the MD5 digest a password is kept and
// compared as, and the random identifiers of sessions, users and groups. Any thread.

#include <string>
#include <string_view>

namespace ombrel::standin {

// The MD5 digest of the bytes of S as 32 lower-case hexadecimal digits.
std::string PasswordDigest(std::string_view S);
// 32 lower-case hexadecimal digits from the system's random source.
std::string NewIdentifier();

} // namespace ombrel::standin
