// The identity service's wire types: their XML form (element names, xsi:type attributes,
// nil values left out) and reading it back.

#include <gtest/gtest.h>

#include <ombrel/XMLDocument.h>
#include <ombrel/_TIDS_ParameterListUnit.h>
#include <ombrel/_yrq_IdentityManagerService.h>

namespace ombrel {
namespace {

// The element's text form with its xsi:type attributes.
std::string EncodedText(TXMLElement& E) {
    E.Encoded = true;
    return E.Value();
}

TEST(IdentityWireTypes, ParametersTravelAsAnEncodedArrayAndReadBack) {
    TOwned<TIDS_Parameters> Out = New<TIDS_Parameters>();
    for (auto [Name, Value] : {std::pair{"Colour", "<blue & green>"}, std::pair{"Größe", ""}}) {
        auto* P = static_cast<TIDS_Parameter*>(TIDS_Parameter::StaticClass()->Create());
        P->Name = Name;
        P->Value = Value;
        Out->Records->Add(P);
    }
    auto* Unset = static_cast<TIDS_Parameter*>(TIDS_Parameter::StaticClass()->Create());
    Out->Records->Add(Unset);

    TXMLElement E("Parameters xsi:type=\"IDS_Parameters\"");
    E.Encoded = true;
    Out->Serialize(E);
    const std::string Text = EncodedText(E);
    EXPECT_NE(Text.find("<Records xsi:type=\"IDS_Parameter\">"), std::string::npos) << Text;
    EXPECT_NE(Text.find("<Name xsi:type=\"xsd:string\">Colour</Name>"), std::string::npos) << Text;
    EXPECT_NE(Text.find("&lt;blue &amp; green&gt;"), std::string::npos) << Text;
    // The third parameter holds nil values only: an empty item.
    EXPECT_NE(Text.find("<item />"), std::string::npos) << Text;

    TXMLElement Back;
    Back.SetValue(Text);
    TOwned<TIDS_Parameters> In = New<TIDS_Parameters>();
    In->DeSerialize(Back);
    ASSERT_EQ(In->Records->Count(), 3);
    EXPECT_EQ(In->Records->GetItems(0)->Name, "Colour");
    EXPECT_EQ(In->Records->GetItems(0)->Value, "<blue & green>");
    EXPECT_EQ(In->Records->GetItems(1)->Name, "Größe");
    EXPECT_EQ(In->Records->GetItems(1)->Value, "");
    EXPECT_EQ(In->Records->GetItems(2)->Name, "");
}

} // namespace
} // namespace ombrel
