/*
 * Checks the BSTR functions, the ole::Bstr owner and the UTF-8 and UTF-16 conversions. The tests
 * cover the byte length prefix, null against empty strings, reallocation, copy and move, and
 * strings passed between this program and the peer functions. Strings made with the C functions
 * are freed by hand, while ole::Bstr objects free what they still hold.
 */
#include <gtest/gtest.h>

#include <string>

#include "ole/bstr.h"

// Defined in PeerLibrary.cpp on top of ole::AllocBstrUtf8; its partner below calls SysFreeString
// there.
extern "C" BSTR PeerMakeString(const char* utf8);
extern "C" void PeerFreeString(BSTR text);

TEST(Bstr, AllocatedInOneLibraryFreedInAnother) {
    BSTR fromPeer = PeerMakeString("caf\xC3\xA9");
    ASSERT_NE(fromPeer, nullptr);
    EXPECT_EQ(ole::BstrView(fromPeer), u"café");
    // Four UTF-16 units of two bytes each, although the UTF-8 input had five bytes.
    EXPECT_EQ(SysStringByteLen(fromPeer), 8u);
    SysFreeString(fromPeer);

    // The opposite direction: allocated here, freed by the peer.
    BSTR ours = SysAllocString(u"10 k\u03A9");
    PeerFreeString(ours);
}

TEST(Bstr, LengthPrefixAndEmbeddedNul) {
    const char16_t text[] = {u'a', 0, u'b'};
    BSTR s = SysAllocStringLen(text, 3);
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(SysStringByteLen(s), 6u);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[3], 0) << "terminating NUL after the counted characters";
    // The explicit length is needed, as a plain literal would stop at the NUL.
    EXPECT_EQ(ole::BstrToUtf8(s), std::string("a\0b", 3));
    SysFreeString(s);
}

TEST(Bstr, NullIsTheEmptyString) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(SysStringByteLen(nullptr), 0u);
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_TRUE(ole::BstrView(nullptr).empty());
    SysFreeString(nullptr);

    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr) << "an empty text is a real, non-nil string";
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Bstr, ReAllocateReplacesAndFreesTheOld) {
    BSTR s = SysAllocString(u"old");
    ASSERT_TRUE(SysReAllocString(&s, u"new value"));
    EXPECT_EQ(ole::BstrView(s), u"new value");
    // Only the first two of the six characters are taken.
    ASSERT_TRUE(SysReAllocStringLen(&s, u"abcdef", 2));
    EXPECT_EQ(ole::BstrView(s), u"ab");
    EXPECT_FALSE(SysReAllocString(nullptr, u"x"));
    SysFreeString(s);
}

TEST(Bstr, OwnerFreesAndCopies) {
    ole::Bstr a = ole::Bstr::FromUtf8("abc");
    ole::Bstr b = a;
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(b.View(), u"abc");
    ole::Bstr c = std::move(a);
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(c.Utf8(), "abc");
    // Detach gives up ownership, so the string has to be freed by hand.
    SysFreeString(c.Detach());
}

struct Utf8Case {
    std::string utf8;
    std::u16string utf16;
};

class Utf8RoundTrip : public testing::TestWithParam<Utf8Case> {};

// Each pair is checked both ways. The last but one needs four UTF-8 bytes and a surrogate pair in
// UTF-16.
TEST_P(Utf8RoundTrip, BothDirections) {
    EXPECT_EQ(ole::Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
    EXPECT_EQ(ole::Utf16ToUtf8(GetParam().utf16), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8RoundTrip,
                         testing::Values(Utf8Case{"", u""}, Utf8Case{"plain", u"plain"},
                                         Utf8Case{"10 k\xCE\xA9", u"10 k\u03A9"}, Utf8Case{"\xE2\x82\xAC", u"\u20AC"},
                                         Utf8Case{"\xF0\x9F\x98\x80", u"\U0001F600"},
                                         Utf8Case{std::string("a\0b", 3), std::u16string(u"a\0b", 3)}));

TEST(Utf8, BadBytesBecomeReplacementCharacters) {
    // Every rejected byte yields its own U+FFFD, so the three bytes of an encoded surrogate give
    // three.
    struct Case {
        std::string bytes;
        std::u16string expected;
    } cases[] = {
        {"\x80\x80", u"\uFFFD\uFFFD"},           // stray continuation bytes
        {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"ab\xE2\x82", u"ab\uFFFD\uFFFD"},       // cut at the end
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xFF", u"\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ole::Utf8ToUtf16(c.bytes), c.expected) << testing::PrintToString(c.bytes);
}

TEST(Utf8, LoneSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(ole::Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
    // The literal is split because "b" would otherwise be read as another hex digit of the escape
    // before it.
    EXPECT_EQ(ole::Utf16ToUtf8(std::u16string{0xDC00, u'b'}), "\xEF\xBF\xBD"
                                                              "b");
}
