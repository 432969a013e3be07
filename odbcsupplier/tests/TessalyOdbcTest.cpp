// Through Tessaly.so, as the catalogue and the design host use it: one manager over
// Supplier_ODBC.so, its options set by supplier name, and the three searches.
#include <Tessaly.h>
#include <gtest/gtest.h>
#include <ole/bstr.h>

#include "SampleParts.h"

namespace quillon::test {
namespace {

std::string Utf8(BSTR text) { return ole::BstrToUtf8(text); }

// Each test gets its own sample database and manager. googletest skips the test body when an
// ASSERT in SetUp fails but still runs TearDown, so Suppliers_Finalize may then be handed the
// initial 0.
class TessalyODBCTest : public testing::Test {
protected:
    void SetUp() override {
        std::u16string plugin = ole::Utf8ToUtf16(QUILLON_PLUGIN_PATH);
        ASSERT_EQ(Suppliers_Initialize_Single(plugin.c_str(), u"ODBC", &manager_), 0);
        uint8_t found = 0;
        std::u16string options = ole::Utf8ToUtf16(parts_.Options());
        // The supplier was loaded as "ODBC" and is addressed here as "odbc", so this also requires
        // the name to match without regard to case. Whether a supplier matched comes back in
        // found, apart from the return code.
        ASSERT_EQ(Suppliers_Set_Info(manager_, u"odbc", options.c_str(), &found), 0);
        ASSERT_EQ(found, 1);
    }
    void TearDown() override { Suppliers_Finalize(&manager_); }

    using GetNext = TSuppliersResult (*)(int32_t, void**, uint8_t*);
    // Drains a list through the given getnext function until it reports nothing found. The vector
    // keeps the pointers as handed out, so the test reads the records before it finalizes the
    // list. A non-zero result is recorded as a failure but does not end the loop; only found does.
    static std::vector<const TSupplierSourceRecord*> Walk(int32_t list, GetNext next) {
        std::vector<const TSupplierSourceRecord*> records;
        for (;;) {
            // Both are reset each round, so a call that writes neither ends the walk instead of
            // repeating the last record.
            void* item = nullptr;
            uint8_t found = 0;
            EXPECT_EQ(next(list, &item, &found), 0);
            if (!found)
                break;
            records.push_back(static_cast<const TSupplierSourceRecord*>(item));
        }
        return records;
    }

    // Constructed before SetUp runs and destroyed after TearDown, so the sample data outlives the
    // manager that queries it.
    SampleParts parts_;
    int32_t manager_ = 0;
};

TEST_F(TessalyODBCTest, AllThreeSearchesAnswerTheMatchingRows) {
    int32_t list = 0;
    ASSERT_EQ(Suppliers_Initialize_SearchByMyKeyword(manager_, u"Resistor 10k", 10, 1, 0, 0, 0, &list), 0);
    auto records = Walk(list, Suppliers_Getnext_SearchByMyKeyword);
    ASSERT_EQ(records.size(), 1u);
    const TSupplierSourceRecord& r = *records[0];
    EXPECT_EQ(Utf8(r.SupplierName), "ODBC");
    EXPECT_EQ(Utf8(r.SupplierSource), "ODBC");
    EXPECT_EQ(Utf8(r.SupplierPartNumber), "P-100");
    EXPECT_EQ(Utf8(r.ManufacturerName), "Yageo");
    EXPECT_EQ(Utf8(r.ManufacturerPartNumber), "RC0603FR-0710KL");
    EXPECT_EQ(Utf8(r.Description), "Resistor 10k 1%");
    // The count is asserted, not just expected, because the lines below index the array.
    ASSERT_EQ(r.UnitPriceCount, 1);
    EXPECT_EQ(Utf8(r.Pricing[0]), "0.01");
    EXPECT_EQ(r.BreakQuantity[0], 1);
    EXPECT_EQ(r.QuantityInStock, 5000);
    ASSERT_EQ(r.ParametersCount, 2);
    EXPECT_EQ(Utf8(r.Parameters[0].Name), "Source Table");
    EXPECT_EQ(Utf8(r.Parameters[0].Value), "Parts");
    EXPECT_EQ(Utf8(r.Parameters[1].Name), "Stock Location");
    EXPECT_EQ(Utf8(r.Parameters[1].Value), "A3");
    EXPECT_EQ(Suppliers_Finalize_SearchByMyKeyword(list), 0);

    ASSERT_EQ(Suppliers_Initialize_SearchByMyManufacturePartNumber(manager_, u"RC0603FR", &list), 0);
    // Part of a number is enough to match: RC0603FR-0710KL (P-100) and RC0603FR-071KL (P-101) both
    // begin with the text searched for.
    EXPECT_EQ(Walk(list, Suppliers_Getnext_SearchByMyManufacturePartNumber).size(), 2u);
    EXPECT_EQ(Suppliers_Finalize_SearchByMyManufacturePartNumber(list), 0);

    ASSERT_EQ(Suppliers_Initialize_SearchByMySupplierPartNumber(manager_, u"P-101", 0, &list), 0);
    auto one = Walk(list, Suppliers_Getnext_SearchByMySupplierPartNumber);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(Utf8(one[0]->ManufacturerPartNumber), "RC0603FR-071KL");
    EXPECT_EQ(Suppliers_Finalize_SearchByMySupplierPartNumber(list), 0);

    // An unknown part number is not an error: the search still starts with 0, its first getnext
    // finds nothing, and the list is finalized like any other.
    ASSERT_EQ(Suppliers_Initialize_SearchByMySupplierPartNumber(manager_, u"P-999", 0, &list), 0);
    EXPECT_TRUE(Walk(list, Suppliers_Getnext_SearchByMySupplierPartNumber).empty());
    EXPECT_EQ(Suppliers_Finalize_SearchByMySupplierPartNumber(list), 0);
}

} // namespace
} // namespace quillon::test
