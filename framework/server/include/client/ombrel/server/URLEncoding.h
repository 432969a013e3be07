// The framework's percent-encoding of URL texts, and the conversions between the native 8-bit
// text and UTF-8. Free functions without state; any thread may call them.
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

// The native 8-bit text is UTF-8 here, so valid text comes back unchanged. Bytes that are not
// UTF-8 (an 8-bit client's Latin text) are read as Windows-1252, so the result is always valid
// UTF-8; the nil string becomes its UTF-8 form.
std::string NativeToUtf8String(std::string_view Text);
// The same repair of bytes that are not UTF-8; the UTF-8 form of the nil string reads back as
// the nil string.
std::string Utf8ToNativeString(std::string_view Text);

} // namespace ombrel
