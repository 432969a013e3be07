// The serializer's text forms of typed values, and objects written and read through their
// published fields.

#include <bit>
#include <gtest/gtest.h>

#include <ombrel/runtime/FacadeDates.h>

#include "SerialTestClasses.h"

namespace ombrel::testing {
namespace {

// Nil text as a std::string, ready for the case tables and for comparison with the recorded texts.
const std::string Nil(NilString);

TEST(SerializerText, IntegersAndBooleans) {
    TRecordingSerializer S;
    S.WriteInteger("i", NilInteger);
    S.WriteInteger("j", -12);
    S.WriteBoolean("n", NilBoolean);
    // Any non-zero value is true, except 255, which is NilBoolean and was written as nil above.
    S.WriteBoolean("t", 7);
    S.WriteBoolean("f", 0);
    EXPECT_EQ(S.Texts["i"], Nil);
    EXPECT_EQ(S.Texts["j"], "-12");
    EXPECT_EQ(S.Texts["n"], Nil);
    EXPECT_EQ(S.Texts["t"], "true");
    EXPECT_EQ(S.Texts["f"], "false");

    struct Case {
        std::string Text;
        std::int32_t Integer;
        std::uint8_t Boolean;
    };
    // 99 and 9 stand for "left unchanged".
    for (const Case& C : {Case{"", 99, 9}, Case{Nil, NilInteger, NilBoolean}, Case{"12", 12, 0}, Case{"abc", 0, 0},
                          Case{"1", 1, 1}, Case{"true", 0, 1}, Case{"True", 0, 0}, Case{"TRUE", 0, 0}}) {
        // Each text is read both as an integer and as a boolean. Empty text leaves the variable
        // alone, nil text gives the nil value of the type, and text that can't be read gives 0:
        // "true" is integer 0 but boolean 1, while "12" is integer 12 but boolean 0.
        S.Texts["v"] = C.Text;
        std::int32_t I = 99;
        std::uint8_t B = 9;
        S.ReadInteger("v", I);
        S.ReadBoolean("v", B);
        EXPECT_EQ(I, C.Integer) << C.Text;
        EXPECT_EQ(B, C.Boolean) << C.Text;
    }
}

TEST(SerializerText, FloatsAndDoubles) {
    TRecordingSerializer S;
    S.WriteDouble("d", NilReal);
    // Narrowing changes the value, so WriteFloat has to recognise nil in its float form; widened
    // again, it no longer equals NilReal.
    S.WriteFloat("f", static_cast<float>(NilReal));
    S.WriteDouble("x", 0.1);
    S.WriteFloat("y", 2.5f);
    EXPECT_EQ(S.Texts["d"], Nil);
    EXPECT_EQ(S.Texts["f"], Nil);
    // The shortest text that stands for the value is expected, not the long decimal expansion of
    // the nearest double.
    EXPECT_EQ(S.Texts["x"], "0.1");
    EXPECT_EQ(S.Texts["y"], "2.5");

    double D = 5;
    float F = 5;
    S.ReadDouble("d", D);
    S.ReadFloat("f", F);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(D), 0xC7D6015857A4B80Full);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(F), 0xFEB00AC3u);
    // A comma is no decimal sign in these texts. The whole text is refused and the result is 0,
    // not 1 and not the value before.
    S.Texts["bad"] = "1,5";
    S.ReadDouble("bad", D);
    S.ReadFloat("bad", F);
    EXPECT_EQ(D, 0);
    EXPECT_EQ(F, 0);
    D = 5;
    // A text that isn't there differs from a bad one: the variable keeps its 5.
    S.ReadDouble("missing", D);
    EXPECT_EQ(D, 5);
}

