#include "ResultList.h"

#include <string>
#include <vector>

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

// A record's arrays follow it as counted arrays, each with reference count 1 and its length before
// the first element, aligned for their elements; empty ones are nil. Its strings are copies in the
// list's own room, laid out as BSTRs (length before the first character, NUL after the last); the
// caller's strings stay the caller's (the sanitizers watch both).
TEST(ResultListTest, RecordArraysAndStringsAreCopiesInsideTheList) {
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
    TSearchResultList list;
    TSupplierSourceRecord* r =
        list.Add(fields, TSourceRecordArrays{prices, breaks, parameters, {}, leadTimes, quantities});
    EXPECT_EQ(list.Count(), 1u);
    EXPECT_EQ(list[0], r);
    for (BSTR text : {fields.SupplierName, prices[0], prices[2], parameters[0].Name, parameters[0].Value, leadTimes[0]})
        SysFreeString(text);

    EXPECT_EQ(ole::BstrView(r->SupplierName), u"name");
    EXPECT_EQ(SysStringLen(r->SupplierName), 4u);
    EXPECT_EQ(r->SupplierName[4], u'\0');
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->SupplierName) % alignof(uint32_t), 0u);
    EXPECT_EQ(r->Description, nullptr);
    ASSERT_EQ(CountedArrayLength(r->Pricing), 3);
    EXPECT_EQ(reinterpret_cast<const int32_t*>(r->Pricing)[-2], 1);
    EXPECT_EQ(ole::BstrView(r->Pricing[2]), u"0.80");
    EXPECT_EQ(r->Pricing[1], nullptr);
    ASSERT_EQ(CountedArrayLength(r->BreakQuantity), 3);
    EXPECT_EQ(r->BreakQuantity[2], 100);
    ASSERT_EQ(CountedArrayLength(r->Parameters), 1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r->Parameters) % alignof(TItemParameter), 0u);
    EXPECT_EQ(ole::BstrView(r->Parameters[0].Name), u"Package");
    EXPECT_EQ(ole::BstrView(r->Parameters[0].Value), u"0603");
    EXPECT_EQ(r->Parameters[0].ParamUnit, nullptr);
    EXPECT_EQ(r->SupportingDocuments, nullptr);
    EXPECT_EQ(CountedArrayLength(r->SupportingDocuments), 0);
    EXPECT_EQ(ole::BstrView(r->Availability[0]), u"2 weeks");
    ASSERT_EQ(CountedArrayLength(r->AvailabilityQuantity), 1);
    EXPECT_EQ(r->AvailabilityQuantity[0], 7);
}

// Records of any size, many and large ones among small ones, keep their place and content when
// lists are merged: the merged list holds the first list's records, then the second's.
TEST(ResultListTest, RecordsOfAnySizeSurviveTheMergeInOrder) {
    // The longest one needs a block of its own.
    const std::u16string sizes[] = {u"", u"a", std::u16string(7, u'b'), std::u16string(20000, u'c')};
    TSearchResultList first, second;
    std::vector<std::u16string> expected;
    for (int i = 0; i < 1000; ++i) {
        const std::u16string& text = sizes[i % 4];
        ole::Bstr description = ole::Bstr::Attach(RecordString(text));
        TSupplierSourceRecord fields{};
        fields.Description = description.Get();
        fields.QuantityInStock = i;
        (i < 500 ? first : second).Add(fields, TSourceRecordArrays{});
        expected.push_back(text);
    }
    first.Append(std::move(second));
    EXPECT_EQ(second.Count(), 0u);
    ASSERT_EQ(first.Count(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(first[i]->QuantityInStock, static_cast<int32_t>(i));
        ASSERT_EQ(ole::BstrView(first[i]->Description), expected[i]);
        ASSERT_EQ(SysStringLen(first[i]->Description), expected[i].size());
    }
}

TEST(ResultListTest, RecordStringsAreNilWhenEmpty) {
    EXPECT_EQ(RecordString(u""), nullptr);
    BSTR text = RecordString(u"abc");
    EXPECT_EQ(ole::BstrView(text), u"abc");
    SysFreeString(text);
}

} // namespace
} // namespace tessaly
