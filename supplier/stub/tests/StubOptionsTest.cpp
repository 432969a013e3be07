/*
 * Checks the stub's options parser and its two case-insensitive matchers against literal texts.
 * The first test gives every setting once, the second feeds short, malformed or out-of-range lines
 * and expects defaults instead of failures, and the last covers matching. Each test parses its own
 * text, so no state passes between them.
 */
#include "StubOptions.h"

#include <gtest/gtest.h>

namespace stub {
namespace {

TEST(StubOptionsTest, ItemLinesCarryEveryField) {
    // The text mixes CR LF and LF line ends, and the value of Formula holds an equals sign itself,
    // so a=b must survive whole.
    TStubConfig config =
        ParseStubOptions(u"item=LM358N|SPN-1|TI|Dual op amp|1200|0.45@1,0.38@10|Package=8-DIP;Formula=a=b\r\n"
                         u"delay=50\nfail=1\ndisabled=1\ncrash=1\n");
    ASSERT_EQ(config.Items.size(), 1u);
    const TStubItem& item = config.Items[0];
    EXPECT_EQ(item.ManufacturerPartNumber, u"LM358N");
    EXPECT_EQ(item.SupplierPartNumber, u"SPN-1");
    EXPECT_EQ(item.Manufacturer, u"TI");
    EXPECT_EQ(item.Description, u"Dual op amp");
    EXPECT_EQ(item.Stock, 1200);
    EXPECT_EQ(item.Prices, (std::vector<std::pair<std::u16string, int32_t>>{{u"0.45", 1}, {u"0.38", 10}}));
    EXPECT_EQ(item.Parameters, (std::vector<std::u16string>{u"Package=8-DIP", u"Formula=a=b"}));
    EXPECT_EQ(config.DelayMs, 50u);
    EXPECT_TRUE(config.Fail);
    EXPECT_TRUE(config.Disabled);
    EXPECT_TRUE(config.Crash);
}

TEST(StubOptionsTest, ShortOrOddLinesGiveEmptyFieldsNotFailures) {
    struct Case {
        const char16_t* text;
        size_t items;
        int32_t stock;
        size_t prices;
    };
    // Stock text that is no number reads as 0, and 99999999999 is held at INT32_MAX. A price
    // without @ still counts as one entry.
    const Case cases[] = {
        {u"item=A", 1, 0, 0},
        {u"item=A|B|C|D|lots||", 1, 0, 0},
        {u"item=A|B|C|D|-5|1.00|", 1, -5, 1},
        {u"item=A|B|C|D|99999999999|", 1, INT32_MAX, 0},
        {u"nonsense\n=\nitem", 0, 0, 0},
        {u"", 0, 0, 0},
    };
    for (const Case& c : cases) {
        TStubConfig config = ParseStubOptions(c.text);
        ASSERT_EQ(config.Items.size(), c.items);
        if (c.items == 0)
            continue;
        EXPECT_EQ(config.Items[0].Stock, c.stock);
        EXPECT_EQ(config.Items[0].Prices.size(), c.prices);
    }
    // Values other than 1 leave a flag false.
    EXPECT_FALSE(ParseStubOptions(u"fail=yes\ndisabled=0").Fail);
    EXPECT_FALSE(ParseStubOptions(u"disabled=0").Disabled);
    EXPECT_FALSE(ParseStubOptions(u"crash=2\ncrash=yes").Crash);
}

TEST(StubOptionsTest, MatchingIgnoresCase) {
    EXPECT_TRUE(StartsWithIgnoringCase(u"LM358N", u"lm358"));
    EXPECT_FALSE(StartsWithIgnoringCase(u"LM3", u"lm358"));
    EXPECT_TRUE(ContainsIgnoringCase(u"Dual Op Amp", u"op amp"));
    EXPECT_FALSE(ContainsIgnoringCase(u"Timer", u"op"));
}

} // namespace
} // namespace stub
