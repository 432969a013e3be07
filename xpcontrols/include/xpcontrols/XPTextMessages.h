#pragma once
// The answer the library's controls give to WM_GETTEXT: at most buffer size - 1 characters and
// a terminating zero; a buffer of no room (size 0 or less, or none) gets nothing written. GUI
// thread only.

#include <string_view>

#include <controls/Messages.h>

namespace xpcontrols {

void AnswerGetText(std::u16string_view Text, controls::TMessage& Message);

} // namespace xpcontrols
