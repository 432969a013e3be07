#pragma once
// Text helpers of the runtime: the contract's ASCII folding, and trimming the way the runtime does.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "supplier/AsciiText.h"

namespace tessaly::detail {

using supplier::AsciiLower;
using supplier::SameTextAscii;

// Drops leading and trailing blanks and control characters (every code up to U+0020).
template <typename Char>
std::basic_string_view<Char> TrimControls(std::basic_string_view<Char> s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned>(s[b]) <= 0x20)
        ++b;
    while (e > b && static_cast<unsigned>(s[e - 1]) <= 0x20)
        --e;
    return s.substr(b, e - b);
}

// A decimal 32-bit integer with an optional sign and surrounding blanks, or none.
inline std::optional<int32_t> ParseDecimalInt32(std::string_view text) {
    text = TrimControls(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace tessaly::detail
