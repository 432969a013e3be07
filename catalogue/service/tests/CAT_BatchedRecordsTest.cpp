// Batched and detail records: owned objects and lists, their XML and JSON forms and bad input.
#include <gtest/gtest.h>

#include "CAT_BatchedRecords.h"
#include <ombrel/catalogue/CAT_DetailRecords.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/runtime/XMLDocument.h>

namespace ombrel {
namespace {

// Comparing this text checks nested objects and lists in a single step.
std::string ToJSON(TSerializable& R) { return JSON::Stringify(CreateJSONObject(&R)); }

// Builds every kind of nesting the records have: objects within an object, a list of objects, and
// a list inside each list item. The counter keeps the two supplier items apart, with quantities 10
// and 11.
TOwned<CAT_BatchedItem> SampleBatch() {
    TOwned<CAT_BatchedItem> B = New<CAT_BatchedItem>();
    B->Supplier = "Brand";
    // The nested objects exist as soon as the record is made, so they are filled without creating
    // them.
    B->BatchedMItem->MOrganization->Name = "Maker";
    B->BatchedMItem->MItemCategory->Name = "Resistors";
    B->BatchedMItem->MItem->SKU = "R-1";
    for (int I = 0; I < 2; ++I) {
        TOwned<CAT_BatchedSItem> S = New<CAT_BatchedSItem>();
        S->Supplier = "Brand " + std::to_string(I);
        S->SItem->SKU = "S-" + std::to_string(I);
        S->SItemHistory->AvailableQuantity = 10 + I;
        TOwned<CAT_SItemPricing> P = New<CAT_SItemPricing>();
        P->BreakQuantity = 100;
        // 0.125 is exact in binary, so the price can be compared for equality after passing
        // through text.
        P->Price = 0.125;
        // Add takes ownership, so P, and S below, must not be used after the move.
        S->SItemPricings->Add(std::move(P));
        B->BatchedSItems->Add(std::move(S));
    }
    return B;
}

TEST(BatchedRecord, RoundTripsThroughXMLAndJSON) {
    TOwned<CAT_BatchedItem> B = SampleBatch();
    const std::string Text = ToJSON(*B);

    TOwned<CAT_BatchedItem> FromJSON = New<CAT_BatchedItem>();
    ReadJSONObject(*JSON::Parse(Text), FromJSON.get());
    EXPECT_EQ(ToJSON(*FromJSON), Text);

    TXMLElement X("Item");
    B->Serialize(X);
    TOwned<CAT_BatchedItem> FromXML = New<CAT_BatchedItem>();
    FromXML->DeSerialize(X);
    EXPECT_EQ(ToJSON(*FromXML), Text);
    ASSERT_EQ(FromXML->BatchedSItems->Count(), 2);
    // Reaches through both list levels, in case the JSON forms agreed while an item was missing.
    EXPECT_EQ(FromXML->BatchedSItems->GetItems(1)->SItemPricings->GetItems(0)->Price, 0.125);
    EXPECT_EQ(FromXML->BatchedMItem->MItem->SKU, "R-1");
}

TEST(BatchedRecord, MissingKeysKeepOwnedObjectsAndLists) {
    TOwned<CAT_BatchedItem> B = New<CAT_BatchedItem>();
    ReadJSONObject(*JSON::Parse("{\"Supplier\":\"x\"}"), B.get());
    ASSERT_NE(B->BatchedMItem, nullptr);
    EXPECT_NE(B->BatchedMItem->MOrganization, nullptr);
    EXPECT_NE(B->BatchedMItem->MItemCategory, nullptr);
    EXPECT_NE(B->BatchedMItem->MItem, nullptr);
    EXPECT_EQ(B->BatchedMItem->MItem->SKU, "");

    TOwned<CAT_BatchedSItem> S = New<CAT_BatchedSItem>();
    S->SItemPricings->Add(New<CAT_SItemPricing>());
    ReadJSONObject(*JSON::Parse("{}"), S.get());
    // A missing list key keeps the items already there, while an empty list removes them.
    EXPECT_EQ(S->SItemPricings->Count(), 1);
    ReadJSONObject(*JSON::Parse("{\"SItemPricings\":[]}"), S.get());
    EXPECT_EQ(S->SItemPricings->Count(), 0);

    // A present object key is read into the existing object.
    CAT_MItem* Kept = B->BatchedMItem->MItem.get();
    // The pointer is compared afterwards: reading must fill the existing object, so pointers held
    // to it stay valid.
    ReadJSONObject(*JSON::Parse("{\"BatchedMItem\":{\"MItem\":{\"SKU\":\"K\"}}}"), B.get());
    EXPECT_EQ(B->BatchedMItem->MItem.get(), Kept);
    EXPECT_EQ(Kept->SKU, "K");
}

TEST(BatchedRecord, WrongJSONKindsAreTypeErrors) {
    // Covers a text, a list and a number where an object belongs, an object and a text where a
    // list belongs, a number as a list item, and wrong kinds one level down.
    for (const char* Bad : {"{\"BatchedMItem\":\"x\"}", "{\"BatchedMItem\":[]}", "{\"BatchedMItem\":3}",
                            "{\"BatchedSItems\":{}}", "{\"BatchedSItems\":\"x\"}", "{\"BatchedSItems\":[5]}",
                            "{\"BatchedSItems\":[{\"SItem\":[]}]}", "{\"BatchedSItems\":[{\"SItemPricings\":{}}]}"}) {
        SCOPED_TRACE(Bad);
        // A fresh, filled batch per case, because a failed read may leave the record partly
        // changed.
        TOwned<CAT_BatchedItem> B = SampleBatch();
        EXPECT_ANY_THROW(ReadJSONObject(*JSON::Parse(Bad), B.get()));
    }
}

TEST(DetailRecord, FieldsInOrderAndZeroDatesLeftOut) {
    CAT_SItemDetail D;
    D.MItem_GUID = "M";
    D.SOrganization_Name = "O";
    const TJSONObject J = CreateJSONObject(&D);
    // Eight base fields and sixteen of its own. JSON keeps the key of a zero date, so the count
    // does not depend on values.
    ASSERT_EQ(J.size(), 8u + 16u);
    EXPECT_EQ((J.begin() + 8)->key(), "MItem_GUID");
    EXPECT_EQ((J.begin() + 16)->key(), "SItem_GUID");
    EXPECT_EQ(D.EqualTo(&D), true);

    CAT_PricingDetail P;
    P.SItemPricing_Price = 1.5;
    P.SItemHistory_AvailableQuantity = 4;
    const std::string Text = ToJSON(P);
    // A zero date is an empty text in JSON but has no element in XML; a zero number, checked
    // below, is still written as "0".
    EXPECT_NE(Text.find("\"SItem_PricingLastCheckedAt\":\"\""), std::string::npos);
    EXPECT_NE(Text.find("\"SItemHistory_CreatedAt\":\"\""), std::string::npos);
    EXPECT_EQ(CreateJSONObject(&P).size(), 8u + 28u);
    TXMLElement X("Row");
    P.Serialize(X);
    EXPECT_EQ(X.ChildCountByName("SItem_PricingLastCheckedAt"), 0);
    EXPECT_EQ(X.ChildCountByName("SItemHistory_LastModifiedAt"), 0);
    EXPECT_EQ(X.ChildData("SItemPricing_BreakQuantity"), "0");

    // A quarter of a day is exactly six hours, so the date survives being written as text and read
    // back.
    P.SItemHistory_CreatedAt = 45000.25;
    CAT_PricingDetail Back;
    ReadJSONObject(*JSON::Parse(ToJSON(P)), &Back);
    EXPECT_EQ(ToJSON(Back), ToJSON(P));
}

} // namespace
} // namespace ombrel
