#pragma once
// UTF-8, UTF-16 and code-page conversions of the runtime facade, and the charset table.
//
// UTF-8 is standard: UTF-16 surrogate pairs become four-byte forms, a lone surrogate U+FFFD.
// Decoding also accepts a surrogate pair written as two three-byte forms (older stored data
// holds them); any other bad or cut sequence fails the whole decoding.
//
// The nil string (NilValues.h) is not valid UTF-8: the string conversions below write it as
// the characters U+00FF "NIL" U+00FF and read those characters back as the nil string.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

inline constexpr int CP_UTF8 = 65001;

// With Dest null: bytes needed plus 1. Otherwise writes whole characters, at most
// MaxDestBytes - 1 bytes, and a terminating zero; returns the bytes written plus 1.
// 0 for a null Source.
std::size_t UnicodeToUtf8(char* Dest, std::size_t MaxDestBytes, const char16_t* Source, std::size_t SourceChars);
// With Dest null: code units needed plus 1. Otherwise writes at most MaxDestChars - 1 code
// units (whole characters) and a terminating zero; returns the units written plus 1.
// -1 for a bad or cut sequence, 0 for a null Source.
std::ptrdiff_t Utf8ToUnicode(char16_t* Dest, std::size_t MaxDestChars, const char* Source, std::size_t SourceBytes);

std::string WideStringToUtf8(std::u16string_view WS);
// Empty when the text is not valid UTF-8.
std::u16string Utf8ToWideString(std::string_view S);
bool IsValidUtf8(std::string_view S);

// The nil string as the UTF-8 text of U+00FF "NIL" U+00FF, and back; other texts unchanged.
std::string NilStringToUtf8(std::string S);
std::string Utf8ToNilString(std::string S);

// At most MaxBytes bytes of S, cut back to a character boundary (for display and logs).
std::string Utf8Truncate(std::string_view S, std::size_t MaxBytes);

// Code page of a charset name (upper-cased), else the name read as a decimal number, else 65001.
int GetCharsetCodepage(std::string_view Charset);

// Code-page conversions: characters without a mapping become "?"; an unknown code page
// gives the empty text.
std::u16string AnsiToWideString(std::string_view S, int CodePage);
std::string WideToAnsiString(std::u16string_view S, int CodePage);
// For UTF-8 the decoding, and when that fails and Strict is false, the bytes widened through
// Windows-1252; else the code-page conversion.
std::u16string AnsiStringToWideString(std::string_view S, std::string_view CharSet, bool Strict);
std::string WideStringToAnsiString(std::u16string_view S, std::string_view CharSet);
std::string UTF8StringToLatinString(std::string_view S, std::string_view Charset);
std::string LatinStringToUTF8String(std::string_view S, std::string_view CharSet);

} // namespace ombrel
