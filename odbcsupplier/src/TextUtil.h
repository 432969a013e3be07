// Small text helpers of the ODBC supplier: trimming and comparisons that fold ASCII letters.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

std::string Trim(std::string_view text);
std::string UpperAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace quillon
