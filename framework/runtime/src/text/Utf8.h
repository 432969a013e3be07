#pragma once
// One-character UTF-8 reading and writing shared by the conversions and the case mapping.

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrel::detail {

inline constexpr char32_t BadSequence = 0xFFFFFFFF;

// Reads the character at S[I] and advances I past it. Standard UTF-8, except that a
// three-byte form of a surrogate (ED A0..BF xx) is returned as that surrogate for the caller
// to pair. A bad or cut sequence gives BadSequence and advances I by one byte.
inline char32_t ReadUtf8(std::string_view S, std::size_t& I) {
    const auto* P = reinterpret_cast<const unsigned char*>(S.data()) + I;
    const std::size_t Left = S.size() - I;
    const unsigned B0 = P[0];
    auto Cont = [&](std::size_t K, unsigned Lo = 0x80, unsigned Hi = 0xBF) {
        return K < Left && P[K] >= Lo && P[K] <= Hi;
    };
    if (B0 < 0x80) {
        ++I;
        return B0;
    }
    if (B0 >= 0xC2 && B0 < 0xE0) {
        if (!Cont(1))
            return ++I, BadSequence;
        I += 2;
        return ((B0 & 0x1F) << 6) | (P[1] & 0x3F);
    }
    if (B0 >= 0xE0 && B0 < 0xF0) {
        unsigned Lo = B0 == 0xE0 ? 0xA0 : 0x80;
        if (!Cont(1, Lo) || !Cont(2))
            return ++I, BadSequence;
        I += 3;
        return ((B0 & 0x0F) << 12) | ((P[1] & 0x3F) << 6) | (P[2] & 0x3F);
    }
    if (B0 >= 0xF0 && B0 < 0xF5) {
        unsigned Lo = B0 == 0xF0 ? 0x90 : 0x80;
        unsigned Hi = B0 == 0xF4 ? 0x8F : 0xBF;
        if (!Cont(1, Lo, Hi) || !Cont(2) || !Cont(3))
            return ++I, BadSequence;
        I += 4;
        return ((B0 & 0x07) << 18) | ((P[1] & 0x3F) << 12) | ((P[2] & 0x3F) << 6) | (P[3] & 0x3F);
    }
    ++I;
    return BadSequence;
}

inline bool IsSurrogate(char32_t C) { return C >= 0xD800 && C <= 0xDFFF; }

// Reads one character, joining a surrogate pair written as two three-byte forms; a lone
// surrogate is a bad sequence.
inline char32_t ReadUtf8Char(std::string_view S, std::size_t& I) {
    std::size_t Start = I;
    char32_t C = ReadUtf8(S, I);
    if (C == BadSequence || !IsSurrogate(C))
        return C;
    if (C <= 0xDBFF && I < S.size()) {
        std::size_t J = I;
        char32_t Low = ReadUtf8(S, J);
        if (Low >= 0xDC00 && Low <= 0xDFFF) {
            I = J;
            return 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
        }
    }
    I = Start + 1;
    return BadSequence;
}

// Writes the UTF-8 form of C at Dst; returns the end.
inline char* PutUtf8(char* Dst, char32_t C) {
    if (C < 0x80) {
        *Dst++ = static_cast<char>(C);
    } else if (C < 0x800) {
        *Dst++ = static_cast<char>(0xC0 | (C >> 6));
        *Dst++ = static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        *Dst++ = static_cast<char>(0xE0 | (C >> 12));
        *Dst++ = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        *Dst++ = static_cast<char>(0x80 | (C & 0x3F));
    } else {
        *Dst++ = static_cast<char>(0xF0 | (C >> 18));
        *Dst++ = static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        *Dst++ = static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        *Dst++ = static_cast<char>(0x80 | (C & 0x3F));
    }
    return Dst;
}

inline void AppendUtf8(std::string& Out, char32_t C) {
    char Buf[4];
    Out.append(Buf, PutUtf8(Buf, C));
}

} // namespace ombrel::detail
