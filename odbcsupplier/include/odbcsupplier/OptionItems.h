// The items of a column mapping's "Options" list ("name=value" parts, split at "|"): the lookups
// that the supplier and the catalogue's options check share. Plain functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// The value of the first item whose name (the text before its first "=") equals key without
// regard to case; empty when there is none.
std::string OptionValue(const std::vector<std::string>& parts, std::string_view key);

// The text with every "[" and "]" removed (parameter names are written in brackets).
std::string WithoutBrackets(std::string text);

} // namespace quillon
