#pragma once
// Text functions of the runtime facade. 8-bit texts hold UTF-8 bytes; "ASCII case" functions
// fold only the letters A to Z, the Ansi* ones every letter (Unicode simple case mapping).
// Bytes that are not valid UTF-8 pass through case mapping unchanged.
// Threads and ownership: pure functions over their arguments that keep nothing; any thread may
// call them, and results are returned by value.

#include <cstdint>
#include <string>
#include <string_view>

namespace ombrel {

// Equal without regard to the case of A to Z; every case-blind comparison of texts goes here.
bool StringsEqual(std::string_view S1, std::string_view S2);
// Whether S begins with Prefix without regard to the case of A to Z.
bool StartsWithNoCase(std::string_view S, std::string_view Prefix);
// Position of Sub in S from From on without regard to the case of A to Z; npos when absent.
std::size_t FindNoCase(std::string_view S, std::string_view Sub, std::size_t From = 0);

std::string UpperCase(std::string_view S); // a to z only
std::string LowerCase(std::string_view S); // A to Z only
std::string AnsiUpperCase(std::string_view S);
std::string AnsiLowerCase(std::string_view S);

// -1, 0 or 1 over the full lengths (embedded zero bytes count); AnsiCompareText ignores case.
int AnsiCompareText(std::string_view S1, std::string_view S2);
int AnsiCompareStr(std::string_view S1, std::string_view S2);

// Control characters and blanks (bytes up to 32) removed at the ends.
std::string Trim(std::string_view S);
std::string TrimLeft(std::string_view S);
std::string TrimRight(std::string_view S);

// Every occurrence of OldSub replaced, case-sensitively.
std::string ReplaceString(std::string_view Str, std::string_view OldSub, std::string_view NewSub);

enum TReplaceFlag : unsigned { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = unsigned;
// Replaces the first occurrence, or all with rfReplaceAll; rfIgnoreCase ignores the case of A to Z.
std::string StringReplace(std::string_view S, std::string_view OldPattern, std::string_view NewPattern,
                          TReplaceFlags Flags);

// 1-based position of SubStr in S from Offset; 0 when absent or Offset is out of range.
std::size_t PosEx(std::string_view SubStr, std::string_view S, std::size_t Offset = 1);

std::string CRLF();
// Every line break (CR LF, LF, CR) becomes CR LF.
std::string AdjustLineBreaks(std::string_view S);

// Blanks, "$", "." and "~" become "_" (operation names compared with identifiers).
std::string ConvertToYarquenIdentifier(std::string_view ID);

// A letter or "_" followed by letters, digits and "_".
bool IsValidIdent(std::string_view Ident);

} // namespace ombrel
