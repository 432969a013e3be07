/*
 * Pins down the string helpers and the operating system version checks by tables of inputs and
 * expected results. The string tests cover both char and char16_t text, since the helpers accept
 * either. They concentrate on the edges: empty input, missing delimiters, offsets out of range and
 * ties in the natural order. The version test changes a process-wide setting and puts the old
 * value back at its end.
 */
#include <gtest/gtest.h>

#include "tessaly/CommonHelpers.h"

namespace tessaly {
namespace {

TEST(NaturalCompareStrings, OrdersDigitRunsByValue) {
    struct Case {
        const char16_t* s1;
        const char16_t* s2;
        bool caseSensitive;
        int result;
    };
    // Results are compared with exactly -1, 0 or 1, so returning some other negative or positive
    // number would fail. Digit runs compare as numbers: in "v1.10" against "v1.9" the last runs
    // are 10 and 9, giving 1 where a character comparison would give -1.
    const Case cases[] = {
        {u"file2", u"file10", false, -1},
        {u"file2", u"file10", true, -1},
        {u"file10", u"file2", false, 1},
        {u"File", u"file", false, 0}, // equal chunk by chunk, plain case-insensitive result
        {u"File", u"file", true, -1}, // "F" before "f"
        {u"abc", u"", false, 1},
        {u"", u"abc", false, -1},
        {u"", u"", true, 0},
        {u"x 1", u"x1", false, -1}, // equal chunk by chunk; blank before digit
        {u"x1", u"x 1", false, 1},
        {u"007", u"7", false, -1},    // equal as numbers; plain comparison decides
        {u"a1", u"ab", false, -1},    // digits before letters
        {u"abc", u"abcd", false, -1}, // a prefix first
        {u"  b", u"a", false, 1},     // leading blanks skipped
        {u"v1.10", u"v1.9", false, 1},
        {u"Item 20 b", u"Item 100 a", false, -1},
        {u"ABC", u"abd", false, -1},
        {u"abd", u"ABC", true, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalCompareStrings(std::u16string_view(c.s1), std::u16string_view(c.s2), c.caseSensitive),
                  c.result)
            << std::string(c.s1, c.s1 + std::char_traits<char16_t>::length(c.s1)) << " vs "
            << std::string(c.s2, c.s2 + std::char_traits<char16_t>::length(c.s2));
    // The same function also has to accept narrow strings.
    EXPECT_EQ(NaturalCompareStrings("file2", "file10", false), -1);
}

TEST(NaturalCompareStrings, SortsNamesNaturally) {
    std::vector<std::u16string> names = {u"file10", u"File1", u"file2", u"file1b", u"abc", u"file"};
    // Using "result < 0" as the predicate requires a consistent ordering from the comparison;
    // contradictory answers would make the sort undefined. Case is ignored here, so "File1" lands
    // between "file" and "file1b".
    std::stable_sort(names.begin(), names.end(),
                     [](const auto& a, const auto& b) { return NaturalCompareStrings(a, b, false) < 0; });
    EXPECT_EQ(names, (std::vector<std::u16string>{u"abc", u"file", u"File1", u"file1b", u"file2", u"file10"}));
}

TEST(LastPosEx, SearchesBackwardsFromTheOffset) {
    struct Case {
        const char16_t* sub;
        const char16_t* s;
        int offset;
        int result;
    };
    // Positions are 1-based and 0 means not found. The offset limits where a match may start, not
    // where it ends: "ab" in "abcab" is found at 4 with offset 4, although it runs to 5, while
    // offset 3 falls back to 1. Offsets past the end act like the end, and an empty search text is
    // never found.
    const Case cases[] = {
        {u"ab", u"abcab", 5, 4}, {u"ab", u"abcab", 4, 4},   {u"ab", u"abcab", 3, 1},  {u"ab", u"abcab", 1, 1},
        {u"ab", u"abcab", 0, 0}, {u"ab", u"abcab", -3, 0},  {u"ab", u"abcab", 99, 4}, {u"", u"abc", 3, 0},
        {u"a", u"", 1, 0},       {u"abcd", u"abc", 3, 0},   {u"xy", u"abcab", 5, 0},  {u"b", u"abcab", 4, 2},
        {u"aa", u"aaaa", 9, 3},  {u"abc", u"abcabc", 3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastPosEx(c.sub, c.s, c.offset), c.result) << c.offset;
    EXPECT_EQ(LastPosEx("/", "/usr/lib/x", 100), 9);
}

TEST(StringHelpers, SplitAtDelimiter) {
    std::u16string rest = u"a;b;c", head;
    // The head receives the text before the delimiter, and the first argument is shortened in
    // place to what follows it.
    SplitAtDelimiter(rest, u";", head);
    EXPECT_EQ(head, u"a");
    EXPECT_EQ(rest, u"b;c");
    rest = u"abc";
    // Without a delimiter the whole text moves to the head and the rest becomes empty, which lets
    // a caller loop until nothing is left.
    SplitAtDelimiter(rest, u";", head);
    EXPECT_EQ(head, u"abc");
    EXPECT_EQ(rest, u"");
    std::string path = "key::value::more", first;
    // A delimiter may be longer than one character, and only its first occurrence splits.
    SplitAtDelimiter(path, "::", first);
    EXPECT_EQ(first, "key");
    EXPECT_EQ(path, "value::more");
}

TEST(StringHelpers, TrailingDelimiters) {
    // An empty text stays empty, so a missing folder does not turn into the root.
    // AppendCharIfMissing below differs: it does add the character to an empty text.
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("Software\\Key"), "Software\\Key\\");
    EXPECT_EQ(AddTrailingBackslash(u"a\\"), u"a\\");
    // One delimiter is removed per call, not the whole run.
    EXPECT_EQ(RemoveTrailingBackslash("a\\\\"), "a\\");
    EXPECT_EQ(RemoveTrailingBackslash(u"a"), u"a");
    EXPECT_EQ(AddTrailingPathDelimiter("/opt/App"), "/opt/App/");
    EXPECT_EQ(AddTrailingPathDelimiter(""), "");
    EXPECT_EQ(RemoveTrailingPathDelimiter("/opt/App//"), "/opt/App/");
    EXPECT_EQ(AppendCharIfMissing("", '/'), "/");
    EXPECT_EQ(AppendCharIfMissing(u"x/", u'/'), u"x/");
    EXPECT_EQ(ReplaceChar(u"a/b/c", u'/', u'\\'), u"a\\b\\c");
}

TEST(StringHelpers, SplitToStringsAppendsLines) {
    std::vector<std::u16string> lines = {u"kept"};
    // Existing entries are kept. The empty piece between two commas counts, but the delimiter at
    // the end adds no empty last entry.
    SplitToStrings(u"a,,b,", u',', lines);
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"kept", u"a", u"", u"b"}));
    std::vector<std::string> crlf;
    // Line breaks split too, whatever the delimiter. "\r\n" counts as one break, and a lone "\r"
    // or "\n" as one each, so only the "\n\n" yields an empty line.
    SplitToStrings("x\r\ny\rz\n\nw", ';', crlf);
    EXPECT_EQ(crlf, (std::vector<std::string>{"x", "y", "z", "", "w"}));
    std::vector<std::string> none;
    SplitToStrings("", ',', none);
    EXPECT_TRUE(none.empty());
}

