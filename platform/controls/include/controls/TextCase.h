#pragma once
// Case rules for the control layer's UTF-16 texts: simple one-to-one Unicode lower-casing (a
// surrogate pair is one character, a lone half is kept as it is) and code-point ordering with
// or without case. Pure functions, any thread.

#include <string>
#include <string_view>

namespace controls {

// The character's simple lower-case mapping; itself when it has none.
char32_t SimpleLowerCase(char32_t C);

// Every character lower-cased one to one; the length in UTF-16 units can change only where a
// character's lower case lies in the other plane, which simple mappings never do.
std::u16string LowerCaseText(std::u16string_view S);

// The same with the simple upper-case mapping.
char32_t SimpleUpperCase(char32_t C);
std::u16string UpperCaseText(std::u16string_view S);

// -1, 0 or 1 by code point; without CaseSensitive both sides are lower-cased first.
int CompareTexts(std::u16string_view S1, std::u16string_view S2, bool CaseSensitive);

} // namespace controls
