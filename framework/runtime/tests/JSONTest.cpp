// JSON: parsing and writing texts, the value conversions with their nil values, and objects
// written to JSON and read back field for field.

#include <bit>
#include <gtest/gtest.h>

#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/JSON.h>

#include "SerialTestClasses.h"

namespace ombrel::testing {
namespace {

const std::string Nil(NilString);

// Parse accepts only an object at the top, so the value is wrapped as member "v" and taken out
// again. The text is inserted as it stands, so a JSON string has to bring its own quotes.
TJSONValue ValueOf(std::string_view Text) {
    std::optional<TJSONObject> O = JSON::Parse("{\"v\":" + std::string(Text) + "}");
    EXPECT_TRUE(O.has_value()) << Text;
    return O ? O->at("v") : TJSONValue();
}

// Two kinds of refusal are kept apart: text that is not valid JSON gives no object, while valid
// JSON of another kind raises EInvalidCast.
TEST(JSONParse, ObjectsOnly) {
    EXPECT_FALSE(JSON::Parse("").has_value());
    EXPECT_FALSE(JSON::Parse("{").has_value());
    EXPECT_FALSE(JSON::Parse("{\"a\":1,}").has_value());
    EXPECT_FALSE(JSON::Parse("{\"a\":\"\xFF\"}").has_value()); // not UTF-8
    EXPECT_THROW(JSON::Parse("[1,2]"), EInvalidCast);
    EXPECT_THROW(JSON::Parse("12"), EInvalidCast);
    ASSERT_TRUE(JSON::Parse(" {\"a\" : [1, {}]} ").has_value());
}

TEST(JSONParse, NestingIsLimited) {
    // Depth counts the innermost {} too, so 3 gives {"a":{"a":{}}}.
    auto Nested = [](std::size_t Depth) {
        std::string S;
        for (std::size_t i = 1; i < Depth; ++i)
            S += "{\"a\":";
        S += "{}";
        S += std::string(Depth - 1, '}');
        return S;
    };
    EXPECT_TRUE(JSON::Parse(Nested(JSON::MaxDepth)).has_value());
    EXPECT_FALSE(JSON::Parse(Nested(JSON::MaxDepth + 1)).has_value());
    EXPECT_FALSE(JSON::Parse("{\"a\":" + std::string(1000000, '[')).has_value());
    // The brackets are balanced here, so only the depth limit can refuse the text. The limit has
    // to act during parsing, before a million levels could use up the stack.
    EXPECT_FALSE(JSON::Parse("{\"a\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}").has_value());
}

// A list of N empty objects.
std::string Empties(int N) {
    std::string List = "[";
    for (int I = 0; I < N; ++I)
        List += I ? ",{}" : "{}";
    return List + "]";
}

// Each value counts, containers and the outer object included, but member names do not:
// {"a":[1,2]} is the object, the list and two numbers, so 4. Commas and brackets inside a string
// add nothing, which keeps the longer example at 7. The 5000 empty objects need 5002 for the same
// reason.
TEST(JSONParse, ValuesAreCountedUpToTheBound) {
    const struct {
        std::string Text;
        std::size_t Most;
        bool Holds;
    } Cases[] = {
        {"{}", 1, true},
        {"{\"a\":[1,2]}", 4, true},
        {"{\"a\":[1,2]}", 3, false},
        {"{\"a\":[1,{\"b\":null,\"c\":true}],\"d\":\"x,[y],{z}\"}", 7, true},
        {"{\"a\":[1,{\"b\":null,\"c\":true}],\"d\":\"x,[y],{z}\"}", 6, false},
        {"{\"a\":" + Empties(5000) + "}", 5002, true},
        {"{\"a\":" + Empties(5000) + "}", 5001, false},
        // No JSON: left to Parse.
        {"{{{{{{{{{{", 1, true},
        {"[1,2,3", 1, false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(JSON::HoldsAtMost(Case.Text, Case.Most), Case.Holds) << Case.Text.substr(0, 60) << " " << Case.Most;
}

// Without member lists the object is the one Parse makes; member lists are left empty and counted,
// lists deeper inside are made, and only what is made counts against the bound.
TEST(JSONParse, ListsOfTheObjectAreCountedNotMade) {
    JSON::TListCounts Counted;
    // None of these objects has a list as a direct member, so the result must equal that of Parse.
    // The lists below "o" are made in full and leave no count.
    for (const std::string_view Text :
         {"{}", "{\"a\":1,\"b\":-2,\"c\":18446744073709551615,\"d\":1.5e3,\"e\":true,\"f\":null}",
          "{\"s\":\"caf\\u00e9 \\\"q\\\" \\n\",\"k\\u0041\":\"\"}",
          "{\"o\":{\"l\":[1,[2,{\"m\":[]}]],\"p\":{}},\"q\":{\"r\":\"s\"}}"}) {
        std::optional<TJSONObject> Made = JSON::ParseCountingLists(Text, 1000, Counted);
        ASSERT_TRUE(Made.has_value()) << Text;
        EXPECT_EQ(TJSONValue(*Made), TJSONValue(*JSON::Parse(Text))) << Text;
        EXPECT_TRUE(Counted.empty());
    }
    const std::string Text = "{\"SessionID\":\"x\",\"Records\":" + Empties(300000) +
                             ",\"Item\":{\"L\":[1,2]},\"Empty\":[],\"Nested\":[[1,[2]],{\"a\":[3]}]}";
    // Nine values are made: the object, "x", the three lists left empty, and Item with its list.
    std::optional<TJSONObject> Made = JSON::ParseCountingLists(Text, 9, Counted);
    ASSERT_TRUE(Made.has_value());
    EXPECT_EQ(JSON::Stringify(*Made),
              "{\"SessionID\":\"x\",\"Records\":[],\"Item\":{\"L\":[1,2]},\"Empty\":[],\"Nested\":[]}");
    // Only direct elements are counted: "Nested" holds a list and an object, so 2, whatever lies
    // inside them.
    EXPECT_EQ(Counted, (JSON::TListCounts{{"Records", 300000}, {"Empty", 0}, {"Nested", 2}}));
    // One value more than the bound besides the lists, texts that are no JSON object, nesting too deep.
    for (const std::string& Refused :
         {Text.substr(0, Text.size() - 1) + ",\"x\":1}", std::string("{\"a\":[1,2]"), std::string("{\"a\":[1]} x"),
          std::string("[{}]"), std::string("12"),
          "{\"a\":" + std::string(JSON::MaxDepth, '[') + std::string(JSON::MaxDepth, ']') + "}"}) {
        // The first text adds a tenth value to the nine allowed. The last one is one level too
        // deep, and this is refused although its list would only be counted. Unlike Parse, this
        // function gives no object for "[{}]" and "12" instead of raising.
        EXPECT_FALSE(JSON::ParseCountingLists(Refused, 9, Counted).has_value()) << Refused.substr(0, 40);
    }
}

TEST(JSONWrite, MembersKeepTheirOrderAndStringsAreEscaped) {
    std::optional<TJSONObject> O = JSON::Parse("{\"b\":1,\"a\":[true,false,null],\"c\":{}}");
    ASSERT_TRUE(O);
    EXPECT_EQ(JSON::Stringify(*O), "{\"b\":1,\"a\":[true,false,null],\"c\":{}}");

    TJSONObject S;
    S["s"] = "q\"/\\\b\t\n\f\r\x01<a>&\xC3\xA9";
    EXPECT_EQ(JSON::Stringify(S), "{\"s\":\"q\\\"\\/\\\\\\b\\t\\n\\f\\r\\u0001\\u003Ca\\u003E\\u0026\xC3\xA9\"}");
    std::optional<TJSONObject> Back = JSON::Parse(JSON::Stringify(S));
    ASSERT_TRUE(Back);
    EXPECT_EQ(JSONValueToString(Back->at("s")), "q\"/\\\b\t\n\f\r\x01<a>&\xC3\xA9");
}

TEST(JSONWrite, NumbersUseTheFacadeTexts) {
    TJSONObject O;
    O["i"] = -5;
    // The largest unsigned 64-bit number must not turn negative or lose digits by passing through
    // a double.
    O["big"] = std::uint64_t{18446744073709551615u};
    O["d"] = 0.1;
    O["e"] = 1e20;
    O["n"] = NilReal;
    // JSON has no notation for NaN, so it is written as null. The nil real is an ordinary number
    // and keeps its text.
    O["nan"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(JSON::Stringify(O),
              "{\"i\":-5,\"big\":18446744073709551615,\"d\":0.1,\"e\":1E20,\"n\":-1.17E38,\"nan\":null}");
}

TEST(JSONWrite, TheNilStringTravelsAsCharacters) {
    TJSONObject O;
    O["s"] = Nil;
    const std::string Text = JSON::Stringify(O);
    // The marker must go out as valid UTF-8, since Parse refuses a lone \xFF byte. Reading has to
    // restore the exact nil string, or the field would seem to hold a text.
    EXPECT_EQ(Text, "{\"s\":\"\xC3\xBFNIL\xC3\xBF\"}");
    std::optional<TJSONObject> Back = JSON::Parse(Text);
    ASSERT_TRUE(Back);
    EXPECT_EQ(JSONObjectToString(Back->if_contains("s")), Nil);
}

TEST(JSONValues, Booleans) {
    struct Case {
        std::string Text;
        std::uint8_t Expected;
    };
    // Of the texts only "true" in any case and "1" mean true, "yes" does not. Null and the empty
    // text give nil, 255. A number is true when it is not zero, so the number 255 reads as 1 and
    // not as nil.
    for (const Case& C : {Case{"\"TRUE\"", 1}, Case{"\"true\"", 1}, Case{"\"1\"", 1}, Case{"\"yes\"", 0},
                          Case{"\"0\"", 0}, Case{"null", 255}, Case{"\"\"", 255}, Case{"0", 0}, Case{"2", 1},
                          Case{"255", 1}, Case{"0.5", 1}, Case{"true", 1}, Case{"false", 0}})
        EXPECT_EQ(JSONValueToBoolean(ValueOf(C.Text)), C.Expected) << C.Text;
    EXPECT_EQ(JSONObjectToBoolean(nullptr), NilBoolean);
}

TEST(JSONValues, Integers) {
    struct Case {
        std::string Text;
        std::int32_t Expected;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The smallest 32-bit integer is
    // itself the nil value, so a sender cannot use it as a real number.
    for (const Case& C : {Case{"\"\"", NilInteger}, Case{"null", NilInteger}, Case{"12", 12}, Case{"\"12\"", 12},
                          Case{"-2147483648", NilInteger}, Case{"2.5", 2}, Case{"3.5", 4}, Case{"true", 1}})
        EXPECT_EQ(JSONValueToInteger(ValueOf(C.Text)), C.Expected) << C.Text;
    EXPECT_EQ(JSONObjectToInteger(nullptr), NilInteger);
    EXPECT_THROW(JSONValueToInteger(ValueOf("\"abc\"")), EConvertError);
    // 4294967296 is 2 to the power 32 and would become 0 if it were cut to 32 bits, so it raises.
    EXPECT_THROW(JSONValueToInteger(ValueOf("4294967296")), EConvertError);
    EXPECT_THROW(JSONValueToInteger(ValueOf("[1]")), EInvalidCast);
}

TEST(JSONValues, TextsDoublesAndDates) {
    EXPECT_EQ(JSONObjectToString(nullptr), Nil);
    EXPECT_EQ(JSONValueToString(ValueOf("\"\"")), "");
    // Null is nil for a string, but the empty text above stays an empty text. For numbers and
    // dates both mean nil.
    EXPECT_EQ(JSONValueToString(ValueOf("null")), Nil);
    EXPECT_EQ(JSONValueToString(ValueOf("12")), "12");
    EXPECT_EQ(JSONObjectToDouble(nullptr), NilReal);
    EXPECT_EQ(JSONValueToDouble(ValueOf("\"\"")), NilReal);
    EXPECT_EQ(JSONValueToDouble(ValueOf("\"2.5\"")), 2.5);
    EXPECT_EQ(JSONValueToDouble(ValueOf("7")), 7);
    EXPECT_THROW(JSONValueToDouble(ValueOf("\"x\"")), EConvertError);
    EXPECT_EQ(JSONObjectToDateTime(nullptr), 0);
    // The text written for the nil real must read back as exactly that value, or a nil would turn
    // into a price.
    EXPECT_EQ(JSONValueToDouble(ValueOf("-1.17E38")), NilReal);
    const TJSONValue Empty = ValueOf("\"\"");
    EXPECT_EQ(JSONObjectToDateTime(&Empty), 0);
    EXPECT_EQ(DateTimeToJSONString(0), "");
    const TDateTime DT = EncodeDate(2015, 12, 7) + EncodeTime(13, 45, 0, 250);
    const TJSONValue Text = ValueOf("\"" + DateTimeToJSONString(DT) + "\"");
    // The tolerance of 1e-9 day is about 0.09 ms, so a time wrong by one millisecond would still
    // be noticed.
    EXPECT_NEAR(JSONObjectToDateTime(&Text), DT, 1e-9);
    EXPECT_TRUE(VarIsEmptyString(Empty));
    EXPECT_FALSE(VarIsEmptyString(ValueOf("null")));
    EXPECT_FALSE(VarIsEmptyString(ValueOf("0")));
}

TEST(JSONMapping, ObjectsListsAndStrings) {
    // A null object or list is written as an empty one, not as JSON null.
    EXPECT_EQ(JSON::Stringify(CreateJSONObject(nullptr)), "{}");
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONList(nullptr))), "[]");

    _TItemList Items(TItem::StaticClass());
    std::optional<TJSONObject> O = JSON::Parse("{\"l\":[\"a\",\"b\"],\"o\":[{\"Code\":\"x\"},{}]}");
    ASSERT_TRUE(O);
    // A list of objects takes no strings. The next read must end with exactly two items, so
    // nothing of the failed read may remain.
    EXPECT_THROW(ReadJSONList(O->at("l").get_array(), &Items), EInvalidCast);
    ReadJSONList(O->at("o").get_array(), &Items);
    ASSERT_EQ(Items.Count(), 2);
    EXPECT_EQ(Items.GetItems(0)->Code, "x");
    // An empty JSON object still makes an item, with its fields nil.
    EXPECT_EQ(Items.GetItems(1)->Code, Nil);
    ReadJSONList(O->at("o").get_array(), nullptr);

    TStringList Lines;
    Lines.Add("old");
    // Reading replaces the old lines instead of adding to them.
    ReadJSONStrings(O->at("l").get_array(), &Lines);
    ASSERT_EQ(Lines.Count(), 2);
    EXPECT_EQ(Lines.Strings(1), "b");
    EXPECT_EQ(JSON::Stringify(TJSONValue(CreateJSONStrings(&Lines))), "[\"a\",\"b\"]");
    _StringList Strings;
    ReadJSONStrings(O->at("l").get_array(), &Strings);
    EXPECT_EQ(Strings.Count(), 2);
}

TEST(JSONRoundTrip, EveryFieldKind) {
    TOwned<TRecord> R = New<TRecord>();
    R->Name = "Capacitor \"X7R\" <100nF>";
    R->Count = -40;
    R->Active = 0;
    R->Ratio = 0.25f;
    R->Price = 1234.5678;
    R->Changed = EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 58, 999);
    R->Day = EncodeDate(2001, 1, 1);
    R->Hour = EncodeTime(8, 30, 0, 0);
    R->State = TState::psUsed;
    // Too large for 32 bits, so narrowing anywhere on the way would show.
    R->Big = std::int64_t{1} << 40;
    R->Money = Currency{-1234567};
    R->Main->Code = "M";
    R->Main->Quantity = 3;
    R->Extra = New<TSpecialItem>();
    R->Items->AddNewItem();
    R->Items->AddNewItem();
    R->Items->GetItems(1)->Code = "second";
    R->Tags.Add("red");
    // An empty tag must come back as an entry of its own, so the count of 2 is checked later.
    R->Tags.Add("");
    R->Notes.Add("line 1");

    TJSONObject J;
    R->SerializeJSON(J);
    // Going through the text, and not straight from J, brings the writer's escapes and number
    // formats into the test.
    std::optional<TJSONObject> Parsed = JSON::Parse(JSON::Stringify(J));
    ASSERT_TRUE(Parsed);
    TOwned<TRecord> Back = New<TRecord>();
    Back->Extra = New<TItem>();
    Back->DeSerializeJSON(*Parsed);

    EXPECT_EQ(Back->Name, R->Name);
    EXPECT_EQ(Back->Count, -40);
    EXPECT_EQ(Back->Active, 0);
    EXPECT_EQ(Back->Ratio, 0.25f);
    EXPECT_EQ(Back->Price, 1234.5678);
    // 1e-8 day is 0.86 ms, just below the millisecond that the text can carry.
    EXPECT_NEAR(Back->Changed, R->Changed, 1e-8);
    EXPECT_EQ(Back->Day, R->Day);
    EXPECT_NEAR(Back->Hour, R->Hour, 1e-9);
    EXPECT_EQ(Back->State, TState::psUsed);
    EXPECT_EQ(Back->Big, std::int64_t{1} << 40);
    EXPECT_EQ(Back->Money.Scaled, -1234567);
    EXPECT_EQ(Back->Main->Code, "M");
    EXPECT_EQ(Back->Main->Quantity, 3);
    ASSERT_EQ(Back->Items->Count(), 2);
    // This item was never filled, so its nil string has to survive inside a list as well.
    EXPECT_EQ(Back->Items->GetItems(0)->Code, Nil);
    EXPECT_EQ(Back->Items->GetItems(1)->Code, "second");
    ASSERT_EQ(Back->Tags.Count(), 2);
    EXPECT_EQ(Back->Tags.GetItems(1), "");
    ASSERT_EQ(Back->Notes.Count(), 1);
    EXPECT_EQ(Back->Notes.Strings(0), "line 1");
}

// A nil date is written as an empty text, while nil integers and booleans are written as their
// marker numbers. The boolean marker does not survive: 255 is read as a non-zero number and gives
// 1.
TEST(JSONRoundTrip, NilValuesAndTheNilBoolean) {
    TOwned<TRecord> R = New<TRecord>(); // every scalar nil
    TJSONObject J;
    R->SerializeJSON(J);
    EXPECT_EQ(J.at("Active").as_int64(), 255);
    EXPECT_EQ(J.at("Count").as_int64(), NilInteger);
    EXPECT_EQ(J.at("Changed").as_string(), "");
    std::optional<TJSONObject> Parsed = JSON::Parse(JSON::Stringify(J));
    ASSERT_TRUE(Parsed);
    TOwned<TRecord> Back = New<TRecord>();
    // Set to the opposite value first, so that the 1 found later must come from reading.
    Back->Active = 0;
    Back->DeSerializeJSON(*Parsed);
    EXPECT_EQ(Back->Name, Nil);
    EXPECT_EQ(Back->Count, NilInteger);
    EXPECT_EQ(Back->Active, 1); // 255 is a non-zero number
    // The float and the double each hold the nil real rounded to their own width. The bit patterns
    // show that neither was changed by the way through the text.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Back->Ratio), 0xFEB00AC3u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(Back->Price), 0xC7D6015857A4B80Full);
    EXPECT_EQ(Back->Changed, 0);
}

TEST(JSONRoundTrip, AbsentKeysReadAsNilAndEmptyTextsStay) {
    TOwned<TRecord> R = New<TRecord>();
    R->Name = "x";
    R->Count = 5;
    R->Active = 1;
    R->Price = 2;
    R->Changed = 3;
    R->State = TState::psGone;
    R->Big = 9;
    R->Tags.Add("kept");
    // An object without members resets texts, numbers, booleans and dates to nil. Enumerations,
    // the 64-bit field and lists keep what they had, so a caller who reuses an object must clear
    // those beforehand.
    R->DeSerializeJSON(TJSONObject());
    EXPECT_EQ(R->Name, Nil);
    EXPECT_EQ(R->Count, NilInteger);
    EXPECT_EQ(R->Active, NilBoolean);
    EXPECT_EQ(R->Price, NilReal);
    EXPECT_EQ(R->Changed, 0);
    EXPECT_EQ(R->State, TState::psGone); // enumerations, lists: only when present
    EXPECT_EQ(R->Big, 9);
    EXPECT_EQ(R->Tags.Count(), 1);

    std::optional<TJSONObject> Empty =
        JSON::Parse("{\"Name\":\"\",\"Count\":\"\",\"Active\":\"\",\"Price\":null,\"Changed\":\"\",\"Items\":null}");
    ASSERT_TRUE(Empty);
    // Here the keys are present but empty. Only the string keeps the empty text, the others turn
    // nil, and a null for the list is accepted without an error.
    R->DeSerializeJSON(*Empty);
    EXPECT_EQ(R->Name, "");
    EXPECT_EQ(R->Count, NilInteger);
    EXPECT_EQ(R->Active, NilBoolean);
    EXPECT_EQ(R->Price, NilReal);
}

TEST(JSONRoundTrip, WrongShapesRaise) {
    TOwned<TRecord> R = New<TRecord>();
    // Containers are checked by kind: a list for an object, an object for a list, a number as a
    // list item, and a text for lines all raise EInvalidCast.
    for (const char* Text : {"{\"Main\":[1]}", "{\"Items\":{}}", "{\"Items\":[1]}", "{\"Notes\":\"x\"}"}) {
        std::optional<TJSONObject> O = JSON::Parse(Text);
        ASSERT_TRUE(O);
        EXPECT_THROW(R->DeSerializeJSON(*O), EInvalidCast) << Text;
    }
    std::optional<TJSONObject> Many = JSON::Parse("{\"Count\":\"many\"}");
    // The shape is right here but the text is no number, hence the other exception type.
    EXPECT_THROW(R->DeSerializeJSON(*Many), EConvertError);
    // Numbers no double holds, as a number or as a text: refused, the field keeps its value.
    R->Price = 2.5;
    // A double ends near 1.8e308. Parse still accepts 1e999, so the refusal has to come from the
    // conversion into the field.
    for (const char* Text : {"{\"Price\":1e999}", "{\"Price\":-1e999}", "{\"Price\":\"1e999\"}",
                             "{\"Price\":\"Infinity\"}", "{\"Price\":\"NaN\"}"}) {
        std::optional<TJSONObject> O = JSON::Parse(Text);
        ASSERT_TRUE(O) << Text;
        EXPECT_THROW(R->DeSerializeJSON(*O), EConvertError) << Text;
        EXPECT_EQ(R->Price, 2.5) << Text;
    }
}

// Through a field, a list or object raises EConvertError with the field's name, whereas
// JSONValueToInteger called directly raises EInvalidCast.
TEST(JSONRoundTrip, ListsAndObjectsForSingleValuesRaiseNamingTheField) {
    TOwned<TRecord> R = New<TRecord>();
    const char* Fields[] = {"Name", "Count", "Active", "Ratio", "Price", "Changed",
                            "Day",  "Hour",  "State",  "Big",   "Money"};
    for (const char* Field : Fields) {
        for (const char* Value : {"[]", "[1]", "{}", "{\"a\":\"b\"}"}) {
            std::optional<TJSONObject> O = JSON::Parse("{\"" + std::string(Field) + "\":" + Value + "}");
            ASSERT_TRUE(O);
            // Caught by hand because the message is compared too. If reading returns normally, the
            // failure is recorded explicitly.
            try {
                R->DeSerializeJSON(*O);
                ADD_FAILURE() << Field << " took " << Value;
            } catch (const EConvertError& E) {
                // The first character of the value decides the last word: "[1]" must be reported
                // as a list and "{}" as an object.
                const std::string Expected = "Field " + std::string(Field) + " takes a single value, not a JSON " +
                                             (Value[0] == '[' ? "list" : "object");
                EXPECT_EQ(E.Message(), Expected);
            }
        }
    }
}

// A catalogue-like record: a manufactured part with its maker, price breaks and documents.
enum class TLifecycle : std::uint8_t { lcActive, lcNotRecommended, lcObsolete };

// One step of a quantity price. The fields start as nil, so a value that was never set can be told
// from a real 0.
class TPriceBreak : public TSerializable {
    OMBREL_DECLARE_CLASS(TPriceBreak, TSerializable)
public:
    std::int32_t BreakQuantity = NilInteger;
    double UnitPrice = NilReal;
    std::string CurrencyCode{NilString};
};
// The quoted names are the JSON keys and need not match the members: CurrencyCode travels as
// "Currency". Changing one changes the format for readers of older texts.
OMBREL_DEFINE_CLASS_INLINE(TPriceBreak, Field<&TPriceBreak::BreakQuantity>("BreakQuantity"),
                           Field<&TPriceBreak::UnitPrice>("UnitPrice"), Field<&TPriceBreak::CurrencyCode>("Currency"))

OMBREL_TYPED_LIST(_TPriceBreakList, TPriceBreak*, "TPriceBreak");

class TOrganisation : public TSerializable {
    OMBREL_DECLARE_CLASS(TOrganisation, TSerializable)
public:
    std::int32_t ID = NilInteger;
    std::string Name{NilString};
};
OMBREL_DEFINE_CLASS_INLINE(TOrganisation, Field<&TOrganisation::ID>("ID"), Field<&TOrganisation::Name>("Name"))

class TManufacturedItem : public TSerializable {
    OMBREL_DECLARE_CLASS(TManufacturedItem, TSerializable)
public:
    std::int32_t ID = NilInteger;
    std::string ManufacturerPartNumber{NilString};
    std::string Description{NilString};
    std::uint8_t RoHS = NilBoolean;
    TLifecycle Lifecycle = TLifecycle::lcActive;
    double Weight = NilReal;
    TDateTime Created = 0;
    TDateTime LastRefresh = 0;
    TOwned<TOrganisation> Manufacturer;
    TOwned<_TPriceBreakList> Pricing;
    _StringList Datasheets;

