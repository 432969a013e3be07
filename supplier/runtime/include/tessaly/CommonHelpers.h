#pragma once
// Small stateless helpers shared by the host runtime: operating-system version tests and string
// helpers. String helpers take 8-bit (UTF-8) or UTF-16 texts alike; positions are 1-based.

#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

// The system version the version tests answer from. There is no Windows version to read here;
// the setting defaults to the newest system the callers know (10.0), so they take their modern
// branch.
struct TOSVersion {
    int Major = 10;
    int Minor = 0;
};
TOSVersion GetOSVersion();
void SetOSVersion(TOSVersion version);

bool IsWinXPOrLater();        // major > 5, or 5 and minor > 0
bool IsWinVistaOrLater();     // major > 5
bool IsWindows7OrLater();     // major > 6, or 6 and minor > 0
bool IsWindows2000();         // 5.0
bool IsWindowsVistaOrLater(); // major > 5

// Position of the last occurrence of `subStr` that begins at or before `offset`; an offset past
// the last place where `subStr` fits counts as that place. 0 when there is none, when either
// text is empty, when `subStr` is longer than `s` or when `offset` < 1.
int LastPosEx(std::string_view subStr, std::string_view s, int offset);
int LastPosEx(std::u16string_view subStr, std::u16string_view s, int offset);

// "\" appended unless `s` is empty or already ends with it (registry keys and host paths).
std::string AddTrailingBackslash(std::string_view s);
std::u16string AddTrailingBackslash(std::u16string_view s);
// One final "\" removed.
std::string RemoveTrailingBackslash(std::string_view s);
std::u16string RemoveTrailingBackslash(std::u16string_view s);
// The same for this system's path delimiter "/".
std::string AddTrailingPathDelimiter(std::string_view s);
std::string RemoveTrailingPathDelimiter(std::string_view s);

// `s` followed by `ch` unless it already ends with it (an empty `s` gives `ch` alone).
std::string AppendCharIfMissing(std::string_view s, char ch);
std::u16string AppendCharIfMissing(std::u16string_view s, char16_t ch);

// Cuts `s` at the first `delimiter`: `head` receives the text before it and `s` keeps the text
// after it. Without a delimiter, `head` receives all of `s` and `s` becomes empty.
void SplitAtDelimiter(std::string& s, std::string_view delimiter, std::string& head);
void SplitAtDelimiter(std::u16string& s, std::u16string_view delimiter, std::u16string& head);

std::string ReplaceChar(std::string_view text, char oldChar, char newChar);
std::u16string ReplaceChar(std::u16string_view text, char16_t oldChar, char16_t newChar);

// Every `separator` becomes a line end; the lines (CR, LF or CR LF end a line, no final empty
// line) are appended to `lines`.
void SplitToStrings(std::string_view text, char separator, std::vector<std::string>& lines);
void SplitToStrings(std::u16string_view text, char16_t separator, std::vector<std::u16string>& lines);

// Digit-aware comparison: "file2" before "file10", digits before letters, a prefix first.
// Texts equal but for leading zeros or blanks fall back to the plain comparison. Answers -1, 0
// or 1; without `caseSensitive` only A-Z and a-z are folded.
int NaturalCompareStrings(std::string_view s1, std::string_view s2, bool caseSensitive);
int NaturalCompareStrings(std::u16string_view s1, std::u16string_view s2, bool caseSensitive);

} // namespace tessaly
