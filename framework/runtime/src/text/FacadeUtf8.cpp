// UTF-8 <-> UTF-16 conversions, the nil-string mapping and character-boundary cuts.

#include <ombrel/runtime/FacadeEncoding.h>

#include <cstring>

#include <ombrel/runtime/NilValues.h>

#include "Utf8.h"

namespace ombrel {
namespace {

// Converts between UTF-8 and UTF-16, validates UTF-8 and cuts it at character boundaries. Both
// directions go through single code points, with surrogate pairs joined on the way out of UTF-16
// and split on the way in. Lone surrogates become U+FFFD, whereas bad UTF-8 fails the whole
// conversion. The string-level functions also swap the runtime's NilString for a marker text,
// whose UTF-16 and UTF-8 spellings here must stay in step.
constexpr std::u16string_view WideNil{u"\u00FFNIL\u00FF"};
constexpr std::string_view Utf8Nil{"\xC3\xBFNIL\xC3\xBF"};
constexpr char32_t Replacement = 0xFFFD;

// The character starting at S[I] (a lone surrogate gives U+FFFD); advances I.
char32_t ReadUtf16(std::u16string_view S, std::size_t& I) {
    char32_t C = S[I++];
    if (!detail::IsSurrogate(C))
        return C;
    // A pair carries ten bits in each half: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    // After an unmatched high surrogate the next unit is not consumed and is read on its own.
    if (C <= 0xDBFF && I < S.size() && S[I] >= 0xDC00 && S[I] <= 0xDFFF)
        return 0x10000 + ((C - 0xD800) << 10) + (S[I++] - 0xDC00);
    return Replacement;
}

std::size_t Utf8Length(char32_t C) { return C < 0x80 ? 1 : C < 0x800 ? 2 : C < 0x10000 ? 3 : 4; }

// Bytes of the UTF-8 form of S.
std::size_t Utf8Size(std::u16string_view S) {
    std::size_t Bytes = 0;
    std::size_t I = 0;
    while (I < S.size()) {
        if (S[I] < 0x80) {
            ++Bytes;
            ++I;
        } else {
            Bytes += Utf8Length(ReadUtf16(S, I));
        }
    }
    return Bytes;
}

// Decodes all of S; false at the first bad or cut sequence.
bool DecodeUtf8(std::string_view S, std::u16string& Out) {
    // Never more code units than bytes.
    const std::size_t Base = Out.size();
    // Four bytes give two units and shorter sequences one, so the unchecked writes through Dst
    // stay inside this space.
    Out.resize(Base + S.size());
    char16_t* Dst = Out.data() + Base;
    std::size_t I = 0;
    while (I < S.size()) {
        unsigned char B = static_cast<unsigned char>(S[I]);
        if (B < 0x80) {
            *Dst++ = B;
            ++I;
            continue;
        }
        char32_t C = detail::ReadUtf8Char(S, I);
        // On failure Out keeps its enlarged size and partial contents, so the caller must discard
        // it.
        if (C == detail::BadSequence)
            return false;
        if (C < 0x10000) {
            *Dst++ = static_cast<char16_t>(C);
        } else {
            // For 0x1F600 this leaves 0xF600, whose upper bits 0x3D give D83D and lower bits 0x200
            // give DE00.
            C -= 0x10000;
            *Dst++ = static_cast<char16_t>(0xD800 + (C >> 10));
            *Dst++ = static_cast<char16_t>(0xDC00 + (C & 0x3FF));
        }
    }
    Out.resize(static_cast<std::size_t>(Dst - Out.data()));
    return true;
}

} // namespace

std::size_t UnicodeToUtf8(char* Dest, std::size_t MaxDestBytes, const char16_t* Source, std::size_t SourceChars) {
    if (!Source)
        return 0;
    std::u16string_view Src(Source, SourceChars);
    std::size_t Bytes = 0;
    std::size_t I = 0;
    if (!Dest)
        return Utf8Size(Src) + 1;
    if (MaxDestBytes == 0)
        return 0;
    char Char[4];
    while (I < Src.size()) {
        // Each character is built aside first, since its length decides whether it fits whole with
        // room left for the terminator. The returned count includes that terminator.
        std::size_t Len = static_cast<std::size_t>(detail::PutUtf8(Char, ReadUtf16(Src, I)) - Char);
        if (Bytes + Len > MaxDestBytes - 1)
            break;
        std::memcpy(Dest + Bytes, Char, Len);
        Bytes += Len;
    }
    Dest[Bytes] = '\0';
    return Bytes + 1;
}

std::ptrdiff_t Utf8ToUnicode(char16_t* Dest, std::size_t MaxDestChars, const char* Source, std::size_t SourceBytes) {
    if (!Source)
        return 0;
    std::u16string Wide;
    // All of the source is decoded before Dest is looked at, so bad text gives -1 even in a size
    // query or beyond the part that would fit.
    if (!DecodeUtf8(std::string_view(Source, SourceBytes), Wide))
        return -1;
    if (!Dest)
        return static_cast<std::ptrdiff_t>(Wide.size() + 1);
    if (MaxDestChars == 0)
        return 0;
    std::size_t Count = std::min(Wide.size(), MaxDestChars - 1);
    // Never split a surrogate pair.
    if (Count > 0 && Count < Wide.size() && Wide[Count - 1] >= 0xD800 && Wide[Count - 1] <= 0xDBFF)
        --Count;
    Wide.copy(Dest, Count);
    Dest[Count] = u'\0';
    return static_cast<std::ptrdiff_t>(Count + 1);
}

std::string WideStringToUtf8(std::u16string_view WS) {
    if (WS == WideNil)
        return std::string(NilString);
    // Utf8Size must count exactly what PutUtf8 writes, as the loop below does not check the end of
    // the buffer.
    std::string Out(Utf8Size(WS), '\0');
    char* Dst = Out.data();
    std::size_t I = 0;
    while (I < WS.size()) {
        char16_t U = WS[I];
        if (U < 0x80) {
            *Dst++ = static_cast<char>(U);
            ++I;
            continue;
        }
        Dst = detail::PutUtf8(Dst, ReadUtf16(WS, I));
    }
    Out.resize(static_cast<std::size_t>(Dst - Out.data()));
    return Out;
}

std::u16string Utf8ToWideString(std::string_view S) {
    if (S == NilString)
        return std::u16string(WideNil);
    std::u16string Out;
    // Bad input gives the same empty result as empty input; IsValidUtf8 tells them apart.
    if (!DecodeUtf8(S, Out))
        return {};
    return Out;
}

bool IsValidUtf8(std::string_view S) {
    std::size_t I = 0;
    while (I < S.size())
        if (detail::ReadUtf8Char(S, I) == detail::BadSequence)
            return false;
    return true;
}

std::string NilStringToUtf8(std::string S) { return S == NilString ? std::string(Utf8Nil) : S; }
std::string Utf8ToNilString(std::string S) {
    if (S == Utf8Nil)
        return std::string(NilString);
    return S; // moved, not copied
}

std::string Utf8Truncate(std::string_view S, std::size_t MaxBytes) {
    if (S.size() <= MaxBytes)
        return std::string(S);
    // S[Cut] is the first byte dropped; if it continues a character, the cut lies inside one and
    // moves back. For "a€" (61 E2 82 AC) and 3 bytes, Cut goes from 3 to 1 and leaves "a".
    std::size_t Cut = MaxBytes;
    // A character is at most four bytes; longer runs of continuation bytes are not text.
    for (int Back = 0; Back < 3 && Cut > 0 && (static_cast<unsigned char>(S[Cut]) & 0xC0) == 0x80; ++Back)
        --Cut;
    return std::string(S.substr(0, Cut));
}

} // namespace ombrel
