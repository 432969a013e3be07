#pragma once
// The price refresh. A TSupplierPriceUpdateThread keeps one supplier brand's prices and stock
// current: each pass reads the supplier's options, hands them to the brand's plug-in, seeds the
// update history of items the supplier has never priced, then searches every due item by its
// SKU through the supplier system and writes supplier categories, supplier items, snapshots and
// price breaks. A TSingleManufacturerItemProcessor runs the same per-item work once, for one new
// item across every active supplier, each asked in a live supplier call (marked, under its
// time-out).
//
// Ownership: the update manager owns the refresh threads; whoever creates a one-item processor
// owns it. Each object owns its supplier-system manager, its request context and its cache of
// supplier organisations. Threads: DoWork runs on the object's own thread (or on a caller's
// thread for an object never resumed); the process-wide clean-up check time is shared through one
// atomic; everything else belongs to the object.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/catalogue/CAT_Records.h>
#include <ombrel/catalogue/PriceRefreshSettings.h>
#include <ombrel/catalogue/SupplierSourceClass.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/catalogue/_BackgroundThread.h>
#include <ombrel/catalogue/_SupplierList.h>

namespace ombrel {

class TActionRequest;
class TDataConnection_Abstract;
class TPriceRefreshLease;

class TSupplierPriceUpdateThread : public TBackgroundThread {
public:
    // A refresh thread (not started) for the brand SupplierName of the plug-in file Path, whose
    // catalogue supplier is SupplierGUID; it runs at the lowest priority.
    TSupplierPriceUpdateThread(std::string_view SupplierGUID, std::string_view Path, std::string_view SupplierName,
                               const TPriceRefreshSettings& Settings = PriceRefreshSettings());
    // Stops the thread, waits for it, then finalizes its manager.
    ~TSupplierPriceUpdateThread() override;

    // One pass: options handed over, missing update history seeded, every due item refreshed.
    void DoWork() override;
    const char* ClassName() const override { return "TSupplierPriceUpdateThread"; }

    std::int32_t ThreadNumber() const { return FThreadNumber; }
    void SetThreadNumber(std::int32_t Value) { FThreadNumber = Value; }
    const std::string& SupplierName() const { return FSupplierName; }
    const std::string& SupplierGUID() const { return FSupplierGUID; }
    // The database's refresh lease: set (before the thread starts), passes ask suppliers and write
    // only while this process holds it; without one (the default) they always do.
    void SetLease(std::shared_ptr<const TPriceRefreshLease> Lease) { FLease = std::move(Lease); }

protected:
    // The one-item processor's base: no manager yet, a wake-up interval of 1 ms.
    explicit TSupplierPriceUpdateThread(const TPriceRefreshSettings& Settings);

    // COM is set up per thread (a no-op here, kept for plug-ins that expect it).
    void BeforeExecute() override;
    void AfterExecute() override;
    void CreateInternalRequest();
    TDataConnection_Abstract& Connection();
    // Cleans old snapshots up when this thread wins the check and the hour is in the window.
    void CheckHistoryCleanUp();

    // The results of one item's search that match its SKU, kept so that they are written
    // after the search has ended, and the time the search started.
    struct TItemResults {
        std::vector<TOwned<TSupplierSourceClass>> Records;
        std::int64_t Start = 0;
    };
    // Writes the results (needs the request context of a pass, CreateInternalRequest); whether a
    // snapshot was written.
    bool WriteItemResults(const CAT_MItem& Item, const TItemResults& Results);

    TSupplierManagerOwner FSupplierManager;
    std::unique_ptr<TActionRequest> FRequest;
    TPriceRefreshSettings FSettings;

private:
    // Not terminated, and holding the refresh lease when there is one.
    bool Refreshing() const;
    // Refreshes every due item; without an options row (HasOptions
    // false) the items searched stay due.
    void ProcessOutDatedManufactureItems(std::int32_t IntervalSeconds, bool HasOptions);
    // Searches the item, then moves its refresh date to now less DueAgainDays and writes its
    // results in one transaction; a deadlock runs the writes again. Whether a snapshot was written.
    bool RefreshDueItem(const CAT_MItem& Item, double DueAgainDays);
    TItemResults SearchManufacturerItem(const CAT_MItem& Item);
    // Adds the update-history rows this supplier lacks; false when that failed.
    bool SeedMissingUpdateHistory();
    bool ProcessRecord(const CAT_MItem& Item, const TSupplierSourceClass& Record);
    // The category of the record's organisation; its GUID and the organisation's.
    bool UpdateSupplierCategory(const TSupplierSourceClass& Record, std::string& SItemCategoryGUID,
                                std::string& SOrganizationGUID);
    bool UpdateSupplierItem(const TSupplierSourceClass& Record, std::string_view MItemGUID, std::string& SItemGUID,
                            std::string_view SItemCategoryGUID, std::string_view SOrganizationGUID);
    // Whether the breaks differ from the latest snapshot's (true without one); StoredStock is
    // the latest snapshot's stock.
    bool HasPricingChanged(const TSupplierSourceClass& Record, std::string_view SItemGUID, std::int32_t& StoredStock);
    bool UpdateSupplierItemHistoryLog(const TSupplierSourceClass& Record, std::string_view SItemGUID,
                                      std::string& HistoryGUID);
    bool UpdateSupplierItemPriceBreaks(const TSupplierSourceClass& Record, std::string_view HistoryGUID);
    void UpdateRefreshDate(const CAT_MItem& Item, TDateTime Date);
    TSupplier* FindSupplierByName(std::string_view Name);
    double StrToFloatExt(std::string_view Text);

    // What the current pass did, for its log line.
    struct TPassCounts {
        std::int32_t Items = 0;
        std::int32_t Prices = 0;
    } FPass;
    std::int32_t FThreadNumber = 0;
    std::string FSupplierName;
    std::string FSupplierGUID;
    // Supplier organisations looked up in the current pass, by name.
    TSupplierList FSupplierList;
    // Whether this thread's supplier has its update-history rows for every item.
    bool FSeeded = false;
    std::shared_ptr<const TPriceRefreshLease> FLease;
    double FPerfUpdateSupplierCategory = 0;
    double FPerfUpdateSupplierItem = 0;
    double FPerfUpdateSupplierItemHistoryLog = 0;
    double FPerfUpdateSupplierItemPriceBreaks = 0;
    double FPerfSearchByMyKeyword = 0;
    std::int32_t FPerfSupplierInfoCount = 0;
};

// Refreshes one manufactured item once from every active supplier whose plug-in file the
// supplier loading stored (live-mode suppliers first), without writing its refresh dates. The
// suppliers are asked at the same time, each in a live supplier call: a plug-in that ends the
// process leaves its marker, one that hangs is answered without after its time-out. A caller
// starts it and joins it:
//     TSingleManufacturerItemProcessor Processor(Item);
//     Processor.Resume();
//     Processor.WaitFor();
// DoWork terminates the thread on every path, so the thread makes this one attempt only.
class TSingleManufacturerItemProcessor : public TSupplierPriceUpdateThread {
public:
    // Copies Item.
    explicit TSingleManufacturerItemProcessor(const CAT_MItem& Item,
                                              const TPriceRefreshSettings& Settings = PriceRefreshSettings());
    ~TSingleManufacturerItemProcessor() override;

    void DoWork() override;
    const char* ClassName() const override { return "TSingleManufacturerItemProcessor"; }
    bool IsTerminated() const { return Terminated(); }

private:
    TOwned<CAT_MItem> FMItem = New<CAT_MItem>();
};

} // namespace ombrel
