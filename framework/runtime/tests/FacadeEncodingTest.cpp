/*
 * Exercises the conversions between UTF-8, UTF-16 and single-byte code pages, both as whole
 * strings and into buffers of limited size. Malformed UTF-8 fails as a whole and gives an empty
 * string or -1, while characters that a target cannot hold are replaced one by one. The buffer
 * forms count the terminating zero in their result and do not split a character. The nil marker is
 * a special case that the UTF-8 conversions let through although its bytes are not valid UTF-8.
 */
#include <ombrel/runtime/FacadeEncoding.h>

#include <cstring>

#include <gtest/gtest.h>

#include <ombrel/runtime/NilValues.h>

namespace ombrel {
namespace {

TEST(Utf8, RoundTripsEveryPlane) {
    // The lengths are given because both texts hold a zero character, where a plain literal would
    // end. The emoji takes two of the 10 UTF-16 units and four of the 15 bytes.
    const std::u16string Wide(u"a\u00E9\u20AC\U0001F600z\u0000end", 10);
    const std::string Utf8("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z\0end", 15);
    EXPECT_EQ(WideStringToUtf8(Wide), Utf8);
    EXPECT_EQ(Utf8ToWideString(Utf8), Wide);
    EXPECT_EQ(WideStringToUtf8(u""), "");
    EXPECT_EQ(Utf8ToWideString(""), u"");
    EXPECT_EQ(Utf8ToWideString("10 k\xCE\xA9"), u"10 k\u03A9");
}

TEST(Utf8, LoneSurrogatesEncodeAsReplacement) {
    // The expected literal is split because the hexadecimal escape would otherwise swallow the "b"
    // as another digit.
    EXPECT_EQ(WideStringToUtf8(std::u16string{u'a', char16_t(0xD800), u'b'}), "a\xEF\xBF\xBD"
                                                                              "b");
    // A low surrogate before a high one makes no pair, so each is replaced on its own.
    EXPECT_EQ(WideStringToUtf8(std::u16string{char16_t(0xDC00), char16_t(0xD800)}), "\xEF\xBF\xBD\xEF\xBF\xBD");
    std::string Five;
    for (int I = 0; I < 5; ++I)
        Five += "\xEF\xBF\xBD";
    EXPECT_EQ(WideStringToUtf8(std::u16string(5, char16_t(0xDC00))), Five);
    // Five replacements of three bytes each and the terminating zero make 16.
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, std::u16string(5, char16_t(0xDC00)).data(), 5), 16u);
}

TEST(Utf8, ReadsSurrogatePairsWrittenAsThreeByteForms) {
    // U+1F600 as the two three-byte forms of D83D DE00.
    EXPECT_EQ(Utf8ToWideString("\xED\xA0\xBD\xED\xB8\x80"), u"\U0001F600");
    // The validity check has to accept the same form as the conversion, though strict UTF-8
    // forbids encoded surrogates.
    EXPECT_TRUE(IsValidUtf8("\xED\xA0\xBD\xED\xB8\x80"));
}

TEST(Utf8, BadSequencesFailTheWholeText) {
    const char* Bad[] = {
        "\x80\x80",                 // stray continuation bytes
        "\xC0\xAF",                 // overlong "/"
        "\xE0\x80\xAF",             // overlong three-byte form
        "\xF0\x80\x80\xAF",         // overlong four-byte form
        "ab\xE2\x82",               // cut three-byte form
        "\xC3",                     // cut two-byte form
        "\xED\xA0\xBD",             // lone high surrogate
        "\xED\xB8\x80",             // lone low surrogate
        "\xED\xB8\x80\xED\xA0\xBD", // pair in the wrong order
        "\xF4\x90\x80\x80",         // above U+10FFFF
        "\xFF",                     // never in UTF-8
        "\xC3\x28",                 // lead byte without continuation
    };
    for (const char* S : Bad) {
        EXPECT_EQ(Utf8ToWideString(S), u"") << S;
        EXPECT_FALSE(IsValidUtf8(S));
        // The buffer form reports the failure as -1, which the string form cannot tell from an
        // empty text.
        EXPECT_EQ(Utf8ToUnicode(nullptr, 0, S, std::strlen(S)), -1);
    }
}

