// The JSON and SOAP replies of the catalogue web methods are written straight from the records;
// their text is that of the JSON value tree or the XML element tree the records give, byte for
// byte, for every record and result class the methods answer, filled with hard values (escapes,
// multi-byte letters, binary bytes, nil values, extreme numbers and dates, nested lists and
// objects, absent objects).
#include <gtest/gtest.h>

#include "CAT_BatchedRecords.h"
#include <ombrel/catalogue/CAT_DetailRecords.h>
#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/server/WebMethodOutputs.h>
#include <ombrel/api/_SettingsService.h>
#include <ombrel/runtime/_TSerializableListUnit.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

#include "FilledFields.h"

namespace ombrel {
namespace {

using testing::FillFields;

// The record classes of the generated, upsert, query and sync methods, and their results.
const std::vector<TClass>& AnsweredClasses() {
    static const std::vector<TClass> All = {
        CAT_MOrganization::StaticClass(),
        CAT_MOrganizationSynonym::StaticClass(),
        CAT_SOrganization::StaticClass(),
        CAT_MItemCategory::StaticClass(),
        CAT_MItem::StaticClass(),
        CAT_MItemUpdateHistory::StaticClass(),
        CAT_SItemCategory::StaticClass(),
        CAT_SItem::StaticClass(),
        CAT_SItemHistory::StaticClass(),
        CAT_SItemPricing::StaticClass(),
        CAT_Supplier::StaticClass(),
        CAT_SupplierOptions::StaticClass(),
        CAT_MItemDetail::StaticClass(),
        CAT_SItemDetail::StaticClass(),
        CAT_PricingDetail::StaticClass(),
        CAT_BatchedItem::StaticClass(),
        CAT_BatchedMItem::StaticClass(),
        CAT_BatchedSItem::StaticClass(),
        TSupplierSourceClass::StaticClass(),
        TSettingsResponse::StaticClass(),
        JRV_Result::StaticClass(),
        JRV_GetResult::StaticClass(),
        JRV_EditResult::StaticClass(),
        JRV_EditResultList::StaticClass(),
        JRV_NestedResult::StaticClass(),
        JRV_URLResult::StaticClass(),
    };
    return All;
}

// The reply of a get as the value tree gave it, and as the method outputs write it.
std::string TreeReply(TAbstractList& Records, TSerializable& Result) {
    TJSONObject Reply;
    Reply["Records"] = CreateJSONList(&Records);
    Reply["MethodResult"] = CreateJSONObject(&Result);
    return JSON::Stringify(Reply);
}

std::string WrittenReply(TAbstractList& Records, TSerializable& Result) {
    TJSONWebMethodOutputs Out;
    Out.Objects("Records", &Records);
    Out.Object("MethodResult", &Result);
    return Out.TakeReply();
}

TEST(RecordReplies, EveryAnsweredClassIsWrittenAsItsTreeIs) {
    for (TClass Class : AnsweredClasses()) {
        for (int Seed = 0; Seed < 4; ++Seed) {
            SCOPED_TRACE(std::string(Class->Name) + ", seed " + std::to_string(Seed));
            TOwned<TSerializable> Fresh = CreateAs<TSerializable>(Class);
            EXPECT_EQ(testing::WrittenJSON(Fresh.get()), testing::TreeJSON(Fresh.get()));

            _TSerializableList Records(TSerializable::StaticClass());
            for (int Row = 0; Row < 3; ++Row) {
                TOwned<TSerializable> R = CreateAs<TSerializable>(Class);
                FillFields(*R, Seed * 7 + Row, 0);
                Records.Add(std::move(R));
            }
            JRV_GetResult Result;
            FillFields(Result, Seed, 0);
            EXPECT_EQ(WrittenReply(Records, Result), TreeReply(Records, Result));

            // The SOAP outputs of a get, as the method outputs write them, after a fresh record.
            const auto Writes = [&](TSerializer& Out) {
                Out.WriteObject("Fresh", Fresh.get());
                Out.WriteEncodedArray("Records", &Records);
                Out.WriteObject("MethodResult", &Result);
            };
            EXPECT_EQ(testing::ReplyXML(Writes, true), testing::ReplyXML(Writes, false));
        }
    }
}

TEST(RecordReplies, AnEmptyPageAndNoResultObject) {
    _TSerializableList Records(TSerializable::StaticClass());
    TJSONWebMethodOutputs Out;
    Out.Objects("Records", &Records);
    Out.Object("MethodResult", nullptr);
    Out.String("Text", "a\"b");
    Out.Integer("Number", NilInteger);
    Out.Boolean("Yes", true);
    EXPECT_EQ(Out.TakeReply(),
              "{\"Records\":[],\"MethodResult\":{},\"Text\":\"a\\\"b\",\"Number\":-2147483648,\"Yes\":1}");
}

} // namespace
} // namespace ombrel
