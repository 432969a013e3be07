#pragma once
// Cases every real database runs through a data source: reads, writes, deletes, pages,
// transactions, the server's own error texts, records without values, filters that try to
// break out of their select, and the script runner. A fixture of a back end makes the data
// source and its resource folder, then calls these.

#include <filesystem>
#include <string>

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel::test {

// A catalogue root of its own (OMBREL_ROOT_DIRECTORY) with the private "Init" folder; removed
// with the object.
class TTestRoot {
public:
    TTestRoot();
    ~TTestRoot();
    const std::filesystem::path& Root() const { return FRoot; }
    std::filesystem::path PrivateFolder() const;
    // Writes the settings file beside the root (LocalOrrin.ini).
    void WriteSettings(const std::string& Text) const;
    // Writes a script into the private "Init" folder.
    void WriteScript(const std::string& Name, const std::string& Text) const;

private:
    std::filesystem::path FBase, FRoot;
};

// Runs one statement on a new connection of Source; fails the test on error.
void Run(const TDataSource_AbstractDB& Source, const std::string& SQL);
// The first column of the first row of SQL as an integer.
int CountOf(const TDataSource_AbstractDB& Source, const std::string& SQL);

void ReadsWritesAndDeletes(const TDataSource_AbstractDB& Source);
void PagesComeFullThenShort(const TDataSource_AbstractDB& Source);
void TransactionsCommitAndRollBack(const TDataSource_AbstractDB& Source);
// Within transactions, an update of a row another connection holds waits LockWaitSeconds (set
// to 1 in Root's settings), then answers the lock-wait text for that entity alone: the batch goes
// on and writes the others.
void ARowHeldPastTheLockWaitFailsOnlyItsEntity(const TDataSource_AbstractDB& Source, const TTestRoot& Root);
// Parts of the server's own texts for failures the cases provoke; an empty one: the server
// raises no error for that case.
struct TServerErrorTexts {
    std::string UnknownColumn; // a filter on a published field the table does not store
    std::string Conversion;    // a filter comparing the integer column with a text
};
// Each failure reaches the result as "Database error (ref XXXXXXXX)." without the server's text
// or the values of the statement; exactly one log entry holds that reference with the text. A
// stored key inserted again answers "<Caption> already exists.".
void ServerErrorsReachTheLogUnderAReference(const TDataSource_AbstractDB& Source, const TServerErrorTexts& Texts);
void InjectionsLeaveTheTableIntact(const TDataSource_AbstractDB& Source);
// Filters with their literals bound select what the literals name, in every place the filter
// grammar allows one; a literal holding quotes and SQL is one value.
void BoundLiteralsSelectWhatTheyName(const TDataSource_AbstractDB& Source);
// A filter selects the same rows on every database: a number compared with a text column as the
// text it is written as, "\" in a LIKE pattern escaping "%", "_" and itself.
void FiltersMeanTheSameOnEveryDatabase(const TDataSource_AbstractDB& Source);
// A LIKE with a prefix pattern selects the rows of the LIKE written into the statement, in the
// database's own prefix form where it has one; other patterns stay LIKEs.
void PrefixPatternsSelectWhatLikeSelects(const TDataSource_AbstractDB& Source);
// Scripts in the root's "Init" folder run or fail as a whole (with a transaction).
void ScriptRunnerStopsAndRollsBack(const TDataSource_AbstractDB& Source, const TTestRoot& Root);
void UpgradeRunsOnlyNewerParts(TDataSource_AbstractDB& Source, const TTestRoot& Root, const std::string& ScriptName);

} // namespace ombrel::test
