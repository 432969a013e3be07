/*
 * Checks GUID parsing, formatting and generation. Parsing accepts only the braced form with dashes
 * in place, in either letter case, and formatting writes upper case, so a round trip restores
 * upper-case text exactly.
 */
#include <gtest/gtest.h>

#include <set>

#include "ole/guid.h"

TEST(Guid, ParseAndFormatRoundTrip) {
    const char* texts[] = {"{42851483-F361-48B1-94E7-E206CC672F66}", "{00000000-0000-0000-C000-000000000046}",
                           "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"};
    for (const char* text : texts) {
        auto g = ole::ParseGuid(std::string_view(text));
        ASSERT_TRUE(g) << text;
        EXPECT_EQ(ole::FormatGuid(*g), text);
    }
}

TEST(Guid, FieldsAndLowerCase) {
    auto g = ole::ParseGuid(std::string_view("{42851483-f361-48b1-94e7-e206cc672f66}"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0x42851483u);
    EXPECT_EQ(g->Data2, 0xF361);
    EXPECT_EQ(g->Data3, 0x48B1);
    // Data4 holds the last eight bytes in text order, from 94 to 66.
    EXPECT_EQ(g->Data4[0], 0x94);
    EXPECT_EQ(g->Data4[7], 0x66);
    EXPECT_EQ(ole::FormatGuid(*g), "{42851483-F361-48B1-94E7-E206CC672F66}") << "formatted in upper case";
}

TEST(Guid, BadTextsAreRejected) {
    // Each entry breaks one rule, such as braces, digit count or hex digits. The sixth has the
    // right length but a misplaced dash, and the last has a sign that a lenient number parser
    // would accept.
    const char* bad[] = {"",
                         "{}",
                         "42851483-F361-48B1-94E7-E206CC672F66",
                         "{42851483-F361-48B1-94E7-E206CC672F6}",
                         "{42851483-F361-48B1-94E7-E206CC672F666}",
                         "{42851483F361-48B1-94E7-E206CC672F66-}",
                         "{4285148G-F361-48B1-94E7-E206CC672F66}",
                         "{42851483-F361-48B1-94E7-E206CC672F66",
                         "(42851483-F361-48B1-94E7-E206CC672F66)",
                         "{+2851483-F361-48B1-94E7-E206CC672F66}"};
    for (const char* text : bad)
        EXPECT_FALSE(ole::ParseGuid(std::string_view(text))) << text;
    GUID g{};
    EXPECT_EQ(CLSIDFromString(u"{nonsense}", &g), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(nullptr, &g), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString(u"{42851483-F361-48B1-94E7-E206CC672F66}", &g), S_OK);
    // U+0663 is a decimal digit in Unicode but not a hex digit here.
    EXPECT_FALSE(ole::ParseGuid(std::u16string_view(u"{4285148\u0663-F361-48B1-94E7-E206CC672F66}")));
}

TEST(Guid, NewGuidsAreVersionFourAndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        GUID g = ole::NewGuid();
        // The top four bits of Data3 hold the version, and the top two bits of Data4[0] must be
        // binary 10 for the standard variant.
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(ole::FormatGuid(g));
    }
    EXPECT_EQ(seen.size(), 100u);
}
