#pragma once
// Cases every database runs for the catalogue's merges, finders and price-history statements, on
// catalogue tables made by the schema scripts. The back end's fixture installs the data source in
// the connection manager (with the adapters and request handlers registered) and hands it here;
// the cases make their own request contexts, one per thread.

#include <functional>
#include <string>

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel::test {

void MergesKeepOneRowPerKey(const TDataSource_AbstractDB& Source);
void MergesOfEqualRecordsWriteNothing(const TDataSource_AbstractDB& Source);
void BlankKeysAreRefusedInOrder(const TDataSource_AbstractDB& Source);
void SuppliersAndTheirOptionsMerge(const TDataSource_AbstractDB& Source);
void FindersAnswerByKey(const TDataSource_AbstractDB& Source);
void DueItemsComeOldestFirstUpToTheLimit(const TDataSource_AbstractDB& Source);
void LatestSnapshotsAndCleanUp(const TDataSource_AbstractDB& Source);
// Drops the unique key of the update history to hold the rows of an older database.
void DuplicateHistoryRowsUpdateTheOldest(const TDataSource_AbstractDB& Source, const std::string& DropKeySQL);
void ConcurrentHistoryMergesKeepOneRow(const TDataSource_AbstractDB& Source);
void CleanUpWhileSnapshotsAreWritten(const TDataSource_AbstractDB& Source);
// 64 threads upsert the same 50 keys of one new manufacturer and supplier at once.
void ConcurrentUpsertsOfANewMakerKeepOneRowPerKey(const TDataSource_AbstractDB& Source);
// Concurrent merges, updates of the same rows and reads: not one request fails.
void MixedReadsAndWritesAllSucceed(const TDataSource_AbstractDB& Source);
void ControlCharacterKeysAreRefused(const TDataSource_AbstractDB& Source);
// A table of key forms (blanks, no-break spaces, NFC and NFD, letter case, control characters)
// through the upsert, the generic add and the generic update of a manufacturer.
void KeyFormsAreOneKeyOnEveryPath(const TDataSource_AbstractDB& Source);
void LikeCharactersInNamesMatchOnlyThemselves(const TDataSource_AbstractDB& Source);
// A table of text fields of several records, each at its declared width and one character over,
// through the generic add and update: over it, refused with the field and its width, nothing
// written.
void OverlongFieldsAreRefused(const TDataSource_AbstractDB& Source);
// Prices that are negative or not finite, negative quantities and references to no stored row.
void BadNumbersAndOrphansAreRefused(const TDataSource_AbstractDB& Source);
// Makes the database one of the first version, as made before versions were recorded: the plain
// indexes of the step before the unique keys (DropIndexSQL of an index and its table drops it).
void PutBackTheFirstVersion(const TDataSource_AbstractDB& Source,
                            const std::function<std::string(const char*, const char*)>& DropIndexSQL);
// Upgrades a database of the first version holding duplicates.
void UpgradeRefusesDuplicateKeys(TDataSource_AbstractDB& Source, const std::string& UpgradeScript,
                                 const std::function<std::string(const char*, const char*)>& DropIndexSQL);
// An upgrade stopped after statements of each step (as a killed process stops it) is finished by
// the same call; a version newer than the database's, or one the script does not know, is
// refused naming the version; a database made before versions were recorded is recognised.
// IndexCountSQL of a name prefix counts the indexes whose names begin with it.
void UpgradeCutShortFinishesWithTheSameCommand(TDataSource_AbstractDB& Source, const std::string& UpgradeScript,
                                               const std::function<std::string(const char*, const char*)>& DropIndexSQL,
                                               const std::function<std::string(const char*)>& IndexCountSQL);
// An upgrade over keys stored before the natural-key rule: the pairs the rule would merge are
// named and nothing is rewritten; merged by hand, the keys are rewritten.
void UpgradeReportsKeysTheRuleMerges(TDataSource_AbstractDB& Source, const std::string& UpgradeScript);

} // namespace ombrel::test
