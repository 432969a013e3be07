#pragma once
// Text functions of the XML units: character escapes, quotes, section tokens, byte-order
// marks and the conversion of foreign encodings to UTF-8, and the XML constants.

#include <cstddef>
#include <string>
#include <string_view>

namespace ombrel {

inline constexpr std::string_view cXMLSchemaURI{"http://www.w3.org/2001/XMLSchema"};
inline constexpr std::string_view cXMLSchemaInstanceURI{"http://www.w3.org/2001/XMLSchema-instance"};
// The token a text serializer returns at the end of its input (character 26).
inline constexpr std::string_view EndOfFile{"\x1A"};

// "&", "<" and ">" escaped; quotes and apostrophes left alone.
std::string EnQuote(std::string_view S);
// Whether S holds a character EnQuote escapes (sixteen bytes in one look, with SSE2).
bool NeedsEnQuote(std::string_view S);
// One pass over S: the five named escapes and the numeric references ("&#65;", "&#x41;",
// written out in UTF-8) decoded; an "&" that starts none of them, or a reference without ";",
// of 0, of a surrogate or above U+10FFFF, stays as it is. Decoding is single-level:
// "&amp;lt;" gives "&lt;".
std::string DeQuote(std::string_view S);
// Appends DeQuote(S) to Dest.
void AppendDeQuoted(std::string& Dest, std::string_view S);

// The first character is a letter A to Z, a to z, or "_".
bool IsIdent(std::string_view S);
bool IsCDATASection(std::string_view Token);   // begins with "<![CDATA["
bool IsCommentSection(std::string_view Token); // begins with "<!--"
// The first and last character removed when S starts and ends with a single or double quote
// (in any pairing).
std::string_view RemoveQuotes(std::string_view S);
// The text of a CDATA or comment token: the opening and closing marks removed, with the line
// breaks right after the opening (all of them) and right before the closing (at most two).
std::string RemoveCData(std::string_view Token);
std::string RemoveComment(std::string_view Token);

// 3 for the bytes EF BB BF, 2 for FF FE and FE FF, 0 otherwise.
std::size_t GetUnicodeHeaderLength(std::string_view S);

// Text in another encoding made UTF-8 before it is read: UTF-16 with a byte-order mark, or
// text whose XML declaration names a known 8-bit charset, is converted and its declaration
// then names "utf-8". Returns false, leaving Out untouched, when S needs no conversion.
bool XmlTextToUtf8(std::string_view S, std::string& Out);

} // namespace ombrel
