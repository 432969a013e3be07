#pragma once
// Appending an unsigned number with leading zeros up to a minimum count of digits; hexadecimal
// digits are upper case.

#include <charconv>
#include <cstdint>
#include <string>

namespace ombrel::detail {

inline void AppendPadded(std::string& Out, std::uint64_t Value, int MinDigits, int Base = 10) {
    char Buf[24];
    auto Res = std::to_chars(Buf, Buf + sizeof Buf, Value, Base);
    const int Len = static_cast<int>(Res.ptr - Buf);
    if (MinDigits > Len)
        Out.append(static_cast<std::size_t>(MinDigits - Len), '0');
    for (const char* P = Buf; P < Res.ptr; ++P)
        Out += (*P >= 'a') ? static_cast<char>(*P - 'a' + 'A') : *P;
}

} // namespace ombrel::detail
