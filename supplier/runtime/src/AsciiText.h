#pragma once
// Text helpers of the runtime that fold only the ASCII letters and trim the way the runtime does.

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::detail {

template <typename Char>
constexpr Char AsciiLower(Char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}

template <typename Char>
bool SameTextAscii(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Drops leading and trailing blanks and control characters (every code up to U+0020).
template <typename Char>
std::basic_string_view<Char> TrimControls(std::basic_string_view<Char> s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned>(s[e - 1]) <= 0x20) --e;
  return s.substr(b, e - b);
}

// A decimal 32-bit integer with an optional sign and surrounding blanks, or none.
inline std::optional<int32_t> ParseDecimalInt32(std::string_view text) {
  text = TrimControls(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace tessaly::detail
