// Numbers read from a database written the one way whatever the driver gives: "2", "1.5", "-0.25".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// The shortest text of a number given as decimal or exponent text; other text comes back as it is.
std::string NormalizeNumberText(std::string_view text);

// The integer a text holds (a decimal number is rounded half away from zero), or nothing when the
// text holds no number or one outside 32 bits.
std::optional<int32_t> ParseInteger32(std::string_view text);

} // namespace quillon
