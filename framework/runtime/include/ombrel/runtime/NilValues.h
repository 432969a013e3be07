#pragma once
// The "no value" sentinels of serialisable fields and of the wire.

#include <cstdint>
#include <string_view>

namespace ombrel {

// Bytes FF "NIL" FF. Not valid UTF-8: where text leaves the process as UTF-8 or UTF-16 it is
// written as the characters U+00FF "NIL" U+00FF, which read back as this value
// (see FacadeEncoding.h).
inline constexpr std::string_view NilString{"\xFFNIL\xFF", 5};
inline constexpr std::int32_t NilInteger = INT32_MIN;
inline constexpr double NilReal = -1.17E38;
inline constexpr std::uint8_t NilBoolean = 255;
inline constexpr double NilDateTime = 0.0;

} // namespace ombrel
