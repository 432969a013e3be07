#pragma once
// The font record the design host's ClientAPI_UpdateFont reads and changes in place: the Windows
// logical font layout of 92 bytes (heights in pixels, negative for the character height; weight
// 400 normal, 700 bold; a NUL-terminated UTF-16 face name of at most 31 characters).

#include <cstddef>
#include <cstdint>

namespace tessaly {

struct LOGFONTW {
    int32_t lfHeight;
    int32_t lfWidth;
    int32_t lfEscapement;
    int32_t lfOrientation;
    int32_t lfWeight;
    uint8_t lfItalic;
    uint8_t lfUnderline;
    uint8_t lfStrikeOut;
    uint8_t lfCharSet;
    uint8_t lfOutPrecision;
    uint8_t lfClipPrecision;
    uint8_t lfQuality;
    uint8_t lfPitchAndFamily;
    char16_t lfFaceName[32];
};
static_assert(sizeof(LOGFONTW) == 92);
static_assert(offsetof(LOGFONTW, lfWeight) == 16);
static_assert(offsetof(LOGFONTW, lfCharSet) == 23);
static_assert(offsetof(LOGFONTW, lfFaceName) == 28);

inline constexpr uint8_t DEFAULT_CHARSET = 1;
inline constexpr uint8_t DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
inline constexpr int32_t FW_NORMAL = 400, FW_SEMIBOLD = 600, FW_BOLD = 700;

} // namespace tessaly
