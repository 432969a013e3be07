// The price refresh on the MariaDB server of scripts/services, with tables made from the schema
// scripts and the supplier-system fake. Skipped with the reason without the server.
#include <gtest/gtest.h>

#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "MariaDbCatalogue.h"
#include "PriceRefreshCases.h"

namespace ombrel {
namespace {

// The fixture adds nothing to its base; its own name makes these tests a separate suite that a
// gtest filter can pick. gtest builds a new fixture object for each test, so no member carries
// over from one case to the next.
class PriceRefreshMariaDb : public test::CatalogueMariaDbTest {};

// Each test here hands the fixture's Source to the case function of the same name. The dereference
// relies on SetUp: gtest leaves the body out when SetUp skips or fails fatally.
TEST_F(PriceRefreshMariaDb, RefreshWritesWhatMatchingResultsBring) {
    test::RefreshWritesWhatMatchingResultsBring(*Source);
}
TEST_F(PriceRefreshMariaDb, UnchangedResultsWriteNoSnapshot) { test::UnchangedResultsWriteNoSnapshot(*Source); }
TEST_F(PriceRefreshMariaDb, LiveModeAndInactiveSuppliersSearchNothing) {
    test::LiveModeAndInactiveSuppliersSearchNothing(*Source);
}
TEST_F(PriceRefreshMariaDb, IntervalsAreSaneAndAPassEnds) { test::IntervalsAreSaneAndAPassEnds(*Source); }
TEST_F(PriceRefreshMariaDb, AFailingItemIsRetriedAfterTheOthers) { test::AFailingItemIsRetriedAfterTheOthers(*Source); }
TEST_F(PriceRefreshMariaDb, AFailingItemKeepsNoneOfItsRows) { test::AFailingItemKeepsNoneOfItsRows(*Source); }
TEST_F(PriceRefreshMariaDb, ItemsAddedBeforeTheSupplierArePriced) {
    test::ItemsAddedBeforeTheSupplierArePriced(*Source);
}
TEST_F(PriceRefreshMariaDb, RefusedOptionsEndThePassAsAnError) { test::RefusedOptionsEndThePassAsAnError(*Source); }
TEST_F(PriceRefreshMariaDb, ItemsSearchedWithoutOptionsStayDue) { test::ItemsSearchedWithoutOptionsStayDue(*Source); }
TEST_F(PriceRefreshMariaDb, HistoryCleanUpRunsOnlyAtNight) { test::HistoryCleanUpRunsOnlyAtNight(*Source); }
TEST_F(PriceRefreshMariaDb, OneItemProcessorPricesFromEverySupplier) {
    test::OneItemProcessorPricesFromEverySupplier(*Source);
}
TEST_F(PriceRefreshMariaDb, OneItemProcessorMarksItsCallsAndAnswersWithoutAHangingSupplier) {
    test::OneItemProcessorMarksItsCallsAndAnswersWithoutAHangingSupplier(*Source);
}
TEST_F(PriceRefreshMariaDb, OneLeaseHolderAtATime) { test::OneLeaseHolderAtATime(*Source); }
TEST_F(PriceRefreshMariaDb, TheLeaseMovesWhenReleasedOrLapsed) { test::TheLeaseMovesWhenReleasedOrLapsed(*Source); }
TEST_F(PriceRefreshMariaDb, TwoManagersRefreshOnceAndHandOver) { test::TwoManagersRefreshOnceAndHandOver(*Source); }
TEST_F(PriceRefreshMariaDb, WithoutTheLeaseTableTheManagerRefreshesAsBefore) {
    test::WithoutTheLeaseTableTheManagerRefreshesAsBefore(*Source);
}
TEST_F(PriceRefreshMariaDb, SuppliersLeftInCallAreDisabledForAFatalSignalOrRepeatedUncleanEnds) {
    test::SuppliersLeftInCallAreDisabledForAFatalSignalOrRepeatedUncleanEnds(*Source);
}
// A fatal assertion inside a case function returns from that function only. That is enough while
// the call is the whole body; a step added after it would still run unless it asks HasFatalFailure
// first.
TEST_F(PriceRefreshMariaDb, ManagerRegistersEveryBrandAndStopsItsThreads) {
    test::ManagerRegistersEveryBrandAndStopsItsThreads(*Source);
}

} // namespace
} // namespace ombrel