TEST(VersionTests, AnswerFromTheSetting) {
    const auto saved = GetOSVersion();
    // Holds only while nothing earlier in the process has changed the setting.
    EXPECT_TRUE(IsWindows7OrLater()); // the default takes the modern branch
    EXPECT_TRUE(IsWinVistaOrLater());
    EXPECT_FALSE(IsWindows2000());
    struct Case {
        TOSVersion version;
        bool xp, vista, seven, w2000;
    };
    // The major number decides before the minor one: 10.0 is later than 6.1 although its minor
    // number is smaller.
    const Case cases[] = {{{5, 0}, false, false, false, true},
                          {{5, 1}, true, false, false, false},
                          {{6, 0}, true, true, false, false},
                          {{6, 1}, true, true, true, false},
                          {{10, 0}, true, true, true, false}};
    for (const auto& c : cases) {
        SetOSVersion(c.version);
        EXPECT_EQ(IsWinXPOrLater(), c.xp);
        EXPECT_EQ(IsWinVistaOrLater(), c.vista);
        EXPECT_EQ(IsWindowsVistaOrLater(), c.vista);
        EXPECT_EQ(IsWindows7OrLater(), c.seven);
        EXPECT_EQ(IsWindows2000(), c.w2000);
    }
    // Other tests in this process read the same setting.
    SetOSVersion(saved);
}

} // namespace
} // namespace tessaly
