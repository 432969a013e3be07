// The JSON text written straight from the field tables is the text of the JSON value tree,
// byte for byte: every field kind with hard values, nil values, absent and nested objects,
// every kind of typed list, accessor fields, fields left out of JSON, and the commas of the
// writer's own values.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include <ombrel/runtime/JSONWriter.h>
#include <ombrel/runtime/_IntegerListUnit.h>
#include "lists/_PointerListUnit.h"

#include "FilledFields.h"
#include "SerialTestClasses.h"

namespace ombrel::testing {
namespace {

enum class TWide : std::int32_t { wOne, wTwo, wThree };

// The field kinds TRecord lacks: an int-sized enumeration, accessors of every type, a
// write-only field, an object left out of JSON while absent, and lists of integers and pointers.
class TAccessorProbe : public TSerializable {
    OMBREL_DECLARE_CLASS(TAccessorProbe, TSerializable)
public:
    std::string GetLabel() const { return FLabel + "!"; }
    void SetLabel(std::string_view V) { FLabel = V; }
    std::int32_t GetSize() const { return FSize; }
    void SetSize(std::int32_t V) { FSize = V; }
    bool GetOn() const { return FOn; }
    void SetOn(bool V) { FOn = V; }
    std::vector<std::string> GetTags() const { return FTags; }
    void SetTags(const std::vector<std::string>& V) { FTags = V; }
    void SetHidden(std::string_view V) { FLabel = V; }

