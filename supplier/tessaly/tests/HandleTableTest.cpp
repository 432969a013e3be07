/*
 * Checks the table that turns shared objects into integer handles and back. A handle answers only
 * for the family it was added under, and after removal it stays unknown. Tests take the table from
 * Handles() and remove what they add.
 */
#include "HandleTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace tessaly {
namespace {

TEST(HandleTableTest, HandlesArePositiveAndFindTheirObjectInTheirFamilyOnly) {
    THandleTable& table = Handles();
    auto object = std::make_shared<int>(7);
    int32_t handle = table.Add(THandleFamily::InfoList, object);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(table.Find<int>(handle, THandleFamily::InfoList), object);
    EXPECT_EQ(table.Find<int>(handle, THandleFamily::ResultList), nullptr);
    EXPECT_EQ(table.Find<int>(handle, THandleFamily::Manager), nullptr);
    // A removal under the wrong family must not touch the entry: the next line still gets the
    // object.
    EXPECT_EQ(table.Remove<int>(handle, THandleFamily::Manager), nullptr);
    EXPECT_EQ(table.Remove<int>(handle, THandleFamily::InfoList), object);
}

TEST(HandleTableTest, RemovedHandlesStayDeadWhenTheirSlotIsReused) {
    THandleTable& table = Handles();
    int32_t first = table.Add(THandleFamily::ResultList, std::make_shared<int>(1));
    ASSERT_TRUE(table.Remove<int>(first, THandleFamily::ResultList));
    EXPECT_EQ(table.Remove<int>(first, THandleFamily::ResultList), nullptr);
    std::set<int32_t> later;
    for (int i = 0; i < 5000; ++i) {
        int32_t handle = table.Add(THandleFamily::ResultList, std::make_shared<int>(i));
        // Removing every second handle at once frees slots for reuse. If a reused slot gave out
        // the old value, a caller's stale handle would reach a stranger's object.
        EXPECT_NE(handle, first);
        later.insert(handle);
        if (i % 2 == 0) { // churn: half of them are finalized at once
            table.Remove<int>(handle, THandleFamily::ResultList);
            later.erase(handle);
        }
    }
    EXPECT_EQ(table.Find<int>(first, THandleFamily::ResultList), nullptr);
    for (int32_t handle : later)
        table.Remove<int>(handle, THandleFamily::ResultList);
}

TEST(HandleTableTest, NeverIssuedValuesAreUnknown) {
    THandleTable& table = Handles();
    for (int32_t value : {0, -1, 1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u), 0x00100001})
        EXPECT_EQ(table.Find<int>(value, THandleFamily::Manager), nullptr) << value;
}

} // namespace
} // namespace tessaly
