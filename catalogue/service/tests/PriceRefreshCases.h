#pragma once
// Cases every database runs on the price refresh: a catalogue made by the schema scripts and
// installed as the connection manager's data source, a supplier system fake installed as the
// process's one, and refresh threads whose DoWork runs on the test's thread. A back end's
// fixture makes and installs the data source, then calls these.

#include <ombrel/api/_jrv_DataSource_AbstractDB.h>

namespace ombrel::test {

// What matching results write: categories, supplier items, snapshots and breaks from every
// source's equal part numbers only, price texts converted or skipped, unknown organisations and
// bad records skipped, options handed to the plug-in, refresh dates moved to now.
void RefreshWritesWhatMatchingResultsBring(const TDataSource_AbstractDB& Source);
// Ten thousand results for one item, all but one for longer parts: one supplier item.
void TenThousandResultsForOneItem(const TDataSource_AbstractDB& Source);
// A second pass writes a snapshot only when a price or the stock changed.
void UnchangedResultsWriteNoSnapshot(const TDataSource_AbstractDB& Source);
// Live-mode suppliers get their options and nothing else; inactive ones are not even asked.
void LiveModeAndInactiveSuppliersSearchNothing(const TDataSource_AbstractDB& Source);
// An unset, zero or negative interval is the default day; a small interval still ends the pass.
void IntervalsAreSaneAndAPassEnds(const TDataSource_AbstractDB& Source);
// A failing search or upsert ends the pass; the item is due again behind the others.
void AFailingItemIsRetriedAfterTheOthers(const TDataSource_AbstractDB& Source);
// An item whose writes fail keeps none of its rows, only its due-again date.
void AFailingItemKeepsNoneOfItsRows(const TDataSource_AbstractDB& Source);
// Items added before the supplier existed are seeded and priced.
void ItemsAddedBeforeTheSupplierArePriced(const TDataSource_AbstractDB& Source);
// Items searched before the supplier's options were stored stay due, and the first pass with
// the options prices them.
void ItemsSearchedWithoutOptionsStayDue(const TDataSource_AbstractDB& Source);
// Options the catalogue refuses reach no supplier: the pass searches nothing and its line counts an
// error, after a line with the reason.
void RefusedOptionsEndThePassAsAnError(const TDataSource_AbstractDB& Source);
// The clean-up runs in the night hours only, once per check interval.
void HistoryCleanUpRunsOnlyAtNight(const TDataSource_AbstractDB& Source);
// The one-item processor prices one item from every active supplier once and ends.
void OneItemProcessorPricesFromEverySupplier(const TDataSource_AbstractDB& Source);
// The one-item processor marks each supplier's call, and answers without a supplier that hangs
// once its call's time-out has passed.
void OneItemProcessorMarksItsCallsAndAnswersWithoutAHangingSupplier(const TDataSource_AbstractDB& Source);
// Suppliers a process that ended left in a call: disabled at once when a fatal signal in the
// plug-in ended it, only after three such ends when the process was killed from outside.
void SuppliersLeftInCallAreDisabledForAFatalSignalOrRepeatedUncleanEnds(const TDataSource_AbstractDB& Source);
// The update manager registers every brand, disabled ones too, each with its thread, path and
// supplier row; refresh threads of several suppliers run at once and stop together.
void ManagerRegistersEveryBrandAndStopsItsThreads(const TDataSource_AbstractDB& Source);
// Requests of a normal thread are answered in bounded time while refresh threads at the lowest
// priority run their passes.
void RequestsAreAnsweredWhileRefreshThreadsRun(const TDataSource_AbstractDB& Source);

// Two leases of one database: the first look takes the free row; while its holder renews, the
// other only watches.
void OneLeaseHolderAtATime(const TDataSource_AbstractDB& Source);
// The lease moves at the other's next look when its holder releases it, and once its lapse has
// passed when its holder stops renewing, never while the holder may refresh; a refresh thread of
// a holder that lost it asks no supplier and writes nothing, the new holder's refreshes.
void TheLeaseMovesWhenReleasedOrLapsed(const TDataSource_AbstractDB& Source);
// Two update managers on one database: one refreshes, the other stands by; when the first stops,
// the other takes over and refreshes at once.
void TwoManagersRefreshOnceAndHandOver(const TDataSource_AbstractDB& Source);
// A database made before the lease table (not upgraded): the manager logs it and refreshes without
// a lease, as every process did before.
void WithoutTheLeaseTableTheManagerRefreshesAsBefore(const TDataSource_AbstractDB& Source);

} // namespace ombrel::test
