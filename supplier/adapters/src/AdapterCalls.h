// Conversions between the typed interfaces' string forms and the late-bound call's, shared by the
// adapter members.
#pragma once

#include <string>

#include <ole/ole.h>

namespace tessaly {

// A text argument of a typed member; nil is the empty text.
inline std::u16string InText(const char16_t* text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The text of a BSTR passed by reference; nil is the empty text.
inline std::u16string BstrText(BSTR text) { return std::u16string(ole::BstrView(text)); }

// Replaces the caller's BSTR with a new one holding `text`; the old one is freed.
inline void ReplaceBstr(BSTR& target, const std::u16string& text) {
    BSTR fresh = ole::AllocBstr(text);
    SysFreeString(target);
    target = fresh;
}

} // namespace tessaly