    // Creates the owned maker and price list, which the test uses straight after New without
    // checking for null. The list is given the class of its items so that AddNewItem and reading
    // can create them.
    void AutoInitialize() override {
        inherited::AutoInitialize();
        Manufacturer = New<TOrganisation>();
        Pricing.reset(new _TPriceBreakList(TPriceBreak::StaticClass()));
    }
};
// Ties each member to its key and its form in JSON. The enumeration names are listed in the same
// order as the enumerators, so a new enumerator needs its name at the same place.
OMBREL_DEFINE_CLASS_INLINE(
    TManufacturedItem, Field<&TManufacturedItem::ID>("ID"),
    Field<&TManufacturedItem::ManufacturerPartNumber>("ManufacturerPartNumber"),
    Field<&TManufacturedItem::Description>("Description"), Field<&TManufacturedItem::RoHS>("RoHS"),
    EnumField<&TManufacturedItem::Lifecycle>("Lifecycle", "lcActive|lcNotRecommended|lcObsolete"),
    Field<&TManufacturedItem::Weight>("Weight"), DateTimeField<&TManufacturedItem::Created>("Created"),
    DateTimeField<&TManufacturedItem::LastRefresh>("LastRefresh"),
    Field<&TManufacturedItem::Manufacturer>("Manufacturer"),
    ListField<&TManufacturedItem::Pricing>("Pricing", TListForm::lfPoly),
    ListField<&TManufacturedItem::Datasheets>("Datasheets", TListForm::lfEncoded))

TEST(JSONRoundTrip, CatalogueRecordFieldForField) {
    TOwned<TManufacturedItem> Item = New<TManufacturedItem>();
    Item->ID = 1001;
    Item->ManufacturerPartNumber = "GRM188R71H104KA93D";
    // The literal is split because a hex escape takes all hex digits that follow. Without the
    // break the digits of "10%" would become part of the last escape.
    Item->Description = "Capacitor 100nF 50V X7R 0603 \xE2\x80\x94 \xC2\xB1"
                        "10%";
    Item->RoHS = 1;
    Item->Lifecycle = TLifecycle::lcObsolete;
    Item->Created = EncodeDate(2019, 6, 30) + EncodeTime(12, 0, 0, 5);
    Item->Manufacturer->ID = 7;
    Item->Manufacturer->Name = "Murex & Sons";
    for (int Q : {1, 10, 100}) {
        Item->Pricing->AddNewItem();
        // The new item is fetched as the last one in the list, index Count() - 1.
        TPriceBreak* P = Item->Pricing->GetItems(Item->Pricing->Count() - 1);
        P->BreakQuantity = Q;
        P->UnitPrice = 0.1 / Q;
        P->CurrencyCode = "EUR";
    }
    Item->Datasheets.Add("https://example.invalid/a.pdf?x=1&y=2");

    TJSONObject J;
    Item->SerializeJSON(J);
    const std::string Text = JSON::Stringify(J);
    std::optional<TJSONObject> Parsed = JSON::Parse(Text);
    ASSERT_TRUE(Parsed);
    TOwned<TManufacturedItem> Back = New<TManufacturedItem>();
    Back->DeSerializeJSON(*Parsed);

    TJSONObject Again;
    Back->SerializeJSON(Again);
    // Writing the copy again and comparing whole texts covers each registered field at once,
    // including order and number format. The checks below then prove that the values are right and
    // not merely lost twice.
    EXPECT_EQ(JSON::Stringify(Again), Text);
    EXPECT_EQ(Back->Description, Item->Description);
    EXPECT_EQ(Back->Weight, NilReal);
    EXPECT_EQ(Back->LastRefresh, 0);
    EXPECT_EQ(Back->Lifecycle, TLifecycle::lcObsolete);
    EXPECT_EQ(Back->Manufacturer->Name, "Murex & Sons");
    ASSERT_EQ(Back->Pricing->Count(), 3);
    EXPECT_EQ(Back->Pricing->GetItems(2)->UnitPrice, 0.001);
    EXPECT_EQ(Back->Datasheets.GetItems(0), Item->Datasheets.GetItems(0));
    EXPECT_EQ(Text.find('<'), std::string::npos);
    // The maker's name and the data sheet entry both contain an ampersand, which must appear only
    // in its escaped form.
    EXPECT_EQ(Text.find('&'), std::string::npos);
}

} // namespace
} // namespace ombrel::testing

