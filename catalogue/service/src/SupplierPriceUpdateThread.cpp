/*
 * Refreshes stored supplier prices in passes. A pass reads the supplier's options, hands them to
 * the plug-in, then fetches due items in batches; an item is searched first and its results are
 * written afterwards in one transaction together with its refresh date. Writing goes from category
 * to supplier item to a new snapshot with its price breaks, the last two only when price or stock
 * changed. The single-item processor shares this writing path but searches several suppliers once
 * and then ends. The time of the last clean-up check is shared by all threads; the request and
 * counters belong to one thread.
 */
#include <ombrel/catalogue/SupplierPriceUpdateThread.h>

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/NilValues.h>
#include "PriceRefreshLease.h"
#include "SupplierItemSearch.h"
#include "SupplierPartNumberMatch.h"
#include <ombrel/catalogue/SupplierSourceClass.h>
#include "SupplierCallMarkers.h"
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/catalogue/_CatalogueDatabasePricing.h>
#include <ombrel/catalogue/_RT_Supplier_Procs.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include "_UpdateThread.h"
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>
#include <ombrel/api/_jrv_TransactionScope.h>

#include "_CatalogueDatabaseDialect.h"

#include <ole/bstr.h>
#include <ole/guid.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <unordered_set>

namespace ombrel {

namespace {

// The monotonic time of the last history clean-up check, shared by every refresh thread.
std::atomic<std::int64_t> gLastCleanUpCheck{0};

constexpr std::string_view cContext = "_UpdateThread.TSupplierPriceUpdateThread.";

// Builds texts such as "_UpdateThread.TSupplierPriceUpdateThread.HasPricingChanged(Rec=%p,
// ASItemGUID=%s)". The placeholders stay in it, and the caller hands their values to InContext
// separately, in the same order.
std::string Line(std::string_view Operation, std::string_view Arguments) {
    return std::string(cContext) + std::string(Operation) + std::string(Arguments);
}

// Runs Body under the context line of the item's processing.
template <class Body>
auto InItemContext(const CAT_MItem& Item, Body&& Run) {
    return InContext(Line("ProcessManufacturerItem", "(AMItem=%p)"), {static_cast<const void*>(&Item)},
                     std::forward<Body>(Run));
}

// Raises the result's message when the edit failed.
void Assert_MethodResult(const JRV_EditResultList& Result) {
    // Turns a failed result into an exception, so that the caller leaves its transaction scope
    // without reaching Commit.
    if (!Result.Success)
        RaiseError(Result.Message);
}

// Elapsed seconds on the monotonic counter since Start.
double SecondsSince(std::int64_t Start) { return (MonotonicMilliseconds() - Start) / 1000.0; }

TDataConnection_AbstractDB& DatabaseConnection(TDataConnection_Abstract& Connection) {
    // A cast to a reference raises std::bad_cast when the connection is no database connection, so
    // callers get no null to check.
    return dynamic_cast<TDataConnection_AbstractDB&>(Connection);
}

// The plug-in file a live search would use for the supplier before the loading stored one: the
// file named after it in the suppliers folder; empty when there is none.
std::string PluginFileOfSupplier(const std::string& Name) {
    try {
        // A failed lookup comes as an exception; turned into an empty path, it makes the
        // single-item processor skip this supplier instead of ending the whole attempt.
        return GetSupplierLibraryPath(Name);
    } catch (const std::exception&) {
        return {};
    }
}

// One usable price break of a result: its quantity, its price and the price as received.
struct TPriceBreak {
    std::int32_t Quantity;
    double Price;
    // Kept for the debug log only; comparison and stored rows use Price.
    std::string Text;
};

} // namespace

// The window counts from this moment, so the first check is due a full window after the start.
void Initialize_UpdateThread() { gLastCleanUpCheck = MonotonicMilliseconds(); }

// With a window of 1000 and a last check at 5000, the call is false at 6000 and can be true from
// 6001. If two threads both read 5000, the first exchange stores the new time; the second finds a
// value other than 5000 and returns false.
bool TakeHistoryCleanUpCheck(std::int64_t WindowMilliseconds) {
    const std::int64_t Now = MonotonicMilliseconds();
    std::int64_t Last = gLastCleanUpCheck.load();
    // One thread wins the check of the window; the others go on.
    return Now - Last > WindowMilliseconds && gLastCleanUpCheck.compare_exchange_strong(Last, Now);
}

TSupplierPriceUpdateThread::TSupplierPriceUpdateThread(std::string_view SupplierGUID, std::string_view Path,
                                                       std::string_view SupplierName,
                                                       const TPriceRefreshSettings& Settings)
    : FSettings(Settings), FSupplierName(SupplierName), FSupplierGUID(SupplierGUID) {
    WakeupInterval = Settings.WakeupIntervalMilliseconds;
    FLowestPriority = Settings.LowestPriority;
    FSupplierManager = TSupplierManagerOwner::Single(SupplierSystem(), Path, SupplierName);
}

// Sets no supplier name, GUID or manager, so the DoWork of this class must not run on such an
// object; the derived class puts its own in place.
TSupplierPriceUpdateThread::TSupplierPriceUpdateThread(const TPriceRefreshSettings& Settings) : FSettings(Settings) {
    WakeupInterval = 1;
}

// The thread must have stopped before the fields it works with are destroyed.
TSupplierPriceUpdateThread::~TSupplierPriceUpdateThread() { StopAndWait(); }

// The flag 0 is COINIT_MULTITHREADED, which puts the thread into the multithreaded apartment;
// AfterExecute is the counterpart that leaves it.
void TSupplierPriceUpdateThread::BeforeExecute() { ::CoInitializeEx(nullptr, 0); }

void TSupplierPriceUpdateThread::AfterExecute() { ::CoUninitialize(); }

// Makes a new request, and with it the connection that Connection() returns. That method
// dereferences FRequest without a check, so this one has to run first.
void TSupplierPriceUpdateThread::CreateInternalRequest() {
    FRequest = std::make_unique<TActionRequest>();
    FRequest->SetAccessControl(std::make_unique<TAccessControl_None>());
}

TDataConnection_Abstract& TSupplierPriceUpdateThread::Connection() { return FRequest->Connection(); }

// Runs one pass. The steps up to the Refreshing() check return without a summary line; from there
// on PassLine reports the pass however it ends. Its destructor runs before that of FreeRequest,
// since it is declared later.
void TSupplierPriceUpdateThread::DoWork() {
    CreateInternalRequest();
    struct TFreeRequest {
        std::unique_ptr<TActionRequest>& Request;
        ~TFreeRequest() { Request.reset(); }
    } FreeRequest{FRequest};
    // Organisations are remembered for one pass, so one that was renamed in between is looked up
    // afresh. Pointers got from FindSupplierByName end here.
    FSupplierList.Clear();
    std::int32_t Interval = 0;
    std::string Options;
    bool OptionsStored = false;
    if (!GetSupplierInfo(*FRequest, FSupplierGUID, Interval, Options, OptionsStored))
        return;
    // No interval, or none above 0, is the default: a negative one would make every item due.
    if (Interval <= 0 || Interval == NilInteger)
        Interval = FSettings.DefaultIntervalSeconds;
    // Another process refreshes this database: the options are read (and kept in the supplier
    // cache) all the same, but no supplier is asked and nothing is written.
    if (!Refreshing())
        return;
    Logger().Debug("%s -> New iteration start", {FSupplierName});
    FPass = {};
    const std::int64_t Start = MonotonicMilliseconds();
    // One line per pass at info level, also when the pass ends in an error.
    struct TPassLine {
        const TSupplierPriceUpdateThread& Thread;
        std::int64_t Start;
        // True until the pass reaches its end, so both the early return on refused options and an
        // exception are counted as one error.
        bool Failed = true;
        ~TPassLine() {
            Logger().Info(Format(
                "%s -> Refresh pass ended in %.1f s: %d items searched, %d prices written, %d errors",
                {Thread.FSupplierName, SecondsSince(Start), Thread.FPass.Items, Thread.FPass.Prices, Failed ? 1 : 0}));
        }
    } PassLine{*this, Start};
    try {
        {
            // The inner block keeps the mark to this one plug-in call; the database work that
            // follows must not look like time spent inside the plug-in.
            TSupplierCallMark Mark(FSupplierGUID, FSupplierName);
            bool Refused = false;
            SupplierSystem().Suppliers_Set_Info(FSupplierManager.Handle(), FSupplierName, Options, &Refused);
            // Options the catalogue refuses end the pass as an error: no part is searched with
            // options other than the stored ones.
            if (Refused) {
                Logger().Debug("%s -> Iteration finished", {FSupplierName});
                return;
            }
        }
        // A supplier in live mode has still been given its options above, but its stored prices
        // are not refreshed.
        if (!SupplierCache().IsLiveMode(FSupplierGUID))
            ProcessOutDatedManufactureItems(Interval, OptionsStored);
    } catch (...) {
        Logger().Debug("%s -> Iteration finished", {FSupplierName});
        throw;
    }
    PassLine.Failed = false;
    Logger().Debug("%s -> Iteration finished", {FSupplierName});
}

// Without a lease only termination stops the work. With one, it must also be held at the moment of
// the call, so loops ask again before each step.
bool TSupplierPriceUpdateThread::Refreshing() const { return !Terminated() && (!FLease || FLease->Held()); }

// Fetches batch after batch until none is due. Progress rests on the refresh date: a treated item
// gets a date later than DueBefore and so drops out of the next query.
void TSupplierPriceUpdateThread::ProcessOutDatedManufactureItems(std::int32_t IntervalSeconds, bool HasOptions) {
    InContext(Line("ProcessOutDatedManufactureItems", "(Interval=%d)"), {IntervalSeconds}, [&] {
        // Date values count in days, hence the division by the 86400 seconds of a day. An interval
        // of 21600 s is 0.25 days, so a pass starting at 12:00 takes items last refreshed before
        // 06:00.
        const double IntervalDays = IntervalSeconds / 86400.0;
        // The pass reads the clock once: items refreshed during it are dated later and never
        // come again in it.
        const TDateTime DueBefore = LocalNow() - IntervalDays;
        // A seeding that succeeded is not repeated by later passes of this thread; one that failed
        // leaves the flag false and is tried again in the next pass.
        if (!FSeeded)
            FSeeded = SeedMissingUpdateHistory();
        std::unordered_set<std::string> Done;
        _CAT_MItemList Items(CAT_MItem::StaticClass());
        bool Empty = false;
        while (!Empty && Refreshing()) {
            // The mode is looked at again before every batch, so a supplier switched to live mode
            // during a long pass stops being refreshed after the current batch.
            if (SupplierCache().IsLiveMode(FSupplierGUID))
                break;
            InContext(Line("ReceiveManufactureItemsForProcess", "(AMItemList=%p, AInterval=%d, ALimit=%d)"),
                      {static_cast<const void*>(&Items), IntervalSeconds, FSettings.BatchSize}, [&] {
                          GetManufactureItemsForPriceUpdate(Connection(), Items, FSupplierGUID, FSettings.BatchSize,
                                                            FThreadNumber, FSettings.ThreadsCount, DueBefore);
                      });
            Empty = Items.Count() == 0;
            bool AnyNew = false;
            try {
                for (std::int32_t I = 0; I < Items.Count() && Refreshing(); ++I) {
                    const CAT_MItem& Item = *Items.GetItems(I);
                    // A refresh date that did not stick must not keep the pass on one item.
                    if (!Done.insert(Item.GUID).second)
                        continue;
                    AnyNew = true;
                    // Counted before the search, so an item whose search fails is in the summary
                    // too.
                    ++FPass.Items;
                    bool Written = false;
                    // An item handled without options is dated one interval back from now. In a
                    // pass that began at 12:00 with a 6 hour interval, an item done at 12:05 gets
                    // 06:05: later than the 06:00 limit, so not taken again in this pass, yet due
                    // for one that starts after 12:05.
                    try {
                        // Searched without the supplier's options, the item stays due (behind the
                        // others) for the next pass, which may have them.
                        Written = RefreshDueItem(Item, HasOptions ? 0 : IntervalDays);
                    } catch (...) {
                        // Due again, behind every item that was already due.
                        UpdateRefreshDate(Item, LocalNow() - IntervalDays);
                        // Passing the error on ends the pass, and the items not reached keep their
                        // dates for the next one.
                        throw;
                    }
                    if (Written)
                        CheckHistoryCleanUp();
                    // The item is committed and no lock of the database is held: request
                    // threads waiting for one go first.
                    std::this_thread::yield();
                }
            } catch (...) {
                Items.Clear();
                throw;
            }
            Items.Clear();
            // A batch made up only of items already in Done would be fetched again without end, so
            // it closes the pass. The same happens when refreshing stopped before the first item.
            if (!AnyNew)
                break;
        }
    });
}

// Returns whether a snapshot was written, not whether the item was treated: unchanged prices give
// false although the refresh date is stored. When the lease is gone after the search, nothing is
// written and the date stays as it was.
bool TSupplierPriceUpdateThread::RefreshDueItem(const CAT_MItem& Item, double DueAgainDays) {
    // The supplier is asked before the transaction starts, so that the transaction lasts only
    // as long as the item's writes. Upserts that find their rows unchanged write nothing; what
    // the item does write (rows, snapshot, breaks, refresh date) costs one commit.
    const TItemResults Results = SearchManufacturerItem(Item);
    // The lease lapsed during the search: another process may have taken it, and writes the item.
    if (FLease && !FLease->Held())
        return false;
    TDataConnection_Abstract& Database = Connection();
    // Attempt 0 is the normal run and the others are retries, so a cMaxRequestRetries of 3 would
    // allow four runs. Results lives outside the loop, so a retry repeats the writes without
    // asking the supplier again.
    for (std::int32_t Attempt = 0;; ++Attempt) {
        try {
            TTransactionScope Transaction(Database);
            const bool Written = WriteItemResults(Item, Results);
            // The date belongs to the same transaction as the results: if the writes fail, the
            // item is not marked as refreshed either.
            UpdateRefreshDate(Item, LocalNow() - DueAgainDays);
            Transaction.Commit();
            return Written;
        } catch (const std::exception& E) {
            // Only a deadlock the database reports as retryable is tried again. Any other error,
            // the last failed attempt or a terminating thread passes the exception on.
            if (Attempt >= cMaxRequestRetries || Terminated() || !IsRetryableDeadlock(Database, E))
                throw;
            WaitBeforeRetry(Attempt + 1);
        }
    }
}

// Gives an update history row to items that have none for this supplier, dated SeedingAgeDays
// back. It does not raise: a failure is logged and returned as false, and the pass goes on with
// the rows that exist.
bool TSupplierPriceUpdateThread::SeedMissingUpdateHistory() {
    try {
        std::vector<std::string> MItemGUIDs;
        {
            // All GUIDs are read and the query is released at the end of this block, before the
            // first insert into the table it reads.
            std::unique_ptr<TAnyDBRecordset> Query =
                DatabaseConnection(Connection())
                    .GetRecordSet(
                        "SELECT M.GUID FROM CAT_MItem M WHERE NOT EXISTS (SELECT 1 FROM CAT_MItemUpdateHistory C "
                        "WHERE C.MItemGUID = M.GUID AND C.SupplierGUID = :SupplierGUID)");
            Query->Prepare();
            Query->ParamByName("SupplierGUID").SetProperty_AsString(FSupplierGUID);
            Query->Open();
            for (; !Query->EOF_(); Query->Next())
                MItemGUIDs.push_back(Query->FieldByName("GUID").GetProperty_AsString());
        }
        if (MItemGUIDs.empty())
            return true;
        // The age decides how soon seeded items come up. With 30 days and an interval of one day
        // they are due at once.
        const TDateTime Seeded = LocalNow() - FSettings.SeedingAgeDays;
        // A batch per transaction, so that no transaction lasts the whole seeding; the rows of a
        // batch that failed are seeded by a later pass.
        const std::size_t Batch = static_cast<std::size_t>(std::max(FSettings.BatchSize, 1));
        // For 2500 items and a batch of 1000 the ranges are 0 to 999, 1000 to 1999 and 2000 to
        // 2499; the inner minimum cuts the last one short.
        for (std::size_t First = 0; First < MItemGUIDs.size(); First += Batch) {
            _JRV_ObjectList Rows(CAT_MItemUpdateHistory::StaticClass());
            for (std::size_t I = First; I < std::min(First + Batch, MItemGUIDs.size()); ++I) {
                TOwned<CAT_MItemUpdateHistory> Row = New<CAT_MItemUpdateHistory>();
                Row->SupplierGUID = FSupplierGUID;
                Row->MItemGUID = MItemGUIDs[I];
                Row->RefreshDate = Seeded;
                Rows.Add(std::move(Row));
            }
            JRV_EditResultList Result;
            TTransactionScope Transaction(Connection());
            AddImplementation(CAT_MItemUpdateHistory::StaticClass(), *FRequest, Rows, Result);
            if (!Result.Success) {
                Logger().Error("%s -> Update history not seeded: %s", {FSupplierName, Result.Message});
                // Leaves without Commit. Batches committed earlier remain, and the NOT EXISTS
                // query of a later try passes over them.
                return false;
            }
            Transaction.Commit();
            std::this_thread::yield();
        }
        return true;
    } catch (const std::exception& E) {
        Logger().Error(E, FSupplierName + " -> Update history not seeded");
        return false;
    }
}

// Asks the supplier for the item's SKU and keeps the matching records in memory. It writes nothing
// to the database, so the caller can run it before opening a transaction.
TSupplierPriceUpdateThread::TItemResults TSupplierPriceUpdateThread::SearchManufacturerItem(const CAT_MItem& Item) {
    return InItemContext(Item, [&] {
        FPerfUpdateSupplierCategory = FPerfUpdateSupplierItem = FPerfUpdateSupplierItemHistoryLog = 0;
        FPerfUpdateSupplierItemPriceBreaks = FPerfSearchByMyKeyword = 0;
        FPerfSupplierInfoCount = 0;
        TItemResults Matching;
        // Taken before the search, so the total that WriteItemResults logs includes the time spent
        // waiting for the supplier.
        Matching.Start = MonotonicMilliseconds();
        // The lambda bounds the life of the mark: it is gone once the search call has returned,
        // while the result list lives on.
        TSupplierResultListOwner Results = [&] {
            TSupplierCallMark Mark(FSupplierGUID, FSupplierName);
            return TSupplierResultListOwner::SearchByManufacturePartNumber(SupplierSystem(), FSupplierManager.Handle(),
                                                                           Item.SKU);
        }();
        FPerfSearchByMyKeyword = SecondsSince(Matching.Start);
        while (const TSupplierSourceRecord* Raw = Results.Next()) {
            // Counts all records read, also those dropped below, so the logged count can be higher
            // than the number of matches.
            ++FPerfSupplierInfoCount;
            if (Terminated())
                break;
            // Suppliers answer with every part beginning with the SKU: only the item itself counts.
            const std::string PartNumber = ole::Utf16ToUtf8(
                std::u16string_view(Raw->ManufacturerPartNumber, ::SysStringLen(Raw->ManufacturerPartNumber)));
            if (IsSamePartNumber(PartNumber, Item.SKU))
                Matching.Records.push_back(TSupplierSourceClass::CreateFromRecord(*Raw));
        }
        // Matching outlives the list that ends here, so what CreateFromRecord returned must not
        // point into the raw records.
        Results.Finalize();
        return Matching;
    });
}

// Handles the records in the order they were found and returns true when at least one led to a new
// snapshot. A record that ProcessRecord turns down does not stop the ones after it.
bool TSupplierPriceUpdateThread::WriteItemResults(const CAT_MItem& Item, const TItemResults& Results) {
    return InItemContext(Item, [&] {
        bool Written = false;
        for (const TOwned<TSupplierSourceClass>& Record : Results.Records) {
            if (Terminated())
                break;
            if (!ProcessRecord(Item, *Record))
                continue;
            Written = true;
            Logger().Debug("%s -> Updated in %.2fc (KeyWord=%.2f, Category=%.2f, Item=%.2f, History=%.2f, "
                           "Price=%.2f, Count=%d, Currency=%s)  %s",
                           {FSupplierName, SecondsSince(Results.Start), FPerfSearchByMyKeyword,
                            FPerfUpdateSupplierCategory, FPerfUpdateSupplierItem, FPerfUpdateSupplierItemHistoryLog,
                            FPerfUpdateSupplierItemPriceBreaks, FPerfSupplierInfoCount, Record->Currency, Item.SKU});
        }
        if (Results.Records.empty())
            Logger().Debug("%s -> Items not found (MFN: %s)", {FSupplierName, Item.SKU});
        return Written;
    });
}

// The order is fixed by the GUIDs: the category's is needed to write the item, the item's to find
// its latest snapshot, and the new snapshot's to attach the breaks. False means that no snapshot
// was added; category and item may still have been updated.
bool TSupplierPriceUpdateThread::ProcessRecord(const CAT_MItem& Item, const TSupplierSourceClass& Record) {
    std::string SOrganizationGUID, SItemCategoryGUID, SItemGUID, HistoryGUID;
    if (!UpdateSupplierCategory(Record, SItemCategoryGUID, SOrganizationGUID))
        return false;
    if (!UpdateSupplierItem(Record, Item.GUID, SItemGUID, SItemCategoryGUID, SOrganizationGUID))
        return false;
    std::int32_t StoredStock = 0;
    // HasPricingChanged runs first because it also fills StoredStock. With equal prices, a stored
    // stock of 40 and a received 35 still lead to a new snapshot; equal prices and 40 against 40
    // do not.
    if (!HasPricingChanged(Record, SItemGUID, StoredStock) && StoredStock == Record.QuantityInStock)
        return false;
    // The snapshot and its breaks are written together: never a snapshot without its prices,
    // and one commit for the lot.
    TTransactionScope Transaction(Connection());
    // The breaks need the HistoryGUID set by the first call, and && keeps to that order.
    const bool Written = UpdateSupplierItemHistoryLog(Record, SItemGUID, HistoryGUID) &&
                         UpdateSupplierItemPriceBreaks(Record, HistoryGUID);
    Transaction.Commit();
    return Written;
}

// The pointer belongs to FSupplierList and is not to be freed or kept beyond the pass. Null means
// that no organisation has this name.
TSupplier* TSupplierPriceUpdateThread::FindSupplierByName(std::string_view Name) {
    return InContext(Line("FindSupplierByName", "(SupplierName=%s)"), {ContextArg(Name)}, [&]() -> TSupplier* {
        if (TSupplier* Known = FSupplierList.Get_SupplierByName(Name))
            return Known;
        // A stored name never holds a NUL; such a name names no organisation.
        if (Name.find('\0') != std::string_view::npos)
            return nullptr;
        TOwned<CAT_SOrganization> Organization = New<CAT_SOrganization>();
        // A name not found is not remembered, so another record with the same name queries the
        // database again.
        if (!FindImplementationByFilter(*FRequest, "Name= " + QuotedStr(Name), *Organization))
            return nullptr;
        return FSupplierList.Add(Organization->GUID, Organization->Name);
    });
}

// Returns false without writing when the record's supplier name matches no organisation, and
// ProcessRecord then drops the record. On success both GUID parameters are set; a failed upsert
// raises instead.
bool TSupplierPriceUpdateThread::UpdateSupplierCategory(const TSupplierSourceClass& Record,
                                                        std::string& SItemCategoryGUID,
                                                        std::string& SOrganizationGUID) {
    return InContext(Line("UpdateSupplierCategory", "(Rec=%p, ASItemCategoryGUID=%s)"),
                     {static_cast<const void*>(&Record), ContextArg(SItemCategoryGUID)}, [&] {
                         const std::int64_t Start = MonotonicMilliseconds();
                         const TSupplier* Organization = FindSupplierByName(Record.SupplierName);
                         if (!Organization) {
                             FPerfUpdateSupplierCategory = SecondsSince(Start);
                             return false;
                         }
                         // A record without a category goes under one named after its
                         // organisation, so that the supplier item has a category to belong to.
                         const std::string& Category = Record.Category.empty() ? Organization->Name : Record.Category;
                         Logger().Debug("...Found Item at : " + Record.SupplierName + "/" + Category + "/" +
                                        Record.SupplierPartNumber);
                         TOwned<CAT_SItemCategory> Item = New<CAT_SItemCategory>();
                         Item->HRID = Category;
                         Item->Name = Category;
                         Item->SOrganizationGUID = Organization->GUID;
                         JRV_EditResultList Result;
                         UpsertSItemCategory(*FRequest, *Item, Result);
                         SItemCategoryGUID = Item->GUID;
                         Assert_MethodResult(Result);
                         SOrganizationGUID = Organization->GUID;
                         FPerfUpdateSupplierCategory = SecondsSince(Start);
                         return true;
                     });
}

// Writes the record as an item of the category and links it to the manufacturer item through
// MItemGUID. SItemGUID is set only after the result check, so it stays unchanged when the upsert
// failed.
bool TSupplierPriceUpdateThread::UpdateSupplierItem(const TSupplierSourceClass& Record, std::string_view MItemGUID,
                                                    std::string& SItemGUID, std::string_view SItemCategoryGUID,
                                                    std::string_view SOrganizationGUID) {
    return InContext(Line("UpdateSupplierItem", "(Rec=%p, AMItemGUID=%s, ASItemCategoryGUID=%s, ASItemGUID=%s)"),
                     {static_cast<const void*>(&Record), ContextArg(MItemGUID), ContextArg(SItemCategoryGUID),
                      ContextArg(SItemGUID)},
                     [&] {
                         const std::int64_t Start = MonotonicMilliseconds();
                         TOwned<CAT_SItem> Item = New<CAT_SItem>();
                         Item->Description = Record.Description;
                         Item->SKU = Record.SupplierPartNumber;
                         Item->ImageURL = Record.ProductPhotoURL;
                         // Both the stated count and the list itself must have an entry before the
                         // first one is read; otherwise URL is left as it was created.
                         if (Record.SupportingDocumentsCount > 0 && Record.SupportingDocuments.Count() > 0)
                             Item->URL = Record.SupportingDocuments.Strings(0);
                         Item->SItemCategoryGUID = SItemCategoryGUID;
                         Item->MItemGUID = MItemGUID;
                         JRV_EditResultList Result;
                         // The category was written just before, under this organisation.
                         UpsertSItemInCategory(*FRequest, *Item, SOrganizationGUID, Result);
                         Assert_MethodResult(Result);
                         SItemGUID = Item->GUID;
                         FPerfUpdateSupplierItem = SecondsSince(Start);
                         return true;
                     });
}

namespace {

// The breaks of a result that are written and compared: an index below UnitPriceCount with a
// price text, a quantity and a price other than 0 (a text that is no number counts as 0).
std::vector<TPriceBreak> UsableBreaks(const TSupplierSourceClass& Record, std::string_view SupplierName) {
    std::vector<TPriceBreak> Breaks;
    // Price and quantity belong together by index, so an unusable entry is skipped without
    // shifting the rest. Prices "1.20", "" and "0.95" with quantities 1, 10 and 100 give 1 at 1.20
    // and 100 at 0.95.
    for (std::int32_t I = 0; I < Record.UnitPriceCount && I < Record.Pricing.Count(); ++I) {
        const std::string& Text = Record.Pricing.Strings(I);
        if (Text.empty() || I >= Record.BreakQuantity.Count())
            continue;
        const double Price = StrToFloatExt(Text, SupplierName);
        if (Price != 0)
            Breaks.push_back({Record.BreakQuantity.GetItems(I)->Value, Price, Text});
    }
    return Breaks;
}

} // namespace

// Compares the received breaks with the latest snapshot regardless of order. Stored 1 at 2.50 and
// 10 at 2.10 against received 10 at 2.10 and 1 at 2.50 is no change; 10 at 2.00 would be one.
bool TSupplierPriceUpdateThread::HasPricingChanged(const TSupplierSourceClass& Record, std::string_view SItemGUID,
                                                   std::int32_t& StoredStock) {
    return InContext(Line("HasPricingChanged", "(Rec=%p, ASItemGUID=%s)"),
                     {static_cast<const void*>(&Record), ContextArg(SItemGUID)}, [&] {
                         std::vector<TPriceQuantity> Stored;
                         // Without a snapshot everything counts as changed, and the caller then
                         // writes the first one without looking at StoredStock.
                         if (!Find_LatestSItemSnapshot(Connection(), SItemGUID, StoredStock, Stored))
                             return true;
                         // Different counts settle the matter before any price text is parsed. The
                         // cast makes the comparison a signed one.
                         if (static_cast<std::int64_t>(Stored.size()) != Record.UnitPriceCount)
                             return true;
                         for (const TPriceBreak& Break : UsableBreaks(Record, FSupplierName)) {
                             auto Same = std::find_if(Stored.begin(), Stored.end(), [&](const TPriceQuantity& P) {
                                 return P.BreakQuantity == Break.Quantity && MoneyEqual(P.Price, Break.Price);
                             });
                             if (Same == Stored.end())
                                 return true;
                             // A matched break is taken out, so that a second received break of
                             // the same quantity and price cannot match it again.
                             Stored.erase(Same);
                         }
                         // What is left over is a stored break that the supplier no longer gave,
                         // which is a change as well.
                         return !Stored.empty();
                     });
}

// Writes the head of a snapshot: item, stock and currency. HistoryGUID is what
// UpdateSupplierItemPriceBreaks then files the prices under.
bool TSupplierPriceUpdateThread::UpdateSupplierItemHistoryLog(const TSupplierSourceClass& Record,
                                                              std::string_view SItemGUID, std::string& HistoryGUID) {
    return InContext(Line("UpdateSupplierItemHistoryLog", "(Rec=%p, ASItemGUID=%s, AHistoryItemGUID=%s)"),
                     {static_cast<const void*>(&Record), ContextArg(SItemGUID), ContextArg(HistoryGUID)}, [&] {
                         const std::int64_t Start = MonotonicMilliseconds();
                         TOwned<CAT_SItemHistory> History = New<CAT_SItemHistory>();
                         History->SItemGUID = SItemGUID;
                         History->AvailableQuantity = Record.QuantityInStock;
                         History->Currency = Record.Currency;
                         JRV_EditResultList Result;
                         UpsertSItemHistory(*FRequest, *History, Result);
                         Assert_MethodResult(Result);
                         HistoryGUID = History->GUID;
                         FPerfUpdateSupplierItemHistoryLog = SecondsSince(Start);
                         return true;
                     });
}

// Called after an item led to a new snapshot. Taking the check uses up the window even when the
// hour does not fit, so the next chance comes a full window later.
void TSupplierPriceUpdateThread::CheckHistoryCleanUp() {
    if (!TakeHistoryCleanUpCheck(FSettings.CleanUpCheckMilliseconds))
        return;
    int Hour = 0, Min = 0, Sec = 0, MSec = 0;
    DecodeTime(LocalNow(), Hour, Min, Sec, MSec);
    // Both hours are included: 1 and 4 allow 01:00 up to 04:59. The first must not be greater than
    // the last, as 22 and 3 would fit no hour.
    if (Hour >= FSettings.CleanUpFirstHour && Hour <= FSettings.CleanUpLastHour)
        CleanUpHistory(Connection());
}

// Gathers the rows in memory first and adds them afterwards, so that a repeated quantity leads to
// one insert. Quantities 1, 10 and 10 at 2.50, 2.10 and 2.00 become two rows, 1 at 2.50 and 10 at
// 2.00.
bool TSupplierPriceUpdateThread::UpdateSupplierItemPriceBreaks(const TSupplierSourceClass& Record,
                                                               std::string_view HistoryGUID) {
    return InContext(
        Line("UpdateSupplierItemPriceBreaks", "(Rec=%p, AHistoryItemGUID=%s)"),
        {static_cast<const void*>(&Record), ContextArg(HistoryGUID)}, [&] {
            const std::int64_t Start = MonotonicMilliseconds();
            // The snapshot was added just before in this transaction, so it holds
            // only the breaks added here: a quantity that comes again takes the
            // later price in the row added first, without reading what is stored.
            std::vector<TOwned<CAT_SItemPricing>> Rows;
            for (const TPriceBreak& Break : UsableBreaks(Record, FSupplierName)) {
                auto Same = std::find_if(Rows.begin(), Rows.end(),
                                         [&](const auto& Row) { return Row->BreakQuantity == Break.Quantity; });
                if (Same != Rows.end()) {
                    (*Same)->Price = Break.Price;
                } else {
                    Rows.push_back(New<CAT_SItemPricing>());
                    Rows.back()->SItemHistoryGUID = HistoryGUID;
                    Rows.back()->BreakQuantity = Break.Quantity;
                    Rows.back()->Price = Break.Price;
                }
                Logger().Debug("......Quantity : " + std::to_string(Break.Quantity) + " Price : " + Break.Text);
            }
            for (const TOwned<CAT_SItemPricing>& Row : Rows) {
                JRV_EditResultList Result;
                AddGUIDBasedItem(*FRequest, *Row, Result);
                // A failed insert raises here, before ProcessRecord commits, so its transaction is
                // not completed with only some of the breaks.
                Assert_MethodResult(Result);
                ++FPass.Prices;
            }
            FPerfUpdateSupplierItemPriceBreaks = SecondsSince(Start);
            return true;
        });
}

// Stores the date for the pair of supplier and item. The edit result is not turned into an
// exception; the set of treated items in ProcessOutDatedManufactureItems keeps a pass moving when
// the date was not stored.
void TSupplierPriceUpdateThread::UpdateRefreshDate(const CAT_MItem& Item, TDateTime Date) {
    InContext(Line("UpdateRefreshDate", "(AMItem=%p, )"), {static_cast<const void*>(&Item)}, [&] {
        TOwned<CAT_MItemUpdateHistory> History = New<CAT_MItemUpdateHistory>();
        History->SupplierGUID = FSupplierGUID;
        History->MItemGUID = Item.GUID;
        History->RefreshDate = Date;
        JRV_EditResultList Result;
        UpsertCATMItemUpdateHistroy(*FRequest, *History, Result);
    });
}

TSingleManufacturerItemProcessor::TSingleManufacturerItemProcessor(const CAT_MItem& Item,
                                                                   const TPriceRefreshSettings& Settings)
    : TSupplierPriceUpdateThread(Settings) {
    // The thread works on its own copy, so it does not depend on how long the caller keeps the
    // item.
    Item.CopyTo(FMItem.get());
}

// Stops the thread here as well as in the base class: by the time the base destructor runs, FMItem
// and this class's DoWork are already gone.
TSingleManufacturerItemProcessor::~TSingleManufacturerItemProcessor() { StopAndWait(); }

// Gathers the suppliers that can be searched, searches them together and writes the matches
// through WriteItemResults. It stores no refresh date, so the item stays as due for the refresh
// threads as it was before.
void TSingleManufacturerItemProcessor::DoWork() {
    // One attempt only: the thread ends after it, also when it raises.
    struct TTerminateOnExit {
        TSingleManufacturerItemProcessor& Processor;
        // Runs on every way out. The request is released on the thread that used it, before the
        // thread is told to end.
        ~TTerminateOnExit() {
            Processor.FRequest.reset();
            Processor.Terminate();
        }
    } TerminateOnExit{*this};
    CreateInternalRequest();
    TDataConnection_AbstractDB& Database = DatabaseConnection(Connection());
    std::vector<std::string> SupplierGUIDs;
    GetSuppliers(Database, true, SupplierGUIDs);
    GetSuppliers(Database, false, SupplierGUIDs);
    std::vector<TSupplierToSearch> Suppliers;
    for (const std::string& SupplierGUID : SupplierGUIDs) {
        TSupplierToSearch Supplier{SupplierGUID,
                                   FindSupplierNameByGuid(Database, SupplierGUID),
                                   SupplierCache().GetPathBySupplierGUID(SupplierGUID),
                                   {}};
        // No name was found for this GUID, and without one neither the plug-in file nor the log
        // entry could be determined.
        if (Supplier.Name.empty())
            continue;
        // The cache knows the path only once the plug-in loading has stored it; until then the
        // file is looked up by the supplier's name.
        if (Supplier.Path.empty())
            Supplier.Path = PluginFileOfSupplier(Supplier.Name);
        // No plug-in file: the supplier's refresh thread prices the item once there is one.
        if (Supplier.Path.empty())
            continue;
        TOwned<CAT_SupplierOptions> Options = SupplierCache().GetOptionsBySupplierGUID(SupplierGUID);
        // Options missing from the cache are loaded once and read again. If there are still none,
        // the supplier is searched all the same, with empty options.
        if (!Options && SupplierCache().LoadSupplierInfo(SupplierGUID))
            Options = SupplierCache().GetOptionsBySupplierGUID(SupplierGUID);
        if (Options)
            Supplier.Options = Options->Data;
        Suppliers.push_back(std::move(Supplier));
    }
    TItemResults Results;
    Results.Start = MonotonicMilliseconds();
    std::exception_ptr Failure;
    // A failed search is handed back in Failure instead of being raised, so the records of the
    // other suppliers can still be written below.
    Results.Records = SearchSuppliersAtOnce(Suppliers, FMItem->SKU, Failure);
    if (WriteItemResults(*FMItem, Results))
        CheckHistoryCleanUp();
    // The suppliers that answered are written; a failed search then ends the attempt.
    if (Failure)
        std::rethrow_exception(Failure);
}

} // namespace ombrel
