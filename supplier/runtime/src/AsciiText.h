#pragma once
// Text helpers of the runtime that fold only the ASCII letters and trim the way the runtime does.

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

}  // namespace tessaly::detail
