// The settings-service types: every element written with its xsi:type, and a response read
// back through its registered name.
#include <gtest/gtest.h>

#include <ombrel/runtime/SerializableRegistry.h>
#include <ombrel/runtime/XMLDocument.h>
#include <ombrel/api/_SettingsService.h>

namespace ombrel {
namespace {

// A new response already owns its Tags object and the list inside it, so callers can add tags
// without creating either. MemberTypeName holds the class name, TTag, while the XML uses the
// registered name, Tag.
TEST(SettingsService, NewObjectsHoldNilStrings) {
    TSettingsResponse R;
    EXPECT_EQ(R.ErrorMessage, NilString);
    EXPECT_EQ(R.InstanceId, NilString);
    EXPECT_EQ(R.Success, 0);
    ASSERT_NE(R.Tags, nullptr);
    ASSERT_NE(R.Tags->Tag, nullptr);
    EXPECT_EQ(R.Tags->Tag->MemberTypeName, "TTag");
    TTag T;
    EXPECT_EQ(T.Name, NilString);
    EXPECT_EQ(T.Value, NilString);
}

TEST(SettingsService, ResponseWrittenWithTypesAndReadBackByItsRegisteredName) {
    // Registration comes first: the read below has only the name in xsi:type to find the class by.
    RegisterSettingsService();
    EXPECT_EQ(FindRegisteredSerializable("SettingsResponse", nullptr), TSettingsResponse::StaticClass());

    TSettingsResponse R;
    // Set explicitly, because a new object holds NilString here. The expected text has an element
    // without content for it.
    R.ErrorMessage = "";
    R.Success = 1;
    R.InstanceId = "node-1";
    for (const char* Name : {"region", "tier"}) {
        TOwned<TTag> T = New<TTag>();
        T->Name = Name;
        T->Value = std::string(Name) + "-value";
        // The list takes over the tag; T must not be used after the move.
        R.Tags->Tag->Add(std::move(T));
    }
    TXMLElement Body("Body");
    // Set before the write, which is expected to give each element inside Body its xsi:type.
    Body.Encoded = true;
    Body.WritePolyObject("Response", &R);
    const std::string Text = Body.Value();
    // The whole text is compared, with its line ends and indents of four spaces. Success is held
    // as 1 and written as true.
    EXPECT_EQ(Text, "<Body>\r\n"
                    "    <Response xsi:type=\"SettingsResponse\">\r\n"
                    "        <ErrorMessage xsi:type=\"xsd:string\" />\r\n"
                    "        <Success xsi:type=\"xsd:boolean\">true</Success>\r\n"
                    "        <InstanceId xsi:type=\"xsd:string\">node-1</InstanceId>\r\n"
                    "        <Tags xsi:type=\"ArrayOfTag\">\r\n"
                    "            <Tag xsi:type=\"Tag\">\r\n"
                    "                <Name xsi:type=\"xsd:string\">region</Name>\r\n"
                    "                <Value xsi:type=\"xsd:string\">region-value</Value>\r\n"
                    "            </Tag>\r\n"
                    "            <Tag xsi:type=\"Tag\">\r\n"
                    "                <Name xsi:type=\"xsd:string\">tier</Name>\r\n"
                    "                <Value xsi:type=\"xsd:string\">tier-value</Value>\r\n"
                    "            </Tag>\r\n"
                    "        </Tags>\r\n"
                    "    </Response>\r\n"
                    "</Body>\r\n");

    TXMLElement Parsed("Body");
    Parsed.SetValue(Text);
    // Only the base class is asked for, so the concrete class has to come from the type name in
    // the text. The checks that follow must pass before the static_cast is valid.
    TOwned<TSerializable> Read = Parsed.ReadPolyObject("Response", TSerializable::StaticClass());
    ASSERT_NE(Read, nullptr);
    ASSERT_EQ(Read->ClassType(), TSettingsResponse::StaticClass());
    auto& Response = static_cast<TSettingsResponse&>(*Read);
    EXPECT_EQ(Response.ErrorMessage, "");
    EXPECT_EQ(Response.Success, 1);
    EXPECT_EQ(Response.InstanceId, "node-1");
    ASSERT_EQ(Response.Tags->Tag->Count(), 2);
    EXPECT_EQ(Response.Tags->Tag->GetItems(1)->Name, "tier");
    EXPECT_EQ(Response.Tags->Tag->GetItems(1)->Value, "tier-value");
}

TEST(SettingsService, MissingAndUnknownElements) {
    // No xsi:type is given here, because the object to fill is already known.
    TXMLElement Parsed("Response");
    Parsed.SetValue("<Response><Other>x</Other><Tags><Tag><Name>n</Name><Extra/></Tag><Bogus/></Tags></Response>");
    TSettingsResponse R;
    R.DeSerialize(Parsed);
    EXPECT_EQ(R.ErrorMessage, "");
    EXPECT_EQ(R.InstanceId, "");
    EXPECT_EQ(R.Success, 0);
    // Bogus lies in Tags but is not named Tag, so it adds no item. Extra is skipped as well, and
    // the missing Value reads as empty.
    ASSERT_EQ(R.Tags->Tag->Count(), 1);
    EXPECT_EQ(R.Tags->Tag->GetItems(0)->Name, "n");
    EXPECT_EQ(R.Tags->Tag->GetItems(0)->Value, "");
}

} // namespace
} // namespace ombrel
