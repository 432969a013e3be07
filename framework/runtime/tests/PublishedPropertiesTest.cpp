// Setting published fields by name from texts and integers: every value kind, constant names,
// enumeration members, and texts or names that do not fit (the field keeps its value).

#include <gtest/gtest.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/IdentMaps.h>
#include <ombrel/runtime/PublishedProperties.h>

#include "SerialTestClasses.h"

namespace ombrel::testing {
namespace {

// The result is the zero-based position in the list, or -1. A name must match a whole member, so a
// prefix, a trailing blank or two members joined by the bar find nothing.
TEST(PublishedProperties, EnumValueByNameWithoutRegardToCase) {
    EXPECT_EQ(GetEnumValue("psNew|psUsed|psGone", "psNew"), 0);
    EXPECT_EQ(GetEnumValue("psNew|psUsed|psGone", "PSGONE"), 2);
    for (const char* Name : {"", "ps", "psUsed|psGone", "psGone ", "psNewer"})
        EXPECT_EQ(GetEnumValue("psNew|psUsed|psGone", Name), -1) << Name;
    // An empty list counts as one member with an empty name, so the empty name is found at
    // position 0.
    EXPECT_EQ(GetEnumValue("", ""), 0);
}

TEST(PublishedProperties, TextsConvertToEachKind) {
    // Needed before constant names such as clMaroon can be given to an integer field.
    RegisterIdentConverters();
    auto R = New<TRecord>();
    SetStrPropValue(*R, "Name", "caf\xc3\xa9");
    SetStrPropValue(*R, "Count", "-42");
    SetStrPropValue(*R, "Ratio", "0.5");
    SetStrPropValue(*R, "Price", "12.25");
    SetStrPropValue(*R, "Changed", "42000.5");
    // Too large for 32 bits, so a conversion by way of a plain integer would show.
    SetStrPropValue(*R, "Big", "9000000000");
    SetStrPropValue(*R, "Money", "3.1415");
    EXPECT_EQ(R->Name, "caf\xc3\xa9");
    EXPECT_EQ(R->Count, -42);
    EXPECT_FLOAT_EQ(R->Ratio, 0.5f);
    EXPECT_DOUBLE_EQ(R->Price, 12.25);
    EXPECT_DOUBLE_EQ(R->Changed, 42000.5);
    EXPECT_EQ(R->Big, 9000000000LL);
    // Currency holds ten-thousandths, so 3.1415 is kept as 31415.
    EXPECT_EQ(R->Money.Scaled, 31415);

    SetStrPropValue(*R, "Count", "clMaroon");
    EXPECT_EQ(R->Count, 128);

    // Enumerations take a member name in any case or an ordinal as digits; Active takes true and
    // false in any case, or a digit.
    struct {
        const char* Field;
        const char* Text;
        int Ordinal;
    } const Ordinals[] = {{"State", "psGone", 2}, {"State", "PSUSED", 1}, {"State", "0", 0},
                          {"Active", "true", 1},  {"Active", "FALSE", 0}, {"Active", "1", 1}};
    for (const auto& C : Ordinals) {
        SetStrPropValue(*R, C.Field, C.Text);
        const int Got = std::string_view(C.Field) == "State" ? static_cast<int>(R->State) : R->Active;
        EXPECT_EQ(Got, C.Ordinal) << C.Field << " " << C.Text;
    }
}

TEST(PublishedProperties, BadTextsLeaveTheFieldAlone) {
    RegisterIdentConverters();
    auto R = New<TRecord>();
    // Starting values that differ from the initial ones let the checks at the end tell an
    // untouched field from one that was reset.
    R->Count = 7;
    R->Price = 1.5;
    R->Big = 5;
    R->Money.Scaled = 10000;
    R->State = TState::psUsed;
    R->Active = 1;
    // Besides plain nonsense, these include numbers just out of range: 99999999999 does not fit 32
    // bits, 3 is one past psGone, and Active takes no number above 1.
    struct {
        const char* Field;
        const char* Text;
    } const Cases[] = {
        {"Count", "12a"},  {"Count", "clNoSuchColour"}, {"Count", "99999999999"}, {"Price", "1,5x"}, {"Big", "big"},
        {"Money", "lots"}, {"State", "psLost"},         {"State", "3"},           {"State", "-1"},   {"Active", "yes"},
        {"Active", "2"},   {"Active", "255"},           {"State", "\xff\xfe"},    {"Count", ""}};
    for (const auto& C : Cases)
        EXPECT_THROW(SetStrPropValue(*R, C.Field, C.Text), Exception) << C.Field << " " << C.Text;
    // Checked once after the loop, as all cases work on the same record and none may have changed
    // it.
    EXPECT_EQ(R->Count, 7);
    EXPECT_DOUBLE_EQ(R->Price, 1.5);
    EXPECT_EQ(R->Big, 5);
    EXPECT_EQ(R->Money.Scaled, 10000);
    EXPECT_EQ(R->State, TState::psUsed);
    EXPECT_EQ(R->Active, 1);
}

TEST(PublishedProperties, DateTimeFieldsReadBackTheTextsTheSerialisersWrite) {
    const TDateTime Day = EncodeDate(2015, 12, 7);
    // The 250 milliseconds check that the XML texts keep fractions of a second; Whole serves the
    // formats that stop at seconds.
    const TDateTime Hour = EncodeTime(13, 45, 0, 250);
    const TDateTime Whole = EncodeTime(13, 45, 0, 0);
    auto R = New<TRecord>();
    // Each field takes its XML form, and a plain number counts as days, so 0.25 is six in the
    // morning. In the slashed form "mm" after "hh" means minutes. A zero date or time has to come
    // back as zero.
    struct {
        const char* Field;
        std::string Text;
        TDateTime Expected;
    } const Cases[] = {
        {"Changed", DateTimeToXML(Day + Hour), Day + Hour},
        {"Changed", FormatDateTime("yyyy/mm/dd hh:mm:ss", Day + Whole), Day + Whole},
        {"Changed", DateTimeToXML(0), 0},
        {"Changed", "42000.5", 42000.5},
        {"Day", DateToXML(Day), Day},
        {"Day", FormatDateTime("yyyy/mm/dd hh:mm:ss", Day), Day},
        {"Day", DateToXML(0), 0},
        {"Hour", TimeToXML(Hour), Hour},
        {"Hour", TimeToXML(0), 0},
        {"Hour", TimeToStr(Whole), Whole},
        {"Hour", "0.25", 0.25},
    };
    for (const auto& C : Cases) {
        SetStrPropValue(*R, C.Field, C.Text);
        const std::string_view Field = C.Field;
        const TDateTime Got = Field == "Changed" ? R->Changed : Field == "Day" ? R->Day : R->Hour;
        // The tolerance of 1e-9 days is under a tenth of a millisecond, so a lost millisecond
        // would fail.
        EXPECT_NEAR(Got, C.Expected, 1e-9) << C.Field << " " << C.Text;
    }
}

TEST(PublishedProperties, OtherDateTimeTextsRaiseNamingFieldAndText) {
    auto R = New<TRecord>();
    R->Changed = 1;
    R->Day = 2;
    R->Hour = 0.5;
    // Holds impossible dates and hours, a date cut off after its "T", an empty text and bytes that
    // are not UTF-8.
    struct {
        const char* Field;
        const char* Text;
    } const Cases[] = {
        {"Changed", "yesterday"},   {"Changed", "2015-13-45T10:00:00.000Z"},
        {"Changed", "2015-12-07T"}, {"Day", "2015-12-32T"},
        {"Day", "7 Dec"},           {"Hour", "25:00:00.000Z"},
        {"Hour", "noon"},           {"Hour", ""},
        {"Changed", "\xff\xfe"},
    };
    for (const auto& C : Cases) {
        try {
            SetStrPropValue(*R, C.Field, C.Text);
            // Reached when no exception came. An exception of another type than EConvertError is
            // not caught here and fails the test as well.
            ADD_FAILURE() << C.Field << " took " << C.Text;
        } catch (const EConvertError& E) {
            EXPECT_EQ(E.Message(), "'" + std::string(C.Text) + "' is not a date or time for property " + C.Field);
        }
    }
    EXPECT_EQ(R->Changed, 1);
    EXPECT_EQ(R->Day, 2);
    EXPECT_EQ(R->Hour, 0.5);
}

TEST(PublishedProperties, UnknownNamesAndObjectKindsAreRefused) {
    auto R = New<TRecord>();
    // Field names are matched with regard to case, unlike enumeration members: "name" does not
    // find Name.
    for (const char* Name : {"Nope", "", "name", "Name "})
        EXPECT_THROW(SetStrPropValue(*R, Name, "x"), EPropertyError) << Name;
    // Object and list fields cannot be set from a single text or number, although their names are
    // known.
    for (const char* Name : {"Main", "Extra", "Items", "Tags", "Notes"}) {
        EXPECT_THROW(SetStrPropValue(*R, Name, "x"), EPropertyError) << Name;
        EXPECT_THROW(SetIntPropValue(*R, Name, 1), EPropertyError) << Name;
    }
    EXPECT_THROW(SetIntPropValue(*R, "Nope", 1), EPropertyError);
    // The item made by AutoInitialize is still in place after the refused calls.
    ASSERT_NE(R->Main, nullptr);
}

TEST(PublishedProperties, IntegersStoreByKind) {
    auto R = New<TRecord>();
    SetIntPropValue(*R, "Count", -3);
    SetIntPropValue(*R, "Big", 2147483647);
    SetIntPropValue(*R, "Price", 4);
    // Whole units are scaled on the way in: 2 becomes 20000 ten-thousandths.
    SetIntPropValue(*R, "Money", 2);
    // A text field takes the number as decimal digits.
    SetIntPropValue(*R, "Name", 17);
    SetIntPropValue(*R, "State", 2);
    SetIntPropValue(*R, "Active", 0);
    EXPECT_EQ(R->Count, -3);
    EXPECT_EQ(R->Big, 2147483647);
    EXPECT_DOUBLE_EQ(R->Price, 4.0);
    EXPECT_EQ(R->Money.Scaled, 20000);
    EXPECT_EQ(R->Name, "17");
    EXPECT_EQ(R->State, TState::psGone);
    EXPECT_EQ(R->Active, 0);
    // State and Active are stored in one byte, where -1 would turn into 255. Both are refused, so
    // the range has to be checked before the value is narrowed.
    for (int Bad : {3, -1, 255})
        EXPECT_THROW(SetIntPropValue(*R, "State", Bad), EConvertError) << Bad;
    for (int Bad : {2, -1, 255})
        EXPECT_THROW(SetIntPropValue(*R, "Active", Bad), EConvertError) << Bad;
    EXPECT_EQ(R->State, TState::psGone);
    EXPECT_EQ(R->Active, 0);
}

} // namespace
} // namespace ombrel::testing
