#pragma once
// Small text helpers of the documents and the server core: quote removal, attribute lists
// "a:b:c" with name=value pairs, name=value lines and delimited lists (cookie headers).
// String lists are vectors of lines.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

// One leading and one trailing double or single quote removed, each when present.
std::string RemoveQuoteMark(std::string_view S);

// The text before the first ":" (removed from S with the ":"), or all of S (S becomes empty).
std::string GetNextAttr(std::string& S);
// The next attribute split at its first "=" (value empty without "=").
void GetNextParam(std::string& S, std::string& n, std::string& v);
// The next attribute as an integer; 0 when it is not one.
std::int32_t GetNextAttrAsInteger(std::string& S);

// S with the first FromC replaced by ToC.
std::string ReplaceChar(std::string_view S, char FromC, char ToC);

// The value of the first line whose name (before "=", without regard to the case of A to Z) is
// Name; nothing when no line has that name. The view points into Strings.
std::optional<std::string_view> FindNameValue(const std::vector<std::string>& Strings, std::string_view Name);
// The same, empty when no line has that name.
std::string GetNameValue(const std::vector<std::string>& Strings, std::string_view Name);
// Replaces the line whose name (before "=", without regard to case) is AName, or appends one.
void SetNameValue(std::vector<std::string>& Strings, std::string_view AName, std::string_view AValue);
// Replaces the list by the items of Value: items separated by Separator, blanks after a
// separator skipped; an item in double quotes may hold separators ("" inside is one quote).
void SetDelimitedText(std::vector<std::string>& Strings, std::string_view Value, char Separator);
// The same without dropping blanks: every character between delimiters belongs to an item. Text
// after a closing quote up to the next delimiter is an item of its own; a final delimiter adds an
// empty item.
void SetStrictDelimitedText(std::vector<std::string>& Strings, std::string_view Value, char Delimiter);
// P starts at a double quote: returns the text up to the closing quote ("" inside is one quote)
// and moves P past it. Without a closing quote: empty, and P moves to its end.
std::string ExtractQuotedStr(std::string_view& P);

// 1-based position of SubStr in Source from StartInx; 0 when absent.
std::size_t JPos(std::string_view SubStr, std::string_view Source, std::size_t StartInx);

double MaximumDouble(double a, double b, double c);
double MinimumDouble(double a, double b, double c);

} // namespace ombrel
