#pragma once
// The common routines with which request handlers create, stamp, validate, fetch and store
// single entities inside a request context. Free functions without shared state: each call
// works on the request context it is given, on that context's thread.

#include <string>
#include <string_view>

namespace ombrel {

// A new random GUID as 36 upper-case characters without braces.
std::string GenerateObjectGUID();
// True for exactly 36 characters with "-" at positions 9, 14, 19 and 24 (counting from 1) and
// every other character one of "ABCDEF0123456789" (lower case is not valid).
bool IsValidGUID(std::string_view Text);

} // namespace ombrel
