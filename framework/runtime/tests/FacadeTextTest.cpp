/*
 * Sets two families of text functions against each other: the plain ones fold the letters A to Z
 * and leave other bytes alone, while the Ansi ones also map letters beyond ASCII in UTF-8 text.
 * Trimming, replacing, searching, line breaks and identifiers follow. Letters beyond ASCII are
 * spelled as byte escapes to fix the exact bytes, and strings with inner zero bytes are built with
 * a length, since a bare literal would end at the first zero.
 */
#include <ombrel/runtime/FacadeText.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

TEST(TextCase, AsciiFunctionsFoldOnlyAToZ) {
    EXPECT_EQ(UpperCase("abc-\xC3\xA9"), "ABC-\xC3\xA9");
    EXPECT_EQ(LowerCase("ABC-\xC3\x89"), "abc-\xC3\x89");
    EXPECT_TRUE(StringsEqual("abc", "ABC"));
    EXPECT_FALSE(StringsEqual("abc", "abcd"));
    EXPECT_FALSE(StringsEqual("\xC3\xA9", "\xC3\x89"));
}

// The row of signs pairs bytes that differ just by 0x20, such as [ (5B) and { (7B), the same
// distance as between A and a. Folding by that bit without checking for a letter would make them
// equal.
TEST(TextCase, CaseBlindComparisonFoldsOnlyAToZ) {
    struct Case {
        std::string S, Sub;
        bool Equal, Starts;
        std::size_t Found; // FindNoCase(S, Sub) from 0
    } Cases[] = {
        {"Password", "PASSWORD", true, true, 0},
        {"pwd=x;PWD=y", "Pwd=", false, true, 0},
        {"Server=a;PASSWORD=b", "password=", false, false, 9},
        {"<SOAP:Envelope", "<soap", false, true, 0},
        {"HTTPS://host", "https:", false, true, 0},
        {"am/pm", "AM/PM", true, true, 0},
        {"ab", "abc", false, false, std::string::npos},
        {"", "", true, true, 0},
        {"abc", "", false, true, 0},
        {"[\\]^_`", "{|}~\x7F@", false, false, std::string::npos}, // only letters fold
        {"caf\xC3\xA9", "CAF\xC3\x89", false, false, std::string::npos},
        {"\xC9t\xE9", "\xE9T\xC9", false, false, std::string::npos}, // Latin-1 bytes: no locale rule
        {std::string("a\0B", 3), std::string("A\0b", 3), true, true, 0},
        {"xxAbAB", "ab", false, false, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.S + " / " + C.Sub);
        EXPECT_EQ(StringsEqual(C.S, C.Sub), C.Equal);
        // Equality must not depend on the order of the arguments.
        EXPECT_EQ(StringsEqual(C.Sub, C.S), C.Equal);
        EXPECT_EQ(StartsWithNoCase(C.S, C.Sub), C.Starts);
        EXPECT_EQ(FindNoCase(C.S, C.Sub), C.Found);
    }
    // From: the search starts there; beyond the end nothing is found.
    EXPECT_EQ(FindNoCase("xxAbAB", "ab", 3), 4u);
    // A single byte is left from position 5, too short for a match.
    EXPECT_EQ(FindNoCase("xxAbAB", "ab", 5), std::string::npos);
    // An empty text is found at the very end, position 2, but not one step past it.
    EXPECT_EQ(FindNoCase("ab", "", 2), 2u);
    EXPECT_EQ(FindNoCase("ab", "", 3), std::string::npos);
    // npos is the largest size_t, so adding a length to it would wrap round to a small number; the
    // search must still find nothing.
    EXPECT_EQ(FindNoCase("ab", "b", std::string::npos), std::string::npos);
}

TEST(TextCase, AnsiFunctionsMapEveryLetter) {
    // Both bytes of the Greek letter change, CF 89 to CE A9, so mapping cannot work byte by byte.
    EXPECT_EQ(AnsiUpperCase("10 k\xCF\x89 caf\xC3\xA9"), "10 K\xCE\xA9 CAF\xC3\x89");
    EXPECT_EQ(AnsiLowerCase("10 K\xCE\xA9 CAF\xC3\x89"), "10 k\xCF\x89 caf\xC3\xA9");
    // Bytes that are not UTF-8 (the nil string among them) pass unchanged.
    EXPECT_EQ(AnsiUpperCase(std::string("\xFFnil\xFF\x80", 6)), std::string("\xFFNIL\xFF\x80", 6));
    // A four-byte character without case must come back whole.
    EXPECT_EQ(AnsiUpperCase("\xF0\x9F\x98\x80"), "\xF0\x9F\x98\x80");
}

