// Comparisons of names that fold only the ASCII letters A to Z, as the supplier contract compares
// interface, member and supplier names.
// Threads and ownership: pure functions over their arguments that keep nothing; any thread may
// call them.
#pragma once

#include <cstddef>
#include <string_view>

namespace supplier {

template <typename Char>
constexpr Char AsciiLower(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c + 32) : c;
}

template <typename Char>
constexpr Char AsciiUpper(Char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<Char>(c - 32) : c;
}

template <typename Char>
bool SameTextAscii(std::basic_string_view<Char> a, std::basic_string_view<Char> b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

inline bool SameTextAscii(std::u16string_view a, std::u16string_view b) { return SameTextAscii<char16_t>(a, b); }

} // namespace supplier
