// The catalogue's merges, finders and price-history statements on the MariaDB server of
// scripts/services, with tables made from the schema scripts. Skipped with the reason without the
// server.
#include <gtest/gtest.h>

#include <ombrel/CAT_Adapters.h>
#include <ombrel/CAT_RequestHandlers.h>
#include <ombrel/IniText.h>
#include <ombrel/_jrv_ConnectionManager.h>
#include <ombrel/_jrv_DataSource_MySql.h>
#include <ombrel/_jrv_GlobalConfig.h>

#include "CatalogueDatabaseCases.h"
#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "MariaDbServer.h"

namespace ombrel {
namespace {

class CatalogueDatabaseMariaDb : public test::MariaDbTest {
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

TEST_F(CatalogueDatabaseMariaDb, MergesKeepOneRowPerKey) { test::MergesKeepOneRowPerKey(*Source); }
TEST_F(CatalogueDatabaseMariaDb, MergesOfEqualRecordsWriteNothing) { test::MergesOfEqualRecordsWriteNothing(*Source); }
TEST_F(CatalogueDatabaseMariaDb, BlankKeysAreRefusedInOrder) { test::BlankKeysAreRefusedInOrder(*Source); }
TEST_F(CatalogueDatabaseMariaDb, SuppliersAndTheirOptionsMerge) { test::SuppliersAndTheirOptionsMerge(*Source); }
TEST_F(CatalogueDatabaseMariaDb, FindersAnswerByKey) { test::FindersAnswerByKey(*Source); }
TEST_F(CatalogueDatabaseMariaDb, DueItemsComeOldestFirstUpToTheLimit) {
    test::DueItemsComeOldestFirstUpToTheLimit(*Source);
}
TEST_F(CatalogueDatabaseMariaDb, LatestSnapshotsAndCleanUp) { test::LatestSnapshotsAndCleanUp(*Source); }
TEST_F(CatalogueDatabaseMariaDb, DuplicateHistoryRowsUpdateTheOldest) {
    test::DuplicateHistoryRowsUpdateTheOldest(*Source,
                                              "DROP INDEX UX_CAT_MItemUpdHist_SupMItem ON CAT_MItemUpdateHistory");
}
TEST_F(CatalogueDatabaseMariaDb, ConcurrentHistoryMergesKeepOneRow) {
    test::ConcurrentHistoryMergesKeepOneRow(*Source);
}
TEST_F(CatalogueDatabaseMariaDb, CleanUpWhileSnapshotsAreWritten) { test::CleanUpWhileSnapshotsAreWritten(*Source); }

} // namespace
} // namespace ombrel
