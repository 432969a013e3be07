// The check of a host name that arrives with a request (the Host header): only a well-formed
// name is ever written into an answer or used to build an address. Free function, any thread.
#pragma once

#include <string_view>

namespace ombrel {

// Whether Host is a name of letters, digits, "." and "-", or an IPv6 address in brackets (hex
// digits, ":" and "."), either followed by an optional ":port" of one to five digits up to
// 65535. Nothing else is accepted: no blanks, quotes, slashes, user names or empty parts.
bool IsWellFormedHost(std::string_view Host);

} // namespace ombrel
