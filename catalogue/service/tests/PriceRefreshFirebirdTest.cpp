// The price refresh on an embedded Firebird catalogue made from the schema scripts, with the
// supplier-system fake.
#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "FirebirdCatalogue.h"
#include "PriceRefreshCases.h"

namespace ombrel {
namespace {

// googletest builds a new fixture object for every TEST_F, so each case gets its own Root and its
// own SetUp and TearDown, and no case may count on rows or threads left by an earlier one.
class PriceRefreshFirebird : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to run before the test body, because the cases receive only the data source and
        // expect it to be installed already.
        DataSource = test::InstallFirebirdCatalogue(Root, FB_TEMPLATE);
        // A fatal failure here makes googletest skip the test body, so the bodies can dereference
        // DataSource without a check of their own.
        ASSERT_TRUE(DataSource);
    }
    // Runs after a failed SetUp too, so both calls must cope with a catalogue that was not fully
    // installed.
    void TearDown() override {
        FreeGlobalConfig();
        // Done here and not in a destructor of a member: Root is destroyed only after TearDown, so
        // the attachments are released while it still exists.
        ReleaseFirebirdAttachments();
    }

    test::TTestRoot Root;
    // Stays null until SetUp assigns it. The fixture never deletes it.
    TDataSource_Firebird* DataSource = nullptr;
};

// The case returns void, so a fatal assertion inside it ends only the case, not this body. Keep
// the call as the last statement, or later ones would still run after such a failure. A case
// declared in the header runs on Firebird only if it has a TEST_F here.
TEST_F(PriceRefreshFirebird, RefreshWritesWhatMatchingResultsBring) {
    test::RefreshWritesWhatMatchingResultsBring(*DataSource);
}
TEST_F(PriceRefreshFirebird, TenThousandResultsForOneItem) { test::TenThousandResultsForOneItem(*DataSource); }
TEST_F(PriceRefreshFirebird, UnchangedResultsWriteNoSnapshot) { test::UnchangedResultsWriteNoSnapshot(*DataSource); }
TEST_F(PriceRefreshFirebird, LiveModeAndInactiveSuppliersSearchNothing) {
    test::LiveModeAndInactiveSuppliersSearchNothing(*DataSource);
}
TEST_F(PriceRefreshFirebird, IntervalsAreSaneAndAPassEnds) { test::IntervalsAreSaneAndAPassEnds(*DataSource); }
TEST_F(PriceRefreshFirebird, AFailingItemIsRetriedAfterTheOthers) {
    test::AFailingItemIsRetriedAfterTheOthers(*DataSource);
}
TEST_F(PriceRefreshFirebird, AFailingItemKeepsNoneOfItsRows) { test::AFailingItemKeepsNoneOfItsRows(*DataSource); }
TEST_F(PriceRefreshFirebird, ItemsAddedBeforeTheSupplierArePriced) {
    test::ItemsAddedBeforeTheSupplierArePriced(*DataSource);
}
TEST_F(PriceRefreshFirebird, RefusedOptionsEndThePassAsAnError) {
    test::RefusedOptionsEndThePassAsAnError(*DataSource);
}
TEST_F(PriceRefreshFirebird, ItemsSearchedWithoutOptionsStayDue) {
    test::ItemsSearchedWithoutOptionsStayDue(*DataSource);
}
TEST_F(PriceRefreshFirebird, HistoryCleanUpRunsOnlyAtNight) { test::HistoryCleanUpRunsOnlyAtNight(*DataSource); }
TEST_F(PriceRefreshFirebird, OneItemProcessorPricesFromEverySupplier) {
    test::OneItemProcessorPricesFromEverySupplier(*DataSource);
}
TEST_F(PriceRefreshFirebird, OneItemProcessorMarksItsCallsAndAnswersWithoutAHangingSupplier) {
    test::OneItemProcessorMarksItsCallsAndAnswersWithoutAHangingSupplier(*DataSource);
}

TEST_F(PriceRefreshFirebird, SuppliersLeftInCallAreDisabledForAFatalSignalOrRepeatedUncleanEnds) {
    test::SuppliersLeftInCallAreDisabledForAFatalSignalOrRepeatedUncleanEnds(*DataSource);
}
TEST_F(PriceRefreshFirebird, ManagerRegistersEveryBrandAndStopsItsThreads) {
    test::ManagerRegistersEveryBrandAndStopsItsThreads(*DataSource);
}
TEST_F(PriceRefreshFirebird, OneLeaseHolderAtATime) { test::OneLeaseHolderAtATime(*DataSource); }
TEST_F(PriceRefreshFirebird, TheLeaseMovesWhenReleasedOrLapsed) {
    test::TheLeaseMovesWhenReleasedOrLapsed(*DataSource);
}
TEST_F(PriceRefreshFirebird, TwoManagersRefreshOnceAndHandOver) {
    test::TwoManagersRefreshOnceAndHandOver(*DataSource);
}
// SetUp is the same as for the other tests, so the missing lease table has to be brought about by
// the case itself.
TEST_F(PriceRefreshFirebird, WithoutTheLeaseTableTheManagerRefreshesAsBefore) {
    test::WithoutTheLeaseTableTheManagerRefreshesAsBefore(*DataSource);
}
TEST_F(PriceRefreshFirebird, RequestsAreAnsweredWhileRefreshThreadsRun) {
    test::RequestsAreAnsweredWhileRefreshThreadsRun(*DataSource);
}

} // namespace
} // namespace ombrel