namespace ombrel::testing {
namespace {

// Damaged request bodies: every outcome is a parse failure, a typed error or a read object.
TEST(JSONArbitraryInput, DamagedBodiesGiveNilOrAClearError) {
    TOwned<TRecord> R = New<TRecord>();
    R->Name = "x";
    R->Items->AddNewItem();
    R->Tags.Add("t");
    R->Notes.Add("n");
    TJSONObject J;
    R->SerializeJSON(J);
    const std::string Text = JSON::Stringify(J);
    // Mostly characters with a meaning in JSON, so that many edits hit the structure. "0-9" is
    // three plain characters here, not a range, and the last two bytes break the UTF-8.
    const std::string Alphabet = "{}[]\",:0-9.eE\\u tfn\xC3\xFF";

    // The fixed seed makes each run apply the same edits, so a failing round can be repeated.
    std::uint32_t Seed = 12345;
    // A linear congruential generator that wraps in 32 bits. The comma stores the new seed and
    // then returns 15 of its upper bits, a number from 0 to 32767.
    auto Next = [&Seed] { return Seed = Seed * 1103515245u + 12345u, (Seed >> 16) & 0x7FFF; };
    int Parsed = 0;
    for (int Round = 0; Round < 3000; ++Round) {
        std::string S = Text;
        // One to four edits per round, each replacing a character, erasing up to eight or
        // inserting one.
        for (int Edits = 1 + static_cast<int>(Next() % 4); Edits > 0; --Edits) {
            const std::size_t At = Next() % S.size();
            switch (Next() % 3) {
            case 0:
                S[At] = Alphabet[Next() % Alphabet.size()];
                break;
            case 1:
                S.erase(At, 1 + Next() % 8);
                break;
            default:
                S.insert(At, 1, Alphabet[Next() % Alphabet.size()]);
                break;
            }
            // An empty text would make the next Next() % S.size() divide by zero.
            if (S.empty())
                S = "{";
        }
        // Only the two typed errors are caught. An exception of another type leaves the test body
        // and fails the test.
        try {
            std::optional<TJSONObject> O = JSON::Parse(S);
            if (!O)
                continue;
            ++Parsed;
            TOwned<TRecord> Back = New<TRecord>();
            Back->DeSerializeJSON(*O);
            TJSONObject Again;
            Back->SerializeJSON(Again);
            // Whatever was read from a damaged body must be written again as valid JSON, even
            // where strings hold odd characters.
            EXPECT_TRUE(JSON::Parse(JSON::Stringify(Again)).has_value());
        } catch (const EInvalidCast&) {
        } catch (const EConvertError&) {
        }
    }
    // Guards the test itself: if nearly all bodies failed to parse, the reading code would hardly
    // run and the test would prove little.
    EXPECT_GT(Parsed, 100);
}

} // namespace
} // namespace ombrel::testing