TEST(SerializerText, SixtyFourBitIntegersAndCurrency) {
    TRecordingSerializer S;
    // 2 to the power 40 needs more than 32 bits, so a cut to a plain integer on either way would
    // show.
    S.WriteInt64("i", std::int64_t{1} << 40);
    // Currency counts ten-thousandths: 125000 / 10000 = 12.5, written without trailing zeros.
    S.WriteCurrency("c", Currency{125000});
    EXPECT_EQ(S.Texts["i"], "1099511627776");
    EXPECT_EQ(S.Texts["c"], "12.5");
    std::int64_t I = 0;
    Currency C{};
    S.ReadInt64("i", I);
    S.ReadCurrency("c", C);
    EXPECT_EQ(I, std::int64_t{1} << 40);
    EXPECT_EQ(C.Scaled, 125000);
    S.Texts["n"] = Nil;
    S.ReadInt64("n", I);
    S.ReadCurrency("n", C);
    // Nil text reads as plain 0 for these two types, whereas ReadInteger turns it into NilInteger.
    EXPECT_EQ(I, 0);
    EXPECT_EQ(C.Scaled, 0);
    I = 3;
    S.ReadInt64("missing", I);
    EXPECT_EQ(I, 3);
}

TEST(SerializerText, DateTimes) {
    TRecordingSerializer S;
    // A date-time is a number of days with the time as its fraction, so date and time are simply
    // added.
    const TDateTime DT = EncodeDate(2015, 12, 7) + EncodeTime(13, 45, 0, 250);
    S.WriteDateTime("dt", DT);
    // WriteDate and WriteTime get the full value and each writes its own half. The date keeps its
    // closing "T" and the time its "Z".
    S.WriteDate("d", DT);
    S.WriteTime("t", DT);
    S.WriteDateTime("zero", 0);
    EXPECT_EQ(S.Texts["dt"], "2015-12-07T13:45:00.250Z");
    EXPECT_EQ(S.Texts["d"], "2015-12-07T");
    EXPECT_EQ(S.Texts["t"], "13:45:00.250Z");
    EXPECT_EQ(S.Texts["zero"], Nil);
    // The first and last moments of the calendar, and a value outside it refused as before.
    S.WriteDateTime("first", EncodeDate(1, 1, 1));
    S.WriteDateTime("last", EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(S.Texts["first"], "0001-01-01T00:00:00.000Z");
    EXPECT_EQ(S.Texts["last"], "9999-12-31T23:59:59.999Z");
    EXPECT_THROW(S.WriteDateTime("far", 1e300), EConvertError);
    // The exception comes before anything is stored, so a refused value leaves no text behind.
    EXPECT_EQ(S.Texts.count("far"), 0u);

    TDateTime Back = 0;
    S.ReadDateTime("dt", Back);
    // The tolerance is in days: 1e-9 of a day is about 0.09 milliseconds, finer than the written
    // milliseconds yet wide enough for rounding.
    EXPECT_NEAR(Back, DT, 1e-9);
    // Starting from 1 makes sure that the 0 comes from the read and not from the variable's first
    // value.
    Back = 1;
    S.ReadDateTime("zero", Back);
    EXPECT_EQ(Back, 0);
    Back = 1;
    S.ReadDate("missing", Back); // a missing text sets date-times to 0
    EXPECT_EQ(Back, 0);

    // The other form has neither milliseconds nor zone mark, so the 250 ms of DT are lost in it.
    S.XMLDateTimeFormat = false;
    S.WriteDateTime("local", DT);
    EXPECT_EQ(S.Texts["local"], "2015/12/07 13:45:00");
    EXPECT_EQ(S.StrtoDT("not a date", TDateTimeFormat::dtf_datetime), 0);
    EXPECT_EQ(S.StrtoDT(Nil, TDateTimeFormat::dtf_time), 0);
}

TEST(SerializerText, Enumerations) {
    TRecordingSerializer S;
    // A value past the last name is written as the last name: 7 of three names gives "c".
    S.WriteEnum("e", 7, "a|b|c");
    S.WriteEnum("f", 1, "a|b|c");
    EXPECT_EQ(S.Texts["e"], "c");
    EXPECT_EQ(S.Texts["f"], "b");

    struct Case {
        std::string Text;
        std::uint8_t Value;
    };
    // Names are matched with their case, and an unknown or nil text becomes 0, the same as the
    // first name. Empty text is the one case that leaves the 9.
    for (const Case& C : {Case{"c", 2}, Case{"d", 0}, Case{"B", 0}, Case{"a", 0}, Case{"", 9}, Case{Nil, 0}}) {
        S.Texts["v"] = C.Text;
        std::uint8_t V = 9;
        S.ReadEnum("v", V, "a|b|c");
        EXPECT_EQ(V, C.Value) << C.Text;
    }
}

TEST(SerializerText, TagsAndIndent) {
    TRecordingSerializer S;
    EXPECT_EQ(S.StartTag("Parameters xsi:type=\"x\""), "Parameters xsi:type=\"x\"");
    // A closing tag can't carry attributes, so EndTag cuts at the first blank whatever ShortXMLTag
    // says.
    EXPECT_EQ(S.EndTag("Parameters xsi:type=\"x\""), "Parameters");
    S.ShortXMLTag = true;
    EXPECT_EQ(S.StartTag("Parameters xsi:type=\"x\""), "Parameters");
    S.Indent = 2;
    // Four blanks for each level: 2 * 4 = 8.
    EXPECT_EQ(S.GetIndent(), std::string(8, ' '));
    EXPECT_TRUE(S.XMLDateTimeFormat);
    EXPECT_FALSE(S.Encoded);
}

TEST(SerializerFields, AnObjectWritesEveryFieldByName) {
    TOwned<TRecord> R = New<TRecord>();
    R->Name = "Resistor";
    R->Count = 12;
    R->Active = 1;
    R->State = TState::psGone;
    R->Changed = EncodeDate(2020, 1, 2);
    TRecordingSerializer S;
    R->Serialize(S);
    EXPECT_EQ(S.Texts["Name"], "Resistor");
    EXPECT_EQ(S.Texts["Count"], "12");
    EXPECT_EQ(S.Texts["Active"], "true");
    // Ratio, Price and Day were not set above and start out nil, so nil text is written for them.
    // Big and Money start at 0 and are written as "0".
    EXPECT_EQ(S.Texts["Ratio"], Nil);
    EXPECT_EQ(S.Texts["Price"], Nil);
    EXPECT_EQ(S.Texts["Changed"], "2020-01-02T00:00:00.000Z");
    EXPECT_EQ(S.Texts["Day"], Nil);
    EXPECT_EQ(S.Texts["State"], "psGone");
    EXPECT_EQ(S.Texts["Big"], "0");
    EXPECT_EQ(S.Texts["Money"], "0");
    // Objects and lists reach the recorder as calls rather than texts. Tags takes the encoded
    // array call because its list form is lfEncoded.
    EXPECT_EQ(S.Calls, (std::vector<std::string>{"WriteObject Main", "WritePolyObject Extra", "WriteList Items",
                                                 "WriteEncodedArray Tags", "WriteStrings Notes"}));

    TOwned<TRecord> Back = New<TRecord>();
    // The calls are cleared so that just the reads are compared below; the texts stay, as they are
    // what Back is read from.
    S.Calls.clear();
    Back->DeSerialize(S);
    EXPECT_EQ(Back->Name, "Resistor");
    EXPECT_EQ(Back->Count, 12);
    EXPECT_EQ(Back->Active, 1);
    EXPECT_EQ(Back->State, TState::psGone);
    EXPECT_EQ(Back->Changed, EncodeDate(2020, 1, 2));
    EXPECT_EQ(Back->Price, NilReal);
    ASSERT_NE(Back->Extra, nullptr); // a polymorphic read makes an instance of the declared class
    EXPECT_EQ(Back->Extra->ClassName(), "TItem");
    EXPECT_EQ(S.Calls, (std::vector<std::string>{"ReadObject Main", "ReadPolyObject Extra", "ReadList Items",
                                                 "ReadEncodedArray Tags", "ReadStrings Notes"}));
}

} // namespace
} // namespace ombrel::testing
