#pragma once
// Text helpers the library's controls share: the answer to WM_GETTEXT (at most buffer size - 1
// characters and a terminating zero; a buffer of no room, size 0 or less or none, gets nothing
// written) and the surrogate-pair tests that keep a pair one character. GUI thread only.

#include <string>
#include <string_view>

#include <controls/Messages.h>

namespace xpcontrols {

void AnswerGetText(std::u16string_view Text, controls::TMessage& Message);

inline bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }
// Removes the last character, a surrogate pair as a whole.
void DropLastCharacter(std::u16string& S);

} // namespace xpcontrols
