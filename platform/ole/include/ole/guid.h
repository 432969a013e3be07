// GUIDs: compare, parse and format the "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text, generate.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "ole/hresult.h"

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }
};
using IID = GUID;
using CLSID = GUID;
static_assert(sizeof(GUID) == 16);

constexpr IID IID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

namespace ole {

// Accepts the braced form, either letter case; nothing else.
std::optional<GUID> ParseGuid(std::string_view text);
std::optional<GUID> ParseGuid(std::u16string_view text);
// Upper-case braced form.
std::string FormatGuid(const GUID& guid);
// A new random (version 4) GUID.
GUID NewGuid();

} // namespace ole

extern "C" {
HRESULT CLSIDFromString(const char16_t* text, GUID* guid);
HRESULT CoCreateGuid(GUID* guid);
HRESULT CoInitializeEx(void* reserved, uint32_t flags);
void CoUninitialize();
}
