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

TEST(ResultListTest, CountedArraysCarryReferenceCountAndLength) {
    int32_t* values = NewCountedArray<int32_t>(3);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(CountedArrayLength(values), 3);
    EXPECT_EQ(reinterpret_cast<int32_t*>(values)[-2], 1);
    EXPECT_EQ(values[0] | values[1] | values[2], 0);
    FreeCountedArray(values);
    EXPECT_EQ(NewCountedArray<int32_t>(0), nullptr);
    EXPECT_EQ(NewCountedArray<int32_t>(-4), nullptr);
    EXPECT_EQ(CountedArrayLength(nullptr), 0);
}

TEST(ResultListTest, RecordStringsAreNilWhenEmpty) {
    EXPECT_EQ(RecordString(u""), nullptr);
    BSTR text = RecordString(u"abc");
    EXPECT_EQ(ole::BstrView(text), u"abc");
    SysFreeString(text);
}

} // namespace
} // namespace tessaly
