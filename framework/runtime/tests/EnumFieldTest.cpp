// Enumeration fields stored in an int: every serialiser writes and reads the whole value (names
// in XML, numbers in JSON, ordinals beyond one byte included), and names or numbers of no value
// raise a clear error and leave the field as it was.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/PublishedProperties.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/runtime/XMLTextSerializer.h>

namespace ombrel::testing {
namespace {

// Three hundred values, so that ordinals need more than one byte.
enum class TLevel : std::int32_t {};

// Gives "lv0|lv1|...|lv299", where a name's position is its ordinal. The string is static because
// the view returned here, which the class description uses, must not outlive its characters.
std::string_view LevelNames() {
    static const std::string Names = [] {
        std::string Result;
        for (int i = 0; i < 300; ++i)
            Result += (i ? "|lv" : "lv") + std::to_string(i);
        return Result;
    }();
    return Names;
}

// The object that the tests write and read, with one enumeration field and a plain integer next to
// it that would show a write of the wrong width.
class TGauge : public TSerializable {
    OMBREL_DECLARE_CLASS(TGauge, TSerializable)
public:
    TLevel Level{};
    std::int32_t Next = 0; // beside the enumeration: its bytes must stay untouched
};
OMBREL_DEFINE_CLASS_INLINE(TGauge, EnumField<&TGauge::Level>("Level", LevelNames()), Field<&TGauge::Next>("Next"))

// One serialiser: writes a gauge to a text and reads a text into a gauge.
struct TForm {
    const char* Name;
    std::function<std::string(TGauge&)> Write;
    std::function<void(const std::string&, TGauge&)> Read;
};

// The tests run over this table or pick a row by Name, so a new serialiser is covered by the round
// trip as soon as it has a row. Those names are repeated as plain texts in the cases below and
// must match exactly.
const TForm cForms[] = {
    {"XML element",
     [](TGauge& G) {
         TXMLElement E("Gauge");
         G.Serialize(E);
         return E.Value();
     },
     [](const std::string& Text, TGauge& G) {
         TXMLElement E;
         E.SetValue(Text);
         G.DeSerialize(E);
     }},
    {"XML text",
     [](TGauge& G) {
         TXMLStringSerializer Out;
         Out.WriteObject("Gauge", &G);
         return Out.Buffer();
     },
     [](const std::string& Text, TGauge& G) {
         TXMLStringSerializer In;
         In.SetBuffer(Text);
         // ReadObject expects the reader to stand on the object's opening token already, so the
         // first token is fetched here.
         In.NextToken();
         In.ReadObject("Gauge", &G);
     }},
    {"JSON",
     [](TGauge& G) {
         TJSONObject J;
         G.SerializeJSON(J);
         return JSON::Stringify(J);
     },
     [](const std::string& Text, TGauge& G) {
         std::optional<TJSONObject> J = JSON::Parse(Text);
         // Inside the lambda a failed assertion leaves only the lambda: the gauge stays unchanged
         // and the calling test goes on.
         ASSERT_TRUE(J) << Text;
         G.DeSerializeJSON(*J);
     }},
};

TEST(IntEnumField, KindFollowsTheStoredSize) {
    // Level is stored in 32 bits, and this size is what makes its kind fkIntEnum.
    const TFieldInfo* F = FindPublishedField(TGauge::StaticClass(), "Level");
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Kind, TFieldKind::fkIntEnum);
    EXPECT_TRUE(F->JSONReadWhenPresent());
}

// Ordinals 256 and 299 are there to catch a value cut to one byte, which would come back as 0 and
// 43. XML has to carry the name and JSON the number.
TEST(IntEnumField, EverySerialiserCarriesTheWholeOrdinal) {
    struct Case {
        std::int32_t Ordinal;
        const char* XML;
        const char* JSON;
    } const Cases[] = {{0, "<Level>lv0</Level>", "\"Level\":0"},
                       {7, "<Level>lv7</Level>", "\"Level\":7"},
                       {256, "<Level>lv256</Level>", "\"Level\":256"},
                       {299, "<Level>lv299</Level>", "\"Level\":299"}};
    for (const TForm& Form : cForms)
        for (const Case& C : Cases) {
            TGauge G;
            G.Level = TLevel{C.Ordinal};
            // All bits are set, so a write that runs over from Level into its neighbour would
            // change the value.
            G.Next = -1;
            const std::string Text = Form.Write(G);
            EXPECT_NE(Text.find(std::string_view(Form.Name) == "JSON" ? C.JSON : C.XML), std::string::npos)
                << Form.Name << ": " << Text;
            TGauge Back;
            // The only set bit, 1048576, lies above the two low bytes. A reader that stored just
            // one or two bytes would leave it standing and fail the comparison.
            Back.Level = TLevel{1 << 20};
            Form.Read(Text, Back);
            EXPECT_EQ(static_cast<std::int32_t>(Back.Level), C.Ordinal) << Form.Name;
            EXPECT_EQ(Back.Next, -1) << Form.Name;
        }
}

// Each text must raise EConvertError before anything is stored. XML takes names only, so "3" fails
// there, and JSON takes numbers only, so "lv3" fails. 4294967299 is 2^32 + 3 and would pass as
// ordinal 3 if it were cut to 32 bits before the range check.
TEST(IntEnumField, NamesAndNumbersOfNoValueRaiseAndLeaveTheField) {
    struct Case {
        const char* Form;
        std::string Text;
        const char* Message; // empty: the conversion's own error
    } const Cases[] = {
        {"XML element", "<Gauge><Level>lv300</Level></Gauge>", "'lv300' is not a value of property Level"},
        {"XML element", "<Gauge><Level>3</Level></Gauge>", "'3' is not a value of property Level"},
        {"XML element", "<Gauge><Level>lv 3</Level></Gauge>", "'lv 3' is not a value of property Level"},
        {"XML text", "<Gauge>\r\n<Level>lv-1</Level>\r\n</Gauge>", "'lv-1' is not a value of property Level"},
        {"XML text", "<Gauge>\r\n<Level>lv3|lv4</Level>\r\n</Gauge>", "'lv3|lv4' is not a value of property Level"},
        {"JSON", "{\"Level\":300}", "'300' is not a value of property Level"},
        {"JSON", "{\"Level\":-1}", "'-1' is not a value of property Level"},
        {"JSON", "{\"Level\":4294967299}", "'4294967299' is not a value of property Level"},
        {"JSON", "{\"Level\":\"lv3\"}", "'lv3' is not a value of property Level"},
        {"JSON", "{\"Level\":\"\"}", "'' is not a value of property Level"},
        {"JSON", "{\"Level\":[1]}", ""},
        {"JSON", "{\"Level\":1e300}", ""},
    };
    for (const Case& C : Cases) {
        // The result is used without a check for "not found", so the form named in a case must be
        // one of the names in cForms.
        const TForm& Form = *std::find_if(std::begin(cForms), std::end(cForms),
                                          [&](const TForm& F) { return std::string_view(F.Name) == C.Form; });
        TGauge G;
        // Valid values that none of the texts contains, so that a field written before the error
        // was raised shows up below.
        G.Level = TLevel{5};
        G.Next = 9;
        try {
            Form.Read(C.Text, G);
            ADD_FAILURE() << C.Form << " took " << C.Text;
        } catch (const EConvertError& E) {
            // For an array or a number beyond the integer range only the type of the exception is
            // checked, not its wording.
            if (*C.Message) {
                EXPECT_EQ(std::string(E.what()), C.Message) << C.Form << " " << C.Text;
            }
        }
        EXPECT_EQ(static_cast<std::int32_t>(G.Level), 5) << C.Form << " " << C.Text;
        EXPECT_EQ(G.Next, 9) << C.Form << " " << C.Text;
    }
}

// An empty element, a missing one and a JSON null all count as "no value given": nothing is raised
// and the old value stays. An empty JSON string is different and raises, as the test above shows.
TEST(IntEnumField, AbsentOrEmptyValuesLeaveTheField) {
    const char* const Texts[][2] = {{"XML element", "<Gauge><Level/></Gauge>"},
                                    {"XML element", "<Gauge></Gauge>"},
                                    {"JSON", "{}"},
                                    {"JSON", "{\"Level\":null}"}};
    for (const auto& T : Texts)
        for (const TForm& Form : cForms)
            if (std::string_view(Form.Name) == T[0]) {
                TGauge G;
                // Needs more than one byte, so both a reset to 0 and a partly overwritten value
                // would be noticed.
                G.Level = TLevel{260};
                Form.Read(T[1], G);
                EXPECT_EQ(static_cast<std::int32_t>(G.Level), 260) << T[1];
            }
}

TEST(IntEnumField, PropertiesSetByNameOrOrdinal) {
    TGauge G;
    // Names are matched without regard to case here.
    SetStrPropValue(G, "Level", "LV299");
    EXPECT_EQ(static_cast<std::int32_t>(G.Level), 299);
    // Digits are taken as an ordinal, which the XML readers refuse.
    SetStrPropValue(G, "Level", "258");
    EXPECT_EQ(static_cast<std::int32_t>(G.Level), 258);
    SetIntPropValue(G, "Level", 257);
    EXPECT_EQ(static_cast<std::int32_t>(G.Level), 257);
    // 4294967553 is 2^32 + 257. Cut to 32 bits it would be 257, the value already set, so only the
    // expected exception can reveal the mistake.
    for (const char* Bad : {"lv300", "300", "-1", "", "lv", "4294967553"})
        EXPECT_THROW(SetStrPropValue(G, "Level", Bad), EConvertError) << Bad;
    for (std::int32_t Bad : {300, -1, 1 << 30})
        EXPECT_THROW(SetIntPropValue(G, "Level", Bad), EConvertError) << Bad;
    // After all the refused values the last accepted one is still in place.
    EXPECT_EQ(static_cast<std::int32_t>(G.Level), 257);
}

} // namespace
} // namespace ombrel::testing
