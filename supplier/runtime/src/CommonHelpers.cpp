/*
 * Answers OS version questions from a stored version number and provides small string helpers for
 * narrow and UTF-16 text. The version checks read one process-wide major/minor pair, which starts
 * at the TOSVersion defaults and changes through SetOSVersion, so they report what was stored
 * there and do not query the system. The string work sits in templates over the character type,
 * and the public overloads only pick that type and, for paths, the delimiter. Apart from the pair,
 * nothing is kept between calls.
 */
#include "tessaly/CommonHelpers.h"

#include <atomic>

namespace tessaly {
namespace {

std::atomic<int> gMajor{TOSVersion{}.Major};
std::atomic<int> gMinor{TOSVersion{}.Minor};

// Searches backwards and answers the 1-based position of the last match that starts at or before
// `offset`, or 0. For "ab" in "abcab", offset 4 gives 4 and offset 3 gives 1.
template <typename Char>
int LastPosExT(std::basic_string_view<Char> sub, std::basic_string_view<Char> s, int offset) {
    if (sub.empty() || s.empty() || sub.size() > s.size() || offset < 1)
        return 0;
    // The size check above keeps this unsigned subtraction from wrapping.
    const size_t lastFit = s.size() - sub.size(); // 0-based
    // An offset beyond the last possible start is lowered to it. Testing before the decrement lets
    // the unsigned index reach 0 and still end the loop.
    for (size_t i = std::min(static_cast<size_t>(offset - 1), lastFit) + 1; i-- > 0;)
        if (s[i] == sub[0] && s.substr(i + 1, sub.size() - 1) == sub.substr(1))
            return static_cast<int>(i + 1);
    return 0;
}

// Empty text stays empty, so an empty path does not turn into the root folder; AppendIfMissing
// differs in exactly this case.
template <typename Char>
std::basic_string<Char> AddTrailing(std::basic_string_view<Char> s, Char ch) {
    std::basic_string<Char> out(s);
    if (!out.empty() && out.back() != ch)
        out += ch;
    return out;
}

// Removes one character at most: "a//" becomes "a/", and "/" becomes empty.
template <typename Char>
std::basic_string<Char> RemoveTrailing(std::basic_string_view<Char> s, Char ch) {
    if (!s.empty() && s.back() == ch)
        s.remove_suffix(1);
    return std::basic_string<Char>(s);
}

template <typename Char>
std::basic_string<Char> AppendIfMissing(std::basic_string_view<Char> s, Char ch) {
    std::basic_string<Char> out(s);
    if (out.empty() || out.back() != ch)
        out += ch;
    return out;
}

template <typename Char>
void SplitAt(std::basic_string<Char>& s, std::basic_string_view<Char> delimiter, std::basic_string<Char>& head) {
    const size_t pos = delimiter.empty() ? std::basic_string<Char>::npos : s.find(delimiter);
    // Without a delimiter the whole text is the head and the rest is empty, so a caller can split
    // repeatedly until `s` is empty.
    if (pos == std::basic_string<Char>::npos) {
        head = std::move(s);
        // A moved-from string has an unspecified value, so it must be emptied explicitly.
        s.clear();
        return;
    }
    head = s.substr(0, pos);
    s.erase(0, pos + delimiter.size());
}

template <typename Char>
std::basic_string<Char> Replace(std::basic_string_view<Char> text, Char oldChar, Char newChar) {
    std::basic_string<Char> out(text);
    for (auto& c : out)
        if (c == oldChar)
            c = newChar;
    return out;
}

// Appends to `lines` without clearing it. With ";" the text "a;;b;" gives "a", "" and "b": inner
// empty pieces are kept, but a final separator adds none.
template <typename Char>
void SplitLines(std::basic_string_view<Char> text, Char separator, std::vector<std::basic_string<Char>>& lines) {
    const auto replaced = Replace(text, separator, static_cast<Char>('\n'));
    std::basic_string_view<Char> rest(replaced);
    while (!rest.empty()) {
        size_t end = 0;
        while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n')
            ++end;
        lines.emplace_back(rest.substr(0, end));
        // CR LF counts as one break, also when the LF came from a replaced separator.
        if (end < rest.size())
            end += (rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n') ? 2 : 1;
        rest.remove_prefix(end);
    }
}

} // namespace

TOSVersion GetOSVersion() { return {gMajor.load(), gMinor.load()}; }
void SetOSVersion(TOSVersion version) {
    gMajor = version.Major;
    gMinor = version.Minor;
}

bool IsWinXPOrLater() {
    const auto v = GetOSVersion();
    return v.Major > 5 || (v.Major == 5 && v.Minor > 0);
}
bool IsWinVistaOrLater() { return GetOSVersion().Major > 5; }
// Version 6.0 fails and 6.1 passes; from major 7 on the minor number no longer matters.
bool IsWindows7OrLater() {
    const auto v = GetOSVersion();
    return v.Major > 6 || (v.Major == 6 && v.Minor > 0);
}
bool IsWindows2000() {
    const auto v = GetOSVersion();
    return v.Major == 5 && v.Minor == 0;
}
bool IsWindowsVistaOrLater() { return IsWinVistaOrLater(); }

int LastPosEx(std::string_view subStr, std::string_view s, int offset) { return LastPosExT(subStr, s, offset); }
int LastPosEx(std::u16string_view subStr, std::u16string_view s, int offset) { return LastPosExT(subStr, s, offset); }

std::string AddTrailingBackslash(std::string_view s) { return AddTrailing(s, '\\'); }
std::u16string AddTrailingBackslash(std::u16string_view s) { return AddTrailing(s, u'\\'); }
std::string RemoveTrailingBackslash(std::string_view s) { return RemoveTrailing(s, '\\'); }
std::u16string RemoveTrailingBackslash(std::u16string_view s) { return RemoveTrailing(s, u'\\'); }
std::string AddTrailingPathDelimiter(std::string_view s) { return AddTrailing(s, '/'); }
std::string RemoveTrailingPathDelimiter(std::string_view s) { return RemoveTrailing(s, '/'); }

std::string AppendCharIfMissing(std::string_view s, char ch) { return AppendIfMissing(s, ch); }
std::u16string AppendCharIfMissing(std::u16string_view s, char16_t ch) { return AppendIfMissing(s, ch); }

void SplitAtDelimiter(std::string& s, std::string_view delimiter, std::string& head) { SplitAt(s, delimiter, head); }
void SplitAtDelimiter(std::u16string& s, std::u16string_view delimiter, std::u16string& head) {
    SplitAt(s, delimiter, head);
}

std::string ReplaceChar(std::string_view text, char oldChar, char newChar) { return Replace(text, oldChar, newChar); }
std::u16string ReplaceChar(std::u16string_view text, char16_t oldChar, char16_t newChar) {
    return Replace(text, oldChar, newChar);
}

void SplitToStrings(std::string_view text, char separator, std::vector<std::string>& lines) {
    SplitLines(text, separator, lines);
}
void SplitToStrings(std::u16string_view text, char16_t separator, std::vector<std::u16string>& lines) {
    SplitLines(text, separator, lines);
}

} // namespace tessaly