    TWide Wide = TWide::wThree;
    TOwned<TItem> Optional;
    _IntegerList Numbers;
    _PointerList Pointers;

private:
    std::string FLabel;
    std::int32_t FSize = 0;
    bool FOn = false;
    std::vector<std::string> FTags;
};
OMBREL_DEFINE_CLASS_INLINE(TAccessorProbe, PropertyField<&TAccessorProbe::GetLabel, &TAccessorProbe::SetLabel>("Label"),
                           PropertyField<&TAccessorProbe::GetSize, &TAccessorProbe::SetSize>("Size"),
                           PropertyField<&TAccessorProbe::GetOn, &TAccessorProbe::SetOn>("On"),
                           PropertyField<&TAccessorProbe::GetTags, &TAccessorProbe::SetTags>("Tags"),
                           WriteOnlyField<&TAccessorProbe::SetHidden>("Hidden"),
                           EnumField<&TAccessorProbe::Wide>("Wide", "wOne|wTwo|wThree"),
                           Field<&TAccessorProbe::Optional>("Optional", ffJSONOmitNull),
                           Field<&TAccessorProbe::Numbers>("Numbers"), Field<&TAccessorProbe::Pointers>("Pointers"))

// An item whose field names have bytes a key escapes, and a long non-ASCII one.
class TOddNamedItem : public TItem {
    OMBREL_DECLARE_CLASS(TOddNamedItem, TItem)
public:
    TDateTime Moment = 0;
    std::string Slash{NilString};
    std::int32_t Quote = NilInteger;
};
OMBREL_DEFINE_CLASS_INLINE(TOddNamedItem, Field<&TOddNamedItem::Slash>("a/b<c>&d"),
                           Field<&TOddNamedItem::Quote>("say \"\\\t\""),
                           DateTimeField<&TOddNamedItem::Moment>("Zeit\xC3\xA4\xE2\x80\xA8 lang genug, um mehr als "
                                                                 "sechzehn Bytes zu haben"))

// Texts and dates in a row, more than a record's plain members gathered at once (32) and more
// dates than their rooms (4), with a number between them.
class TTextsA : public TSerializable {
    OMBREL_DECLARE_CLASS(TTextsA, TSerializable)
public:
    std::string T1, T2, T3, T4, T5, T6;
    TDateTime D1 = 0, D2 = 0, D3 = 0, D4 = 0, D5 = 0;
    std::int32_t Number = 7;
};
OMBREL_DEFINE_CLASS_INLINE(TTextsA, Field<&TTextsA::T1>("T1"), Field<&TTextsA::T2>("Second"),
                           DateTimeField<&TTextsA::D1>("D1"), DateField<&TTextsA::D2>("D2"), Field<&TTextsA::T3>("T3"),
                           TimeField<&TTextsA::D3>("Third date"), DateTimeField<&TTextsA::D4>("D4"),
                           DateTimeField<&TTextsA::D5>("D5"), Field<&TTextsA::T4>("T4"),
                           Field<&TTextsA::Number>("Number"), Field<&TTextsA::T5>("T5"),
                           Field<&TTextsA::T6>("A key of more than thirty-two bytes"))
class TTextsB : public TTextsA {
    OMBREL_DECLARE_CLASS(TTextsB, TTextsA)
public:
    std::string U1, U2, U3, U4, U5, U6, U7, U8, U9, U10, U11, U12, U13, U14, U15, U16, U17, U18, U19, U20, U21, U22;
};
OMBREL_DEFINE_CLASS_INLINE(TTextsB, Field<&TTextsB::U1>("U1"), Field<&TTextsB::U2>("U2"), Field<&TTextsB::U3>("U3"),
                           Field<&TTextsB::U4>("U4"), Field<&TTextsB::U5>("U5"), Field<&TTextsB::U6>("U6"),
                           Field<&TTextsB::U7>("U7"), Field<&TTextsB::U8>("U8"), Field<&TTextsB::U9>("U9"),
                           Field<&TTextsB::U10>("U10"), Field<&TTextsB::U11>("U11"), Field<&TTextsB::U12>("U12"),
                           Field<&TTextsB::U13>("U13"), Field<&TTextsB::U14>("U14"), Field<&TTextsB::U15>("U15"),
                           Field<&TTextsB::U16>("U16"), Field<&TTextsB::U17>("U17"), Field<&TTextsB::U18>("U18"),
                           Field<&TTextsB::U19>("U19"), Field<&TTextsB::U20>("U20"), Field<&TTextsB::U21>("U21"),
                           Field<&TTextsB::U22>("U22"))

// Texts of every length from 0 to 70 bytes in every place of a record (written in steps of
// sixteen, eight, four and one bytes), plain or with a byte to escape, the nil string, and dates
// of 0 and of a moment, equal the value tree's text.
TEST(JSONWriter, TextsAndDatesInARowAreWrittenAsTheirValueTreeIs) {
    TTextsB R;
    std::string* Texts[] = {&R.T1,  &R.T2,  &R.T3,  &R.T4,  &R.T5,  &R.T6,  &R.U1,  &R.U2,  &R.U3,  &R.U4,
                            &R.U5,  &R.U6,  &R.U7,  &R.U8,  &R.U9,  &R.U10, &R.U11, &R.U12, &R.U13, &R.U14,
                            &R.U15, &R.U16, &R.U17, &R.U18, &R.U19, &R.U20, &R.U21, &R.U22};
    TDateTime* Dates[] = {&R.D1, &R.D2, &R.D3, &R.D4, &R.D5};
    for (std::size_t Shift = 0; Shift <= 70; ++Shift) {
        SCOPED_TRACE(Shift);
        for (std::size_t I = 0; I < std::size(Texts); ++I) {
            const std::size_t Length = (Shift + I * 5) % 71;
            std::string& T = *Texts[I];
            T.clear();
            for (std::size_t B = 0; B < Length; ++B)
                T += static_cast<char>('A' + (B + I) % 26);
            // Some texts have a byte to escape at their start, middle or end.
            if (Length > 0 && (Shift + I) % 5 == 0)
                T[(Shift + I) % Length] = (Shift % 2) ? '/' : '\n';
            if ((Shift + I) % 23 == 0)
                T = std::string(NilString);
        }
        for (std::size_t I = 0; I < std::size(Dates); ++I)
            *Dates[I] = (Shift + I) % 3 == 0 ? 0 : 45000.25 + static_cast<double>(Shift * 7 + I);
        EXPECT_EQ(WrittenJSON(&R), TreeJSON(&R));
    }
    // After another record in a list: the first member follows a comma.
    TItem First;
    std::string Text;
    TJSONWriter Out(Text);
    Out.BeginList();
    Out.Object(&First);
    Out.Object(&R);
    Out.EndList();
    EXPECT_EQ(Text, "[" + TreeJSON(&First) + "," + TreeJSON(&R) + "]");
}

TEST(JSONWriter, ObjectsAreWrittenAsTheirValueTreeIs) {
    const struct {
        const char* Name;
        std::function<TOwned<TObject>()> Make;
    } Cases[] = {
        {"nil values", [] { return TOwned<TObject>(New<TRecord>().release()); }},
        {"filled, seed 0",
         [] {
             TOwned<TRecord> R = New<TRecord>();
             FillFields(*R, 0, 0);
             return TOwned<TObject>(R.release());
         }},
        {"filled, seed 1, with a subclass item",
         [] {
             TOwned<TRecord> R = New<TRecord>();
             FillFields(*R, 1, 0);
             TOwned<TSpecialItem> S = New<TSpecialItem>();
             FillFields(*S, 4, 1);
             R->Items->Add(std::move(S));
             return TOwned<TObject>(R.release());
         }},
        {"filled, seed 5",
         [] {
             TOwned<TRecord> R = New<TRecord>();
             FillFields(*R, 5, 0);
             return TOwned<TObject>(R.release());
         }},
        {"accessors, absent object", [] { return TOwned<TObject>(New<TAccessorProbe>().release()); }},
        {"accessors filled",
         [] {
             TOwned<TAccessorProbe> P = New<TAccessorProbe>();
             FillFields(*P, 2, 0);
             P->Optional = New<TItem>();
             P->Pointers.Add(P.get());
             return TOwned<TObject>(P.release());
         }},
        {"not serialisable", [] { return TOwned<TObject>(New<TObject>().release()); }},
        {"null", [] { return TOwned<TObject>(); }},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        TOwned<TObject> O = C.Make();
        EXPECT_EQ(WrittenJSON(O.get()), TreeJSON(O.get()));
    }
}

TEST(JSONWriter, EveryKindOfListIsWrittenAsItsValueTreeIs) {
    _TItemList Items(TItem::StaticClass());
    FillList(Items, 3, 0);
    Items.Add(New<TSpecialItem>());
    _StringList Strings;
    for (const std::string& S : HardTexts())
        Strings.Add(S);
    _IntegerList Integers;
    for (std::int32_t I : HardIntegers())
        Integers.Add(I);
    _PointerList Pointers;
    Pointers.Add(&Items);
    const struct {
        const char* Name;
        TAbstractList* List;
    } Cases[] = {{"objects", &Items},
                 {"strings", &Strings},
                 {"integers", &Integers},
                 {"pointers", &Pointers},
                 {"null", nullptr}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(WrittenJSON(C.List), TreeJSON(C.List));
    }
}

// One writer keeps the key texts of each class it met: records of several classes, in turns and
// nested, each get their own class's keys, escaped as a key is.
TEST(JSONWriter, RecordsOfClassesInTurnsKeepTheirOwnKeys) {
    _TItemList Items(TItem::StaticClass());
    for (int Round = 0; Round < 3; ++Round) {
        TOwned<TItem> Plain = New<TItem>();
        FillFields(*Plain, Round, 0);
        Items.Add(std::move(Plain));
        TOwned<TOddNamedItem> Odd = New<TOddNamedItem>();
        FillFields(*Odd, Round + 3, 0);
        Items.Add(std::move(Odd));
        Items.Add(New<TSpecialItem>());
    }
    TOwned<TRecord> Holder = New<TRecord>();
    FillFields(*Holder, 2, 0);
    Holder->Main.reset(New<TOddNamedItem>().release());
    std::string Text;
    TJSONWriter Out(Text);
    Out.BeginList();
    Out.List(&Items);
    Out.Object(Holder.get());
    Out.List(&Items);
    Out.EndList();
    EXPECT_EQ(Text, "[" + TreeJSON(&Items) + "," + TreeJSON(Holder.get()) + "," + TreeJSON(&Items) + "]");
    EXPECT_NE(Text.find("\"a\\/b\\u003Cc\\u003E\\u0026d\":"), std::string::npos);
    EXPECT_NE(Text.find("\"say \\\"\\\\\\t\\\"\":"), std::string::npos);
}

TEST(JSONWriter, ValuesAreSeparatedAtEveryLevel) {
    std::string Text;
    TJSONWriter Out(Text);
    Out.BeginObject();
    Out.Key("a");
    Out.BeginList();
    Out.Integer(1);
    Out.BeginObject();
    Out.EndObject();
    Out.BeginList();
    Out.EndList();
    Out.String("x");
    Out.Null();
    Out.EndList();
    Out.Key("b/");
    Out.Boolean(true);
    Out.Key("c");
    Out.Double(std::numeric_limits<double>::quiet_NaN());
    Out.Key("d");
    Out.Unsigned(18446744073709551615u);
    Out.EndObject();
    EXPECT_EQ(Text, "{\"a\":[1,{},[],\"x\",null],\"b\\/\":true,\"c\":null,\"d\":18446744073709551615}");
    std::optional<TJSONObject> Parsed = JSON::Parse(Text);
    ASSERT_TRUE(Parsed);
    EXPECT_EQ(JSON::Stringify(*Parsed), Text);
}

std::string Escaped(std::string_view S) {
    std::string Out;
    AppendJSONEscaped(Out, S);
    return Out;
}

std::string WrittenString(std::string_view S) {
    std::string Text;
    TJSONWriter(Text).String(S);
    return Text;
}

TEST(JSONWriter, StringsAreEscapedByteForByte) {
    struct Case {
        std::string In, Out;
    } Cases[] = {
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"\"", "\\\""},
        {"\\", "\\\\"},
        {"/", "\\/"},
        {"</script>", "\\u003C\\/script\\u003E"},
        {"a&b", "a\\u0026b"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string("a\0b", 3), "a\\u0000b"},
        {"\x01\x07\x0B\x0E\x1B\x1F", "\\u0001\\u0007\\u000B\\u000E\\u001B\\u001F"},
        {" \x7F", " \x7F"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\xE2\x80\xA8\xE2\x80\xA9"}, // U+2028 and U+2029 pass as they are
        {"\xFF\x80 not UTF-8", "\xFF\x80 not UTF-8"},
        {"'single'", "'single'"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Out);
        EXPECT_EQ(Escaped(C.In), C.Out);
        EXPECT_EQ(WrittenString(C.In), "\"" + C.Out + "\"");
        // As a member after a key text made before, first in its object and after another.
        std::string Members;
        TJSONWriter Out(Members);
        Out.BeginObject();
        Out.StringMember("\"k\":", C.In);
        Out.StringMember("\"k\\/2\":", C.In);
        Out.EndObject();
        EXPECT_EQ(Members, "{\"k\":\"" + C.Out + "\",\"k\\/2\":\"" + C.Out + "\"}");
    }
    std::string Nil;
    TJSONWriter(Nil).StringMember("\"n\":", NilString);
    EXPECT_EQ(Nil, "\"n\":\"\xC3\xBFNIL\xC3\xBF\"");
    // Every control byte without a short escape is written as \u00 and two upper-case digits.
    const std::string Short = "\b\t\n\f\r";
    for (int B = 0; B < 0x20; ++B) {
        if (Short.find(static_cast<char>(B)) != std::string::npos)
            continue;
        char Expected[8];
        std::snprintf(Expected, sizeof Expected, "\\u%04X", B);
        EXPECT_EQ(Escaped(std::string(1, static_cast<char>(B))), Expected) << B;
    }
    // In a long text every byte is written as it is alone, wherever it stands (texts of sixteen
    // bytes and more are looked at in blocks).
    for (int B = 0; B < 0x100; ++B)
        for (std::size_t At : {0, 1, 15, 16, 17, 31, 32, 46, 47}) {
            std::string Long(48, 'a');
            Long[At] = static_cast<char>(B);
            Long += "/tail";
            EXPECT_EQ(Escaped(Long), std::string(At, 'a') + Escaped(std::string(1, static_cast<char>(B))) +
                                         std::string(47 - At, 'a') + "\\/tail")
                << B << " at " << At;
        }
    // In a short text, and in the last bytes of a longer one, the same for every length and place
    // (rests shorter than sixteen bytes are looked at in overlapping parts).
    for (std::size_t Length = 1; Length <= 33; ++Length)
        for (std::size_t At = 0; At < Length; ++At)
            for (int B = 0; B < 0x100; ++B) {
                std::string Text(Length, 'a');
                Text[At] = static_cast<char>(B);
                ASSERT_EQ(Escaped(Text), std::string(At, 'a') + Escaped(std::string(1, static_cast<char>(B))) +
                                             std::string(Length - 1 - At, 'a'))
                    << B << " at " << At << " of " << Length;
            }
    // After an escaped byte, the rest is looked at from the byte after it: two of them anywhere.
    for (std::size_t Length = 2; Length <= 33; ++Length)
        for (std::size_t First = 0; First + 1 < Length; ++First)
            for (std::size_t Second = First + 1; Second < Length; ++Second) {
                std::string Text(Length, 'a');
                Text[First] = '<';
                Text[Second] = '&';
                ASSERT_EQ(Escaped(Text), std::string(First, 'a') + "\\u003C" + std::string(Second - First - 1, 'a') +
                                             "\\u0026" + std::string(Length - 1 - Second, 'a'))
                    << First << " and " << Second << " of " << Length;
            }
    // Appending keeps what the text held; the nil string is written as its characters.
    std::string Out = "x";
    AppendJSONEscaped(Out, "\"");
    EXPECT_EQ(Out, "x\\\"");
    EXPECT_EQ(WrittenString(NilString), "\"\xC3\xBFNIL\xC3\xBF\"");
}

} // namespace
} // namespace ombrel::testing
