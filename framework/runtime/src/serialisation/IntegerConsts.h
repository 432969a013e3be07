#pragma once
// The registry of integer constants by name, used when properties are set from text (colour
// names, border styles, Boolean names, cursor names). Entries are kept per integer type name,
// in registration order; the first whose function knows the identifier decides.

#include <cstdint>
#include <string_view>

namespace ombrel {

// True when the identifier is known, with its value in Int.
using TIdentToInt = bool (*)(std::string_view Ident, std::int32_t& Int);

void RegisterIntegerConst(std::string_view AIntegerType, TIdentToInt AIdentToInt);
bool IdentToInt(std::string_view AIntegerType, std::string_view Ident, std::int32_t& Int);

} // namespace ombrel