TEST(TextCompare, AnsiCompareOverFullLengths) {
    struct Case {
        std::string A, B;
        // Text is the result of the case-blind comparison, Str that of the exact one. For "_" and
        // "a" they differ in sign: the underscore (5F) comes after A (41) but before a (61), so
        // the case-blind order is that of the capitals.
        int Text, Str;
    } Cases[] = {
        {"abc", "ABC", 0, 1},
        {"abc", "abd", -1, -1},
        {"b", "A", 1, 1},
        {"caf\xC3\xA9", "CAF\xC3\x89", 0, 1},
        {"ab", "abc", -1, -1},
        {std::string("a\0b", 3), std::string("a\0c", 3), -1, -1},
        {std::string("a\0", 2), "a", 1, 1},
        {"", "", 0, 0},
        {"\xFF", "z", 1, 1},
        // ASCII beside other characters: letters fold, other signs keep their places.
        {"_", "a", 1, -1},
        {"a\xC3\xA9x", "A\xC3\x89X", 0, 1},
        {"\xC3\xA9", "z", 1, 1},
        {"x\xC3\xA9", "xz", 1, 1},
        {"A1", "a\xC3\xA9", -1, -1},
        // The same bytes, also bytes that are not UTF-8.
        {"5f0e2b7a-9c1d-4e0f-b2a3-session", "5f0e2b7a-9c1d-4e0f-b2a3-session", 0, 0},
        {"caf\xC3\xA9", "caf\xC3\xA9", 0, 0},
        {"\xFF\x80 x", "\xFF\x80 x", 0, 0},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(AnsiCompareText(C.A, C.B), C.Text) << C.A << " " << C.B;
        // Swapping the arguments must flip the sign, so both functions' order can serve for
        // sorting only if the results stay exactly -1, 0 or 1 here.
        EXPECT_EQ(AnsiCompareText(C.B, C.A), -C.Text) << C.A << " " << C.B;
        EXPECT_EQ(AnsiCompareStr(C.A, C.B), C.Str) << C.A << " " << C.B;
    }
}

TEST(TextEdit, TrimReplaceAndPositions) {
    // Control characters such as 01 are trimmed like blanks.
    EXPECT_EQ(Trim(" \t\r\nab c\x01 "), "ab c");
    EXPECT_EQ(TrimLeft("  a "), "a ");
    EXPECT_EQ(TrimRight("  a \n"), "  a");
    EXPECT_EQ(ReplaceString("a-b-c", "-", "+"), "a+b+c");
    // Matches do not overlap and the inserted text is not searched again: the first two letters
    // become b and the single a left over stays.
    EXPECT_EQ(ReplaceString("aaa", "aa", "b"), "ba");
    EXPECT_EQ(ReplaceString("abc", "", "x"), "abc");
    // Without rfReplaceAll the replacement stops after the first match, and without rfIgnoreCase
    // the case must agree.
    EXPECT_EQ(StringReplace("AbAb", "ab", "x", rfIgnoreCase), "xAb");
    EXPECT_EQ(StringReplace("AbAb", "ab", "x", rfIgnoreCase | rfReplaceAll), "xx");
    EXPECT_EQ(StringReplace("AbAb", "ab", "x", rfReplaceAll), "AbAb");
    // Positions count from 1, which leaves 0 free to mean not found. A search from 3 still reports
    // the position in the whole text, 4.
    EXPECT_EQ(PosEx("b", "abcb"), 2u);
    EXPECT_EQ(PosEx("b", "abcb", 3), 4u);
    EXPECT_EQ(PosEx("b", "abcb", 5), 0u);
    EXPECT_EQ(PosEx("", "abcb"), 0u);
    EXPECT_EQ(PosEx("x", "abcb", 0), 0u);
}

TEST(TextEdit, LineBreaksAndIdentifiers) {
    EXPECT_EQ(CRLF(), "\r\n");
    // A CR LF pair counts as one break and stays as it is; treating its two characters separately
    // would double it.
    EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd"), "a\r\nb\r\nc\r\nd");
    // Each sign that an identifier cannot hold becomes an underscore, so the length does not
    // change.
    EXPECT_EQ(ConvertToYarquenIdentifier("a b.c$d~e"), "a_b_c_d_e");
    EXPECT_TRUE(IsValidIdent("_a1"));
    EXPECT_FALSE(IsValidIdent("1a"));
    EXPECT_FALSE(IsValidIdent(""));
    EXPECT_FALSE(IsValidIdent("a-b"));
}

} // namespace
} // namespace ombrel
