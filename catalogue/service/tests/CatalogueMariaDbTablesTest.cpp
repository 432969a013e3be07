// The catalogue tables on the MariaDB server of scripts/services, made from the schema scripts.
// Skipped with the reason without the server.
#include <gtest/gtest.h>

#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_DataSource_MySql.h>

#include "CatalogueTableCases.h"
#include "PricingQueryCases.h"
#include "DataConnectionCases.h"
#include "MariaDbServer.h"

namespace ombrel {
namespace {

// Each test runs on its own fixture object, so SetUp copies the scripts and initialises a new data
// source every time. The test bodies hold no checks of their own: they pass DataSource to the
// shared cases.
class CatalogueMariaDbTables : public test::MariaDbTest {
protected:
    void SetUp() override {
        test::MariaDbTest::SetUp();
        // Leaving the base SetUp early returns only from that function, so this check is what
        // keeps the lines below from using a null Server.
        if (!Server)
            return;
        Root = std::make_unique<test::TTestRoot>();
        // The scripts must lie in Init before Initialize runs below.
        test::CopyCatalogueScripts("MySQL", (Root->PrivateFolder() / "Init").string());
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() +
                            "\nUser=" + Server->User() + "\nPassword=" + Server->Password() +
                            "\nDatabaseName=" + Server->Database() + "\n"),
            "DataSource");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs on a
        // source that did not initialise.
        ASSERT_NO_THROW(DataSource.Initialize());
    }

    // Declared before DataSource and so destroyed after it: the folder outlives the source that
    // uses it. Null when the test was skipped.
    std::unique_ptr<test::TTestRoot> Root;
    TDataSource_MySql DataSource;
};

TEST_F(CatalogueMariaDbTables, EveryRecordAddsGetsUpdatesAndDeletes) {
    test::EveryRecordAddsGetsUpdatesAndDeletes(DataSource);
}

TEST_F(CatalogueMariaDbTables, EveryAdapterColumnIsInTheSchema) { test::EveryAdapterColumnIsInTheSchema(DataSource); }

TEST_F(CatalogueMariaDbTables, SpecialColumnsStoreTheirRules) { test::SpecialColumnsStoreTheirRules(DataSource); }

TEST_F(CatalogueMariaDbTables, PricingDetailsJoinStoredAndLiveOffers) {
    test::PricingDetailsJoinStoredAndLiveOffers(DataSource);
}

TEST_F(CatalogueMariaDbTables, ItemDetailsAndSupplierLookUps) { test::ItemDetailsAndSupplierLookUps(DataSource); }

TEST_F(CatalogueMariaDbTables, StoredRowsComeInTheDatabaseOrder) { test::StoredRowsComeInTheDatabaseOrder(DataSource); }

TEST_F(CatalogueMariaDbTables, GUIDListsAreBoundAndBounded) { test::GUIDListsAreBoundAndBounded(DataSource); }

TEST_F(CatalogueMariaDbTables, LiveSupplierFailuresFreeEverything) {
    test::LiveSupplierFailuresFreeEverything(DataSource);
}

} // namespace
} // namespace ombrel
