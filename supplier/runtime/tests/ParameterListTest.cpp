/*
 * Pins the behaviour of an ordered list of name and value texts and of its one-line form, in which
 * entries are separated by "|" and a name from its value by "=". Values go in through typed
 * setters or by parsing a whole text, are kept as texts, and are converted only when a typed
 * getter asks. Names are found without regard to case and the first match wins. The last test
 * covers free functions that look up one value straight from a text.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "tessaly/ParameterList.h"

namespace tessaly {
namespace {

using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;

// Flattens the list in order, duplicates included, so that one comparison covers names, values and
// positions.
Pairs Contents(const TParameterList& list) {
    Pairs pairs;
    for (size_t i = 0; i < list.Count(); ++i)
        pairs.emplace_back(list.Items(i).Name(), list.Items(i).Value());
    return pairs;
}

TEST(ParameterList, ParsesTheTextForm) {
    struct Case {
        const char16_t* text;
        Pairs pairs;
    };
    // Only the first "=" splits an entry, so "B=2=3" gives the value "2=3". Entries without "=" or
    // with an empty name are dropped, which leaves just A from "A=|=B|C". Blanks and tabs around
    // names and values are trimmed, and a repeated name is kept as a second entry.
    const Case cases[] = {
        {u"", {}},
        {u"|||", {}},
        {u"===", {}}, // empty name
        {u"A=1|B=2=3", {{u"A", u"1"}, {u"B", u"2=3"}}},
        {u"X|A=1", {{u"A", u"1"}}},
        {u"  Name  =  spaced value \t|B= ", {{u"Name", u"spaced value"}, {u"B", u""}}},
        {u"A=1|A=2", {{u"A", u"1"}, {u"A", u"2"}}},
        {u"A=|=B|C", {{u"A", u""}}},
        {u"Päth=C:\\Üser|x=y", {{u"Päth", u"C:\\Üser"}, {u"x", u"y"}}},
    };
    for (const auto& c : cases) {
        TParameterList list;
        // This earlier entry must vanish, which shows that SetState replaces the content and does
        // not add to it.
        list.SetState_AddParameter(u"Old", u"gone");
        list.SetState(c.text);
        EXPECT_EQ(Contents(list), c.pairs);
    }
    TParameterList list;
    list.SetState(nullptr);
    EXPECT_EQ(list.Count(), 0u);
    // The length of 7 takes in the embedded NUL and "B=2" after it; parsing stops at the NUL, so
    // only A is found.
    list.SetState_FromString(std::u16string(u"A=1\0B=2", 7));
    EXPECT_EQ(Contents(list), (Pairs{{u"A", u"1"}}));
}

TEST(ParameterList, TextFormRoundTrips) {
    const Pairs cases[] = {
        {},
        {{u"A", u"1"}, {u"B", u""}},
        {{u"Expr", u"x = y == z"}, {u"Empty", u""}, {u"Empty", u""}},
        {{u"Select", u"True"}, {u"Zoom", u"False"}, {u"Clear", u"True"}, {u"Mask", u"False"}},
    };
    for (const auto& pairs : cases) {
        TParameterList list;
        for (const auto& [n, v] : pairs)
            list.SetState_AddParameter(n, v);
        const auto text = list.GetState_ToString();
        // Parsed into a second list, so nothing left in the first can hide a loss.
        TParameterList back;
        back.SetState(text.c_str());
        EXPECT_EQ(Contents(back), pairs);
    }
    TParameterList list;
    list.SetState_AddParameter(u"A", u"1");
    list.SetState_AddParameter(u"B", u"");
    // An empty value is written as one blank, which parsing trims away again.
    EXPECT_EQ(list.GetState_ToString(), u"A=1|B= ");
}

TEST(ParameterList, BuildingKeepsOrderAndDuplicates) {
    TParameterList list;
    // A name of blanks only is empty after trimming, and the entry is ignored.
    list.SetState_AddParameter(u"  ", u"skipped");
    list.SetState_AddParameter(u"A", u" first ");
    list.SetState_AddParameter(u"a", u"second");
    // With false as the last argument an existing entry keeps its value; the flag matters only
    // when the name is found.
    list.SetState_AddOrReplaceParameter(u"A", u"replaced?", false);
    EXPECT_EQ(Contents(list), (Pairs{{u"A", u"first"}, {u"a", u"second"}}));
    // Trimmed to "a", the name matches the first entry "A" regardless of case. That entry gets the
    // new value but keeps its spelling and place, and the second entry is not touched.
    list.SetState_AddOrReplaceParameter(u" a ", u"replaced", true);
    // Nothing is called C yet, so the entry is added at the end even with false.
    list.SetState_AddOrReplaceParameter(u"C", u"new", false);
    EXPECT_EQ(Contents(list), (Pairs{{u"A", u"replaced"}, {u"a", u"second"}, {u"C", u"new"}}));
    // Removes only the first match, here "A"; the later "a" stays.
    EXPECT_TRUE(list.SetState_RemoveByName(u"a"));
    EXPECT_EQ(Contents(list), (Pairs{{u"a", u"second"}, {u"C", u"new"}}));
    EXPECT_FALSE(list.SetState_RemoveByName(u"Missing"));
    // Eight units are passed, but the value ends at the NUL and is stored as "cut".
    list.SetState_AddParameterAsString(u"S", std::u16string(u"cut\0here", 8));
    list.SetState_AddParameterAsBoolean(u"T", true);
    // Written as a subtraction because 2147483648 alone does not fit an int.
    list.SetState_AddParameterAsInteger(u"I", -2147483647 - 1);
    list.SetState_AddParameterAsInt64(u"L", 9007199254740993LL);
    std::u16string s;
    EXPECT_TRUE(list.GetState_ParameterAsString(u"S", s));
    EXPECT_EQ(s, u"cut");
    EXPECT_TRUE(list.GetState_ParameterAsString(u"t", s));
    EXPECT_EQ(s, u"True");
    EXPECT_TRUE(list.GetState_ParameterAsString(u"I", s));
    EXPECT_EQ(s, u"-2147483648");
    list.ClearAllParameters();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.GetState_ParameterAsString(u"S", s));
    // A miss empties the output, which still held "-2147483648" from the call before.
    EXPECT_EQ(s, u"");
}

TEST(ParameterList, DoublesAreWrittenWithAPointWhateverTheLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, because the next setlocale call may overwrite the text the pointer refers
    // to.
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // "," decimals when installed; the text must not change
    struct Case {
        double value;
        const char16_t* text;
    };
    // Values are written with up to 15 significant digits, so 123456789012345678 is rounded to
    // 1.23456789012346E17. The exponent has a capital E and no plus sign.
    const Case cases[] = {{1.5, u"1.5"},   {0.1, u"0.1"},       {-2.0, u"-2"},
                          {1e20, u"1E20"}, {1.5e-7, u"1.5E-7"}, {123456789012345678.0, u"1.23456789012346E17"},
                          {0.0, u"0"}};
    for (const auto& c : cases) {
        TParameterList list;
        list.SetState_AddParameterAsDouble(u"D", c.value);
        std::u16string text;
        list.GetState_ParameterAsString(u"D", text);
        EXPECT_EQ(text, c.text);
        double back = 0;
        EXPECT_TRUE(list.GetState_ParameterAsDouble(u"D", back));
        // The tolerance is relative, to admit the digits lost in rounding: the long value comes
        // back 322 too high, within its limit of about 1234. For zero the limit is zero, so it
        // must match exactly.
        EXPECT_NEAR(back, c.value, std::abs(c.value) * 1e-14);
    }
    // The locale belongs to the whole process and would otherwise affect later tests.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(ParameterList, NumericGetters) {
    TParameterList list;
    list.SetState(u"Big=70000|Neg=-5|Hex=$FF|HexAll=$FFFFFFFF|Bad=12x|Empty=|Max=2147483647|Over=2147483648|"
                  u"Min=-2147483648|Huge=9223372036854775807|Real=2.5|RealBad=2,5|Sign=+7|Dollar=$");
    struct Case {
        const char16_t* name;
        bool found;
        int32_t value;
    };
    // Every rejected text must leave the starting 42 in place. Hex digits may fill all 32 bits, so
    // $FFFFFFFF reads as -1, while the decimal 2147483648 is out of range and refused.
    const Case longInts[] = {{u"Big", true, 70000},      {u"Neg", true, -5},     {u"Hex", true, 255},
                             {u"HexAll", true, -1},      {u"Bad", false, 42},    {u"Empty", false, 42},
                             {u"Max", true, 2147483647}, {u"Over", false, 42},   {u"Min", true, -2147483647 - 1},
                             {u"Sign", true, 7},         {u"Dollar", false, 42}, {u"Missing", false, 42}};
    for (const auto& c : longInts) {
        int32_t v = 42;
        EXPECT_EQ(list.GetState_ParameterAsLongInt(c.name, v), c.found) << std::u16string(c.name).size();
        EXPECT_EQ(v, c.value);
    }
    uint16_t word = 0;
    EXPECT_TRUE(list.GetState_ParameterAsWord(u"Big", word));
    // The narrower getters keep the low 16 bits without reporting overflow: 70000 - 65536 = 4464.
    EXPECT_EQ(word, 4464);
    int16_t small = 0;
    EXPECT_TRUE(list.GetState_ParameterAsSmallInt(u"Big", small));
    EXPECT_EQ(small, 4464);
    EXPECT_TRUE(list.GetState_ParameterAsSmallInt(u"Neg", small));
    EXPECT_EQ(small, -5);
    int64_t big = 0;
    EXPECT_TRUE(list.GetState_ParameterAsInt64(u"Huge", big));
    EXPECT_EQ(big, 9223372036854775807LL);
    EXPECT_FALSE(list.GetState_ParameterAsInt64(u"Bad", big));
    // Unlike the string getter, a failed numeric read keeps the earlier value.
    EXPECT_EQ(big, 9223372036854775807LL);
    float real = 0;
    EXPECT_TRUE(list.GetState_ParameterAsReal(u"Real", real));
    EXPECT_FLOAT_EQ(real, 2.5f);
    EXPECT_FALSE(list.GetState_ParameterAsReal(u"RealBad", real));
    EXPECT_FLOAT_EQ(real, 2.5f);
    double d = 0;
    // The double getter raises on a malformed text, where the single-precision one above returns
    // false. A missing name is no error for either of them to raise: here it is just false.
    EXPECT_THROW(list.GetState_ParameterAsDouble(u"RealBad", d), std::invalid_argument);
    EXPECT_FALSE(list.GetState_ParameterAsDouble(u"Missing", d));
}

TEST(ParameterList, BooleanGetters) {
    TParameterList list;
    // Only "true", in any case, counts as true. "1" and "yes" are found but read as false, so the
    // return value tells presence and not truth.
    list.SetState(u"A=TRUE|B=1|C=true|D=yes");
    struct Case {
        const char16_t* name;
        bool value;
    };
    for (const auto& c : {Case{u"A", true}, Case{u"B", false}, Case{u"C", true}, Case{u"D", false}}) {
        // Starts as the opposite of the expected value, so a getter that writes nothing fails the
        // check.
        bool b = !c.value;
        EXPECT_TRUE(list.GetState_ParameterAsBoolean(c.name, b));
        EXPECT_EQ(b, c.value);
        int16_t w = 7;
        EXPECT_TRUE(list.GetState_ParameterAsWordBool(c.name, w));
        // The 16-bit form uses -1 for true; the 7 set before shows that false is really written.
        EXPECT_EQ(w, c.value ? -1 : 0);
    }
    bool b = true;
    EXPECT_FALSE(list.GetState_ParameterAsBoolean(u"Missing", b));
}

TEST(ParameterList, PCharCopiesAreOwnedByTheCaller) {
    TParameterList list;
    list.SetState(u"Name=Välue");
    // A marker that is not null, so the check below proves that a miss sets the output to null.
    BSTR value = reinterpret_cast<BSTR>(0x1);
    EXPECT_FALSE(list.GetState_ParameterAsPChar(u"Missing", value));
    EXPECT_EQ(value, nullptr);
    ASSERT_TRUE(list.GetState_ParameterAsPChar(u"name", value));
    EXPECT_EQ(std::u16string_view(value), u"Välue");
    // Each successful call gives the caller a string to free.
    SysFreeString(value);
}

TEST(ParameterList, CallerBufferIsCheckedForSize) {
    TParameterList list;
    list.SetState(u"A=1|B=22");
    const std::u16string text = list.GetState_ToString();
    // The size counts the terminator: "A=1|B=22" has 8 characters and needs 9 units.
    std::vector<char16_t> exact(text.size() + 1, u'#');
    EXPECT_TRUE(list.GetState(exact.data(), exact.size()));
    EXPECT_EQ(std::u16string(exact.data()), text);
    std::vector<char16_t> small(text.size() + 2, u'#');
    // The buffer has room for 10 units but the call is told 8, so a write beyond the terminator
    // would replace a "#" and show.
    EXPECT_FALSE(list.GetState(small.data(), text.size())); // one short
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(small[1], u'#'); // nothing written past the terminator
    // With a size of zero there is no room even for a terminator, so the buffer must be left
    // alone.
    EXPECT_FALSE(list.GetState(small.data(), 0));
    EXPECT_FALSE(list.GetState(nullptr, 100));
}

TEST(ParameterList, SharedParseCache) {
    std::u16string value;
    EXPECT_FALSE(GetParameterValueFromText(nullptr, u"A", value));
    EXPECT_FALSE(GetParameterValueFromText(u"", u"A", value));
    EXPECT_TRUE(GetParameterValueFromText(u"A=1|B=2", u"b", value));
    EXPECT_EQ(value, u"2");
    // Same text as the call before, but through the string form and for another name; the answer
    // must not depend on what was asked last.
    EXPECT_TRUE(GetParameterValueFromString(u"A=1|B=2", u"A", value));
    EXPECT_EQ(value, u"1");
    EXPECT_TRUE(GetParameterValueFromString(u"A=9", u"A", value)); // a new text is parsed again
    EXPECT_EQ(value, u"9");
    // The text is known by now but the name is not in it, so the result is false and the old "9"
    // is cleared.
    EXPECT_FALSE(GetParameterValueFromString(u"A=9", u"B", value));
    EXPECT_EQ(value, u"");
}

} // namespace
} // namespace tessaly
