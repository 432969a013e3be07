// The price refresh on the MariaDB server of scripts/services, with tables made from the schema
// scripts and the supplier-system fake. Skipped with the reason without the server.
#include <gtest/gtest.h>

#include <ombrel/CAT_Adapters.h>
#include <ombrel/CAT_RequestHandlers.h>
#include <ombrel/IniText.h>
#include <ombrel/_jrv_ConnectionManager.h>
#include <ombrel/_jrv_DataSource_MySql.h>
#include <ombrel/_jrv_GlobalConfig.h>

#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "MariaDbServer.h"
#include "PriceRefreshCases.h"

namespace ombrel {
namespace {

class PriceRefreshMariaDb : public test::MariaDbTest {
protected:
    void SetUp() override {
        test::MariaDbTest::SetUp();
        if (!Server)
            return;
        FreeGlobalConfig();
        Root = std::make_unique<test::TTestRoot>();
        test::CopyCatalogueScripts("MySQL", (Root->PrivateFolder() / "Init").string());
        auto Made = std::make_unique<TDataSource_MySql>();
        Made->ImportFromIni(TIniText::Parse("[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() +
                                            "\nUser=" + Server->User() + "\nPassword=" + Server->Password() +
                                            "\nDatabaseName=" + Server->Database() + "\n"),
                            "DataSource");
        JRV_Result Result;
        Made->Initialize(Result);
        ASSERT_TRUE(Result.Success) << Result.Message;
        Source = Made.get();
        RegisterAllAdapters();
        RegisterAllRequestHandlers();
        GetConnectionManager().SetDataSource(std::move(Made));
    }
    void TearDown() override { FreeGlobalConfig(); }

    std::unique_ptr<test::TTestRoot> Root;
    TDataSource_MySql* Source = nullptr;
};

TEST_F(PriceRefreshMariaDb, RefreshWritesWhatMatchingResultsBring) {
    test::RefreshWritesWhatMatchingResultsBring(*Source);
}
TEST_F(PriceRefreshMariaDb, UnchangedResultsWriteNoSnapshot) { test::UnchangedResultsWriteNoSnapshot(*Source); }
TEST_F(PriceRefreshMariaDb, LiveModeAndInactiveSuppliersSearchNothing) {
    test::LiveModeAndInactiveSuppliersSearchNothing(*Source);
}
TEST_F(PriceRefreshMariaDb, IntervalsAreSaneAndAPassEnds) { test::IntervalsAreSaneAndAPassEnds(*Source); }
TEST_F(PriceRefreshMariaDb, AFailingItemIsRetriedAfterTheOthers) { test::AFailingItemIsRetriedAfterTheOthers(*Source); }
TEST_F(PriceRefreshMariaDb, ItemsAddedBeforeTheSupplierArePriced) {
    test::ItemsAddedBeforeTheSupplierArePriced(*Source);
}
TEST_F(PriceRefreshMariaDb, HistoryCleanUpRunsOnlyAtNight) { test::HistoryCleanUpRunsOnlyAtNight(*Source); }
TEST_F(PriceRefreshMariaDb, OneItemProcessorPricesFromEverySupplier) {
    test::OneItemProcessorPricesFromEverySupplier(*Source);
}
TEST_F(PriceRefreshMariaDb, ManagerRegistersEveryBrandAndStopsItsThreads) {
    test::ManagerRegistersEveryBrandAndStopsItsThreads(*Source);
}

} // namespace
} // namespace ombrel
