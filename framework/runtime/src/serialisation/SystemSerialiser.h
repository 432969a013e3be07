#pragma once
// Small text functions the serialisers share: Boolean texts of the wire, element names that
// carry attributes after a blank, namespace prefixes, indentation.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

// The text of S before the first Ch; all of S when Ch does not occur.
std::string HeadCh(std::string_view S, char Ch);
// The first word of a name that may carry attributes after a blank.
std::string Head(std::string_view S);
// Removes and returns the text before the first blank (the blank is removed too); all of S,
// which becomes empty, when there is no blank.
std::string Parse(std::string& S);
// NumBlanks blanks (empty for 0 or less).
std::string Blanks(std::int32_t NumBlanks);
// The first word, without its namespace prefix: "ns:TQueryField a:b" gives "TQueryField".
std::string GetShortName(std::string_view XMLName);

// The wire's Boolean texts; their names clash with the facade's own StrToBool and BoolToStr,
// which read and write "True" and "False".
namespace SystemSerialiser {
// True for exactly "true" or exactly "1" (case counts).
bool StrToBool(std::string_view Val);
// "true" for any non-zero byte (255 included: callers test for NilBoolean first), "false" for 0.
std::string BoolToStr(std::uint8_t B);
} // namespace SystemSerialiser

} // namespace ombrel
