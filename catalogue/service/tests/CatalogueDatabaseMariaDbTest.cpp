// The catalogue's merges, finders and price-history statements on the MariaDB server of
// scripts/services, with tables made from the schema scripts. Skipped with the reason without the
// server.
#include <gtest/gtest.h>

#include <cstring>

#include "CatalogueDatabaseCases.h"
#include "PricingQueryCases.h"
#include "CatalogueTableCases.h"
#include "DataConnectionCases.h"
#include "MariaDbCatalogue.h"

namespace ombrel {
namespace {

// Runs the shared case functions in test:: against MariaDB. The fixture adds nothing to its base
// class, from which Source comes; deriving it gives these tests a suite name of their own. Each
// body passes Source by reference to one case, together with the SQL that depends on the engine
// where the case needs it: dropping an index, counting indexes by prefix, and the name of the
// upgrade script.
class CatalogueDatabaseMariaDb : public test::CatalogueMariaDbTest {};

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
    // In MariaDB an index name belongs to its table, and DROP INDEX is a syntax error without the
    // ON part.
    test::DuplicateHistoryRowsUpdateTheOldest(*Source,
                                              "DROP INDEX UX_CAT_MItemUpdHist_SupMItem ON CAT_MItemUpdateHistory");
}
TEST_F(CatalogueDatabaseMariaDb, ConcurrentHistoryMergesKeepOneRow) {
    test::ConcurrentHistoryMergesKeepOneRow(*Source);
}
TEST_F(CatalogueDatabaseMariaDb, CleanUpWhileSnapshotsAreWritten) { test::CleanUpWhileSnapshotsAreWritten(*Source); }
TEST_F(CatalogueDatabaseMariaDb, ConcurrentUpsertsOfANewMakerKeepOneRowPerKey) {
    test::ConcurrentUpsertsOfANewMakerKeepOneRowPerKey(*Source);
}
TEST_F(CatalogueDatabaseMariaDb, MixedReadsAndWritesAllSucceed) { test::MixedReadsAndWritesAllSucceed(*Source); }
TEST_F(CatalogueDatabaseMariaDb, ControlCharacterKeysAreRefused) { test::ControlCharacterKeysAreRefused(*Source); }
TEST_F(CatalogueDatabaseMariaDb, OverlongFieldsAreRefused) { test::OverlongFieldsAreRefused(*Source); }
TEST_F(CatalogueDatabaseMariaDb, LikeCharactersInNamesMatchOnlyThemselves) {
    test::LikeCharactersInNamesMatchOnlyThemselves(*Source);
}
TEST_F(CatalogueDatabaseMariaDb, BadNumbersAndOrphansAreRefused) { test::BadNumbersAndOrphansAreRefused(*Source); }
TEST_F(CatalogueDatabaseMariaDb, KeyFormsAreOneKeyOnEveryPath) { test::KeyFormsAreOneKeyOnEveryPath(*Source); }
TEST_F(CatalogueDatabaseMariaDb, UpgradeReportsKeysTheRuleMerges) {
    test::UpgradeReportsKeysTheRuleMerges(*Source, "MySQL_UpgradeTables.sql");
}
TEST_F(CatalogueDatabaseMariaDb, UpgradeRefusesDuplicateKeys) {
    // Uses both arguments, since the same index name may occur on several tables. Index "UX_A" and
    // table "T" give "DROP INDEX UX_A ON T".
    test::UpgradeRefusesDuplicateKeys(*Source, "MySQL_UpgradeTables.sql", [](const char* Index, const char* Table) {
        return std::string("DROP INDEX ") + Index + " ON " + Table;
    });
}

TEST_F(CatalogueDatabaseMariaDb, UpgradeCutShortFinishesWithTheSameCommand) {
    // The first function builds the statement that drops an index, the second the query that
    // counts the indexes whose names begin with a prefix.
    test::UpgradeCutShortFinishesWithTheSameCommand(
        *Source, "MySQL_UpgradeTables.sql",
        [](const char* Index, const char* Table) { return std::string("DROP INDEX ") + Index + " ON " + Table; },
        [](const char* Prefix) {
            // STATISTICS holds one row for each column of an index, so a plain count would give 2
            // for an index over two columns; counting distinct pairs of table and index gives 1.
            // The table is part of the pair because two tables may have indexes of the same name.
            // DATABASE() keeps other schemas on the server out of the count. The prefix is
            // compared by its length, not with LIKE, where an underscore is a wildcard: "UX_"
            // becomes left(INDEX_NAME, 3) = 'UX_'.
            return "select count(distinct TABLE_NAME, INDEX_NAME) from information_schema.STATISTICS where "
                   "TABLE_SCHEMA = DATABASE() and left(INDEX_NAME, " +
                   std::to_string(std::strlen(Prefix)) + ") = '" + Prefix + "'";
        });
}

TEST_F(CatalogueDatabaseMariaDb, SupplierCacheLoadsActiveSuppliersOptions) {
    test::SupplierCacheLoadsActiveSuppliersOptions(*Source);
}

} // namespace
} // namespace ombrel