TEST(Utf8, BufferFormsCountAndTerminate) {
    const std::u16string Wide = u"\u00E9\U0001F600";
    // Without a buffer only the needed size is returned: two bytes, four bytes and the zero make
    // 7.
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, Wide.data(), Wide.size()), 7u);
    // A null source gives 0 whatever its length says, without even counting a terminator.
    EXPECT_EQ(UnicodeToUtf8(nullptr, 0, nullptr, 3), 0u);
    char Buf[8];
    EXPECT_EQ(UnicodeToUtf8(Buf, sizeof Buf, Wide.data(), Wide.size()), 7u);
    EXPECT_STREQ(Buf, "\xC3\xA9\xF0\x9F\x98\x80");
    // Room for the two-byte character only: the four-byte one is not cut.
    EXPECT_EQ(UnicodeToUtf8(Buf, 5, Wide.data(), Wide.size()), 3u);
    // Five bytes would leave room for two of the four, but the result stops after the first
    // character and its zero, three bytes in all.
    EXPECT_STREQ(Buf, "\xC3\xA9");

    const std::string Utf8 = "a\xF0\x9F\x98\x80";
    // Counted in UTF-16 units: one for the letter, two for the pair and one for the zero.
    EXPECT_EQ(Utf8ToUnicode(nullptr, 0, Utf8.data(), Utf8.size()), 4);
    char16_t W[8];
    EXPECT_EQ(Utf8ToUnicode(W, 8, Utf8.data(), Utf8.size()), 4);
    EXPECT_EQ(std::u16string(W), u"a\U0001F600");
    // Three units could hold the letter and half the pair, so only the letter and the zero are
    // written.
    EXPECT_EQ(Utf8ToUnicode(W, 3, Utf8.data(), Utf8.size()), 2); // the pair is not split
    EXPECT_EQ(std::u16string(W), u"a");
    EXPECT_EQ(Utf8ToUnicode(W, 8, nullptr, 4), 0);
}

TEST(Utf8, NilStringTravelsAsCharacters) {
    const std::string Nil(NilString);
    // A lone FF byte fails as UTF-8, so this works only because the marker is recognised as a
    // whole text.
    EXPECT_EQ(Utf8ToWideString(Nil), u"\u00FFNIL\u00FF");
    EXPECT_EQ(WideStringToUtf8(u"\u00FFNIL\u00FF"), Nil);
    // Here the marker becomes real UTF-8, each FF turning into C3 BF, and the next call reverses
    // it. Texts that are not the complete marker come back unchanged.
    EXPECT_EQ(NilStringToUtf8(Nil), "\xC3\xBFNIL\xC3\xBF");
    EXPECT_EQ(Utf8ToNilString("\xC3\xBFNIL\xC3\xBF"), Nil);
    EXPECT_EQ(NilStringToUtf8("x"), "x");
    EXPECT_EQ(Utf8ToNilString("\xC3\xBFNIL"), "\xC3\xBFNIL");
    EXPECT_EQ(Utf8ToNilString("d43f301aad52c78e25ca5c3de4cd93e5"), "d43f301aad52c78e25ca5c3de4cd93e5");
    EXPECT_EQ(WideStringToAnsiString(u"\u00FFNIL\u00FF", "utf-8"), Nil);
}

TEST(Utf8, TruncateBacksOffToACharacter) {
    const std::string S = "ab\xE2\x82\xAC"
                          "c";
    EXPECT_EQ(Utf8Truncate(S, 10), S);
    EXPECT_EQ(Utf8Truncate(S, 5), "ab\xE2\x82\xAC");
    // The euro sign takes bytes 3 to 5, so a limit of 4 or 3 falls inside it and drops it
    // completely.
    EXPECT_EQ(Utf8Truncate(S, 4), "ab");
    EXPECT_EQ(Utf8Truncate(S, 3), "ab");
    EXPECT_EQ(Utf8Truncate(S, 0), "");
    // With nothing but continuation bytes there is no character start to find. The search gives up
    // after three steps back, so 6 becomes 3 and not 0.
    EXPECT_EQ(Utf8Truncate(std::string(8, '\x80'), 6).size(), 3u);
}

