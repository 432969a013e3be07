// The framework's percent-encoding of URL texts.
#pragma once

#include <string>
#include <string_view>

namespace ombrel {

// Keeps A-Z, a-z, 0-9 and - _ . ! ~ * ' ( ); every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string encodeURIComponent(std::string_view Text);
// The value of a hexadecimal digit of either case; -1 for any other character.
int HexDigitValue(char C);
// "+" becomes a blank; "%" and two hexadecimal digits (either case) the byte they give; a "%"
// without two such digits becomes a blank; everything else is copied.
std::string decodeURIComponent(std::string_view Text);

} // namespace ombrel
