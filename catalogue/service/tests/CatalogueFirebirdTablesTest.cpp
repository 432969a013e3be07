// The catalogue tables on an embedded Firebird database made from the schema scripts.
#include <gtest/gtest.h>

#include <filesystem>

#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_DataSource_Firebird.h>

#include "CatalogueTableCases.h"
#include "PricingQueryCases.h"
#include "DataConnectionCases.h"
#include "FirebirdTestSupport.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// Runs the shared table and pricing cases on a Firebird data source that the fixture holds as a
// member and configures from INI text. SetUp lays the template and the scripts below Root's
// private folder, imports the settings and initializes the source; each test then hands it to one
// case.
class CatalogueFirebirdTables : public ::testing::Test {
protected:
    // The files are laid and the settings imported before Initialize, which comes last.
    void SetUp() override {
        test::UseTestLockFolder();
        // Throws if the target exists already or its folder does not, which GoogleTest reports as
        // a failure of the test.
        fs::copy_file(FB_TEMPLATE, Root.PrivateFolder() / "FirebirdDbTemplate.fdb");
        test::CopyCatalogueScripts("Firebird", (Root.PrivateFolder() / "Init").string());
        DataSource.ImportFromIni(
            TIniText::Parse("[DataSource]\nDataSourceType=Firebird\nDatabaseFile=Data\\catalogue.fdb\nUser=SYSDBA\n"),
            "DataSource");
        // A failure here ends SetUp and keeps the test body from running on a source that is not
        // initialized.
        ASSERT_NO_THROW(DataSource.Initialize());
    }
    void TearDown() override { ReleaseFirebirdAttachments(); }

    test::TTestRoot Root;
    // Declared after Root, so it is destroyed before Root.
    TDataSource_Firebird DataSource;
};

TEST_F(CatalogueFirebirdTables, EveryRecordAddsGetsUpdatesAndDeletes) {
    test::EveryRecordAddsGetsUpdatesAndDeletes(DataSource);
}

TEST_F(CatalogueFirebirdTables, EveryAdapterColumnIsInTheSchema) { test::EveryAdapterColumnIsInTheSchema(DataSource); }

TEST_F(CatalogueFirebirdTables, SpecialColumnsStoreTheirRules) { test::SpecialColumnsStoreTheirRules(DataSource); }

TEST_F(CatalogueFirebirdTables, PricingDetailsJoinStoredAndLiveOffers) {
    test::PricingDetailsJoinStoredAndLiveOffers(DataSource);
}

TEST_F(CatalogueFirebirdTables, ItemDetailsAndSupplierLookUps) { test::ItemDetailsAndSupplierLookUps(DataSource); }

TEST_F(CatalogueFirebirdTables, StoredRowsComeInTheDatabaseOrder) {
    test::StoredRowsComeInTheDatabaseOrder(DataSource);
}

TEST_F(CatalogueFirebirdTables, GUIDListsAreBoundAndBounded) { test::GUIDListsAreBoundAndBounded(DataSource); }

TEST_F(CatalogueFirebirdTables, LiveSupplierFailuresFreeEverything) {
    test::LiveSupplierFailuresFreeEverything(DataSource);
}

} // namespace
} // namespace ombrel
