// Digit-aware text comparison: texts are cut into runs of digits and runs of other characters;
// digit runs compare as numbers (the shorter one padded with leading zeros), other runs
// character by character, blanks inside a run not counting.

#include "tessaly/CommonHelpers.h"

#include "AsciiText.h"

namespace tessaly {
namespace {

template <typename Char>
bool IsDigit(Char c) {
    return c >= '0' && c <= '9';
}

// Returns -1, 0 or 1. Characters are compared as unsigned values, so bytes from 0x80 up sort after
// ASCII, and a text sorts before its own extensions: "ab" before "abc".
template <typename Char>
int PlainCompare(std::basic_string_view<Char> a, std::basic_string_view<Char> b, bool caseSensitive) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned ca = static_cast<std::make_unsigned_t<Char>>(a[i]), cb = static_cast<std::make_unsigned_t<Char>>(b[i]);
        if (!caseSensitive) {
            ca = detail::AsciiLower(ca);
            cb = detail::AsciiLower(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename Char>
struct Chunk {
    std::basic_string_view<Char> Text; // blanks included
    bool Digits = false;
    size_t Effective = 0; // characters that are not blanks
    size_t Next = 0;      // reading position for NextNonBlank

    // Gives 0 once the run is used up. Next persists between calls, so a chunk can be walked only
    // once.
    unsigned NextNonBlank() {
        while (Next < Text.size() && Text[Next] == ' ')
            ++Next;
        return Next < Text.size() ? static_cast<std::make_unsigned_t<Char>>(Text[Next++]) : 0;
    }
};

// Takes the first run off the front of s, which shrinks. Blanks never end a run: "12 a" gives "12
// " with Effective 2, then "a". Empty input gives an empty chunk.
template <typename Char>
Chunk<Char> CutChunk(std::basic_string_view<Char>& s) {
    Chunk<Char> chunk;
    if (s.empty())
        return chunk;
    chunk.Digits = IsDigit(s[0]);
    size_t end = 1;
    while (end < s.size() && (s[end] == ' ' || IsDigit(s[end]) == chunk.Digits))
        ++end;
    chunk.Text = s.substr(0, end);
    s.remove_prefix(end);
    for (Char c : chunk.Text)
        chunk.Effective += c != ' ';
    return chunk;
}

// Both chunks are copies because reading moves Next. The one with fewer effective characters
// becomes a, and the sign is turned back at the end. For "7" against "12", padding is 1, so '0'
// meets '1' and the result is negative. In other runs the shorter one is filled with 0 at its end,
// so "ab" sorts before "abc".
template <typename Char>
int CompareChunks(Chunk<Char> c1, Chunk<Char> c2, bool caseSensitive) {
    const bool swapped = c2.Effective < c1.Effective;
    Chunk<Char>& a = swapped ? c2 : c1;
    Chunk<Char>& b = swapped ? c1 : c2;
    const bool bothDigits = a.Digits && b.Digits;
    const size_t padding = b.Effective - a.Effective;
    for (size_t i = 1; i <= b.Effective; ++i) {
        unsigned ca;
        if (bothDigits && padding >= i)
            ca = '0';
        else if (!bothDigits && i > a.Effective)
            ca = 0;
        else
            ca = a.NextNonBlank();
        unsigned cb = b.NextNonBlank();
        if (!caseSensitive && !bothDigits) {
            ca = detail::AsciiLower(ca);
            cb = detail::AsciiLower(cb);
        }
        if (ca != cb) {
            const int r = static_cast<int>(ca) - static_cast<int>(cb);
            return swapped ? -r : r;
        }
    }
    return 0;
}

template <typename Char>
int ChunkCompare(std::basic_string_view<Char> s1, std::basic_string_view<Char> s2, bool caseSensitive) {
    if (s1.empty() || s2.empty())
        return static_cast<int>(s1.size()) - static_cast<int>(s2.size());
    // A leading blank would otherwise form a run of its own, and " 12" would no longer equal "12".
    while (!s1.empty() && s1[0] == ' ')
        s1.remove_prefix(1);
    while (!s2.empty() && s2[0] == ' ')
        s2.remove_prefix(1);
    for (;;) {
        const auto c1 = CutChunk(s1);
        const auto c2 = CutChunk(s2);
        if (c1.Text.empty() && c2.Text.empty())
            return 0;
        if (const int r = CompareChunks(c1, c2, caseSensitive))
            return r;
    }
}

// The chunk order decides and the plain order breaks ties: "file2" comes before "file10", while
// "a01" and "a1" tie as chunks and the plain comparison puts "a01" first. So 0 is returned only
// when the plain comparison finds no difference.
template <typename Char>
int NaturalCompare(std::basic_string_view<Char> s1, std::basic_string_view<Char> s2, bool caseSensitive) {
    const int plain = PlainCompare(s1, s2, caseSensitive);
    if (plain == 0)
        return 0;
    int r = ChunkCompare(s1, s2, caseSensitive);
    if (r == 0)
        r = plain;
    return r < 0 ? -1 : 1;
}

} // namespace

int NaturalCompareStrings(std::string_view s1, std::string_view s2, bool caseSensitive) {
    return NaturalCompare(s1, s2, caseSensitive);
}
int NaturalCompareStrings(std::u16string_view s1, std::u16string_view s2, bool caseSensitive) {
    return NaturalCompare(s1, s2, caseSensitive);
}

} // namespace tessaly
