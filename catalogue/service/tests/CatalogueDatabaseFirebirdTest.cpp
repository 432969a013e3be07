// The catalogue's merges, finders and price-history statements on an embedded Firebird database
// made from the schema scripts.
#include <gtest/gtest.h>

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

#include "CatalogueDatabaseCases.h"
#include "PricingQueryCases.h"
#include "FirebirdCatalogue.h"

namespace ombrel {
namespace {

// Runs the shared case functions in test:: against Firebird. For each test GoogleTest builds a new
// fixture, SetUp fills Source, and the test body passes it on by reference, so the checks
// themselves sit in the cases. What stays here is what depends on the engine: the name of the
// upgrade script, the statements that drop an index and the query that counts indexes. TearDown
// then frees the global configuration and after it the attachments.
class CatalogueDatabaseFirebird : public ::testing::Test {
protected:
    void SetUp() override {
        Source = test::InstallFirebirdCatalogue(Root, FB_TEMPLATE);
        // A fatal failure in SetUp makes GoogleTest pass over the test body, so the bodies can
        // dereference Source without a check of their own. TearDown still runs then.
        ASSERT_TRUE(Source);
    }
    // Runs before the fixture's members are destroyed, so the attachments are let go while Root
    // still exists.
    void TearDown() override {
        FreeGlobalConfig();
        ReleaseFirebirdAttachments();
    }

    test::TTestRoot Root;
    // Null until SetUp has run; the fixture itself does not delete it.
    TDataSource_Firebird* Source = nullptr;
};

TEST_F(CatalogueDatabaseFirebird, MergesKeepOneRowPerKey) { test::MergesKeepOneRowPerKey(*Source); }
TEST_F(CatalogueDatabaseFirebird, MergesOfEqualRecordsWriteNothing) { test::MergesOfEqualRecordsWriteNothing(*Source); }
TEST_F(CatalogueDatabaseFirebird, BlankKeysAreRefusedInOrder) { test::BlankKeysAreRefusedInOrder(*Source); }
TEST_F(CatalogueDatabaseFirebird, SuppliersAndTheirOptionsMerge) { test::SuppliersAndTheirOptionsMerge(*Source); }
TEST_F(CatalogueDatabaseFirebird, FindersAnswerByKey) { test::FindersAnswerByKey(*Source); }
TEST_F(CatalogueDatabaseFirebird, DueItemsComeOldestFirstUpToTheLimit) {
    test::DueItemsComeOldestFirstUpToTheLimit(*Source);
}
TEST_F(CatalogueDatabaseFirebird, LatestSnapshotsAndCleanUp) { test::LatestSnapshotsAndCleanUp(*Source); }
TEST_F(CatalogueDatabaseFirebird, DuplicateHistoryRowsUpdateTheOldest) {
    // Index names are unique within a whole Firebird database, so the statement names no table.
    test::DuplicateHistoryRowsUpdateTheOldest(*Source, "DROP INDEX UX_CAT_MItemUpdHist_SupMItem");
}
TEST_F(CatalogueDatabaseFirebird, ConcurrentHistoryMergesKeepOneRow) {
    test::ConcurrentHistoryMergesKeepOneRow(*Source);
}
TEST_F(CatalogueDatabaseFirebird, CleanUpWhileSnapshotsAreWritten) { test::CleanUpWhileSnapshotsAreWritten(*Source); }
TEST_F(CatalogueDatabaseFirebird, ConcurrentUpsertsOfANewMakerKeepOneRowPerKey) {
    test::ConcurrentUpsertsOfANewMakerKeepOneRowPerKey(*Source);
}
TEST_F(CatalogueDatabaseFirebird, MixedReadsAndWritesAllSucceed) { test::MixedReadsAndWritesAllSucceed(*Source); }
TEST_F(CatalogueDatabaseFirebird, ControlCharacterKeysAreRefused) { test::ControlCharacterKeysAreRefused(*Source); }
TEST_F(CatalogueDatabaseFirebird, OverlongFieldsAreRefused) { test::OverlongFieldsAreRefused(*Source); }
TEST_F(CatalogueDatabaseFirebird, LikeCharactersInNamesMatchOnlyThemselves) {
    test::LikeCharactersInNamesMatchOnlyThemselves(*Source);
}
TEST_F(CatalogueDatabaseFirebird, BadNumbersAndOrphansAreRefused) { test::BadNumbersAndOrphansAreRefused(*Source); }
TEST_F(CatalogueDatabaseFirebird, KeyFormsAreOneKeyOnEveryPath) { test::KeyFormsAreOneKeyOnEveryPath(*Source); }
TEST_F(CatalogueDatabaseFirebird, UpgradeReportsKeysTheRuleMerges) {
    test::UpgradeReportsKeysTheRuleMerges(*Source, "Firebird_UpgradeTables.sql");
}
TEST_F(CatalogueDatabaseFirebird, UpgradeRefusesDuplicateKeys) {
    // The case hands over index and table, as other engines need both; here the table is left
    // unnamed and unused. For the index UX_CAT_MItemUpdHist_SupMItem the result is "DROP INDEX
    // UX_CAT_MItemUpdHist_SupMItem".
    test::UpgradeRefusesDuplicateKeys(*Source, "Firebird_UpgradeTables.sql", [](const char* Index, const char*) {
        return std::string("DROP INDEX ") + Index;
    });
}

TEST_F(CatalogueDatabaseFirebird, UpgradeCutShortFinishesWithTheSameCommand) {
    test::UpgradeCutShortFinishesWithTheSameCommand(
        *Source, "Firebird_UpgradeTables.sql",
        [](const char* Index, const char*) { return std::string("DROP INDEX ") + Index; },
        [](const char* Prefix) {
            // "starting with" takes an underscore literally, where LIKE would let it match any
            // character. It also minds case, and Firebird stores unquoted names in capitals, so
            // Prefix has to be in capitals to match those.
            return std::string("select count(*) from RDB$INDICES where RDB$INDEX_NAME starting with '") + Prefix + "'";
        });
}

TEST_F(CatalogueDatabaseFirebird, SupplierCacheLoadsActiveSuppliersOptions) {
    test::SupplierCacheLoadsActiveSuppliersOptions(*Source);
}

} // namespace
} // namespace ombrel
