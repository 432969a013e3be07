#pragma once
// The OEM code page the edits convert through when asked (code page 437): a text taken there and
// back keeps the characters the page has and turns each other one (a surrogate pair or a lone
// half being one) into "?". Pure functions; any thread.

#include <string>
#include <string_view>

namespace xpcontrols {

// Whether the code page has the character.
bool InOemCodePage(char32_t C);
std::u16string OemRoundTrip(std::u16string_view Text);

} // namespace xpcontrols
