#include "ResultList.h"

#include <gtest/gtest.h>
#include <ole/ole.h>

namespace tessaly {
namespace {

TEST(ResultListTest, GetNextWalksOnceAndLeavesItemAlonePastTheEnd) {
    TInfoList list;
    auto* a = new TSupplierInfo{};
    auto* b = new TSupplierInfo{};
    list.Add(a);
    list.Add(b);
    void* item = nullptr;
    uint8_t found = 0;
    list.GetNext(&item, &found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(item, a);
    list.GetNext(&item, &found);
    EXPECT_EQ(item, b);
    for (int i = 0; i < 3; ++i) {
        list.GetNext(&item, &found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(item, b);
    }
}

// A record is one block: its arrays follow it as counted arrays, each with reference count 1 and
// its length before the first element, aligned for their elements; empty ones are nil. Freeing
// it frees every string it took over (the sanitizers watch).
TEST(ResultListTest, RecordArraysAreCountedArraysInsideTheRecord) {
    TSupplierSourceRecord fields{};
    fields.SupplierName = RecordString(u"name");
    fields.UnitPriceCount = 3;
    fields.ParametersCount = 1;
    fields.AvailabilityCount = 1;
    const BSTR prices[] = {RecordString(u"1.00"), nullptr, RecordString(u"0.80")};
    const int32_t breaks[] = {1, 10, 100};
    const TItemParameter parameters[] = {{RecordString(u"Package"), RecordString(u"0603"), nullptr}};
    const BSTR leadTimes[] = {RecordString(u"2 weeks")};
    const int32_t quantities[] = {7};
    TSupplierSourceRecord* r =
        NewSourceRecord(fields, TSourceRecordArrays{prices, breaks, parameters, {}, leadTimes, quantities});
    EXPECT_EQ(ole::BstrView(r->SupplierName), u"name");
    ASSERT_EQ(CountedArrayLength(r->Pricing), 3);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(r->Pricing)[-2], 1);
    EXPECT_EQ(ole::BstrView(r->Pricing[2]), u"0.80");
    EXPECT_EQ(r->Pricing[1], nullptr);
    ASSERT_EQ(CountedArrayLength(r->BreakQuantity), 3);
    EXPECT_EQ(r->BreakQuantity[2], 100);
    ASSERT_EQ(CountedArrayLength(r->Parameters), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->Parameters) % alignof(TItemParameter), 0u);
    EXPECT_EQ(ole::BstrView(r->Parameters[0].Value), u"0603");
    EXPECT_EQ(r->SupportingDocuments, nullptr);
    EXPECT_EQ(CountedArrayLength(r->SupportingDocuments), 0);
    EXPECT_EQ(ole::BstrView(r->Availability[0]), u"2 weeks");
    ASSERT_EQ(CountedArrayLength(r->AvailabilityQuantity), 1);
    EXPECT_EQ(r->AvailabilityQuantity[0], 7);
    FreeRecord(r);
}

TEST(ResultListTest, RecordStringsAreNilWhenEmpty) {
    EXPECT_EQ(RecordString(u""), nullptr);
    BSTR text = RecordString(u"abc");
    EXPECT_EQ(ole::BstrView(text), u"abc");
    SysFreeString(text);
}

} // namespace
} // namespace tessaly