TEST(Charsets, CodePagesOfNames) {
    struct Case {
        const char* Name;
        int CodePage;
    } Cases[] = {
        {"utf-8", 65001},       {"UTF8", 65001},        {"", 65001},
        {"iso-8859-1", 28591},  {"ISO8859_13", 28603},  {"win1258", 1258},
        {"Windows-1251", 1251}, {"us-ascii", 20127},    {"1250", 1250},
        {"12a", 65001},         {"99999999999", 65001},
    };
    // Case and separators in the name do not matter, and a bare number is taken as the code page
    // itself. An empty, unknown or overflowing name falls back to 65001, which is UTF-8.
    for (const auto& C : Cases)
        EXPECT_EQ(GetCharsetCodepage(C.Name), C.CodePage) << C.Name;
}

TEST(Charsets, Windows1252ByOwnTable) {
    std::string All;
    for (int B = 1; B < 256; ++B)
        All += static_cast<char>(B);
    std::u16string Wide = AnsiToWideString(All, 1252);
    ASSERT_EQ(Wide.size(), 255u);
    // The text starts with byte 1, so each byte stands one place lower than its value.
    EXPECT_EQ(Wide[0x80 - 1], u'\u20AC');
    // Windows-1252 assigns no character to 0x81. Mapping it to the same number keeps the way back
    // lossless, which the comparison with All relies on.
    EXPECT_EQ(Wide[0x81 - 1], u'\u0081');
    EXPECT_EQ(Wide[0x9F - 1], u'\u0178');
    EXPECT_EQ(Wide[0xFF - 1], u'\u00FF');
    EXPECT_EQ(WideToAnsiString(Wide, 1252), All);
    // A surrogate pair counts as one character and gives a single question mark.
    EXPECT_EQ(WideToAnsiString(u"\u03A9\U0001F600x", 1252), "??x");
}

TEST(Charsets, OtherCodePagesThroughIconv) {
    EXPECT_EQ(AnsiToWideString("\xE8", 1250), u"\u010D");
    // ISO 8859-2 has the first letter but no euro sign, so the second one is replaced.
    EXPECT_EQ(WideToAnsiString(u"\u010D\u20AC", 28592), "\xE8?");
    EXPECT_EQ(WideToAnsiString(u"a\U0001F600b", 28591), "a?b");
    EXPECT_EQ(AnsiToWideString("a\xE9", 20127), u"a?");
    EXPECT_EQ(WideToAnsiString(u"\u0416", 1251), "\xC6");
    // An unknown code page yields an empty text in both directions and raises nothing.
    EXPECT_EQ(AnsiToWideString("x", 123456), u"");
    EXPECT_EQ(WideToAnsiString(u"x", 123456), "");
}

TEST(Charsets, NamedConversionsAndTheByteFallback) {
    EXPECT_EQ(AnsiStringToWideString("", "utf-8", false), u"");
    EXPECT_EQ(AnsiStringToWideString("caf\xC3\xA9", "utf-8", true), u"caf\u00E9");
    // A cut sequence: nothing when strict, else the bytes through Windows-1252.
    EXPECT_EQ(AnsiStringToWideString("caf\xE2\x82", "utf-8", true), u"");
    // Byte E2 is U+00E2 in Windows-1252 and byte 82 is the low quotation mark U+201A, so no input
    // is lost.
    EXPECT_EQ(AnsiStringToWideString("caf\xE2\x82", "utf-8", false), u"caf\u00E2\u201A");
    EXPECT_EQ(AnsiStringToWideString("caf\xE9", "iso-8859-1", true), u"caf\u00E9");
    EXPECT_EQ(WideStringToAnsiString(u"caf\u00E9", "windows-1252"), "caf\xE9");
    EXPECT_EQ(WideStringToAnsiString(u"", "windows-1252"), "");
    EXPECT_EQ(UTF8StringToLatinString("caf\xC3\xA9", "iso-8859-1"), "caf\xE9");
    EXPECT_EQ(LatinStringToUTF8String("caf\xE9", "iso-8859-1"), "caf\xC3\xA9");
    // E9 alone is not valid UTF-8, so the byte fallback reads it as Windows-1252 and the result is
    // the same as for the correctly named charset.
    EXPECT_EQ(LatinStringToUTF8String("caf\xE9", "utf-8"), "caf\xC3\xA9");
}

} // namespace
} // namespace ombrel
