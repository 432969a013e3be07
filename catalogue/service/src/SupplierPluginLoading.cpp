// The update manager's loading: every brand of every plug-in file becomes a catalogue supplier
// with its path in the supplier cache and its refresh threads; before it, the suppliers whose
// plug-in ended a process are disabled.

#include "_UpdateThread.h"

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/Format.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/Log.h>
#include "SupplierCallMarkers.h"
#include <ombrel/catalogue/SupplierPriceUpdateThread.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/catalogue/_SupplierCache.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>

#include <ole/bstr.h>

#include <algorithm>
#include <map>
#include <vector>

namespace ombrel {

// Goes through two levels, the files and the brands in each file. UpsertSupplier gives a brand its
// GUID, and the cache entry, the refresh threads and the supplier list are all filed under that
// GUID. Threads start inside the loop, so the first suppliers can be refreshing while later files
// are still being loaded.
void TUpdateThreadManager::LoadSupplierPlugins(const std::string& SuppliersFolder) {
    const std::vector<std::string> Paths = CollectSupplierPlugins(SuppliersFolder);
    Logger().Info(
        Format("Loading %d supplier plug-ins from %s", {static_cast<std::int32_t>(Paths.size()), SuppliersFolder}));
    for (const std::string& Path : Paths) {
        Logger().Trace("Loading supplier %s", {Path});
        // The supplier name is empty here because the file is opened only to list its brands; a
        // refresh thread opens the same path again with the name of its own brand.
        TSupplierManagerOwner Manager = TSupplierManagerOwner::Single(SupplierSystem(), Path, "");
        TSupplierInfoListOwner Infos(SupplierSystem(), Manager.Handle());
        TActionRequest Request;
        Request.SetAccessControl(std::make_unique<TAccessControl_None>());
        // Every brand, a disabled one too, is registered and refreshed.
        while (const TSupplierInfo* Info = Infos.Next()) {
            // SysStringLen reads the length stored with the BSTR and gives 0 for a null one, so
            // neither a null name nor a NUL inside the name needs a check of its own.
            const std::string Name = ole::Utf16ToUtf8(std::u16string_view(Info->Name, ::SysStringLen(Info->Name)));
            const std::string GUID = UpsertSupplier(Request, Name);
            // An empty GUID means that the registration failed. Only this brand is left out; the
            // other brands of the file still get their turn.
            if (GUID.empty()) {
                Logger().Error("Supplier %s could not be registered", {Name});
                continue;
            }
            SupplierCache().UpSertPath(GUID, Path);
            InitializePriceReceiveThread(GUID, Name, Path);
            FSupplierList.Add(GUID, Name);
            Logger().Info(Format("Supplier %s registered from %s", {Name, Path}));
        }
        // The list was opened on the manager's handle, so it is finalised before the manager.
        Infos.Finalize();
        Manager.Finalize();
    }
    Logger().Info(Format("Suppliers loaded: %d registered", {static_cast<std::int32_t>(FSupplierList.Count())}));
}

namespace {

// Disables the supplier (kept disabled when it is already); false (logged) when it could not be
// written.
bool DisableSupplier(const TSupplierMarker& Marker, const std::string& Why) {
    TActionRequest Request;
    Request.SetAccessControl(std::make_unique<TAccessControl_None>());
    const std::string Filter = "GUID = " + QuotedStr(Marker.SupplierGUID);
    CAT_Supplier Supplier;
    // Only an active row is written. With no row for the GUID, or one already inactive, the
    // function goes on to its last log line and returns true, so the caller drops the markers.
    if (FindImplementationByFilter(Request, Filter, Supplier) && Supplier.IsActive) {
        Supplier.IsActive = false;
        JRV_EditResultList Result;
        UpsertGUIDBasedItem(Request, Supplier, Filter, true, Result);
        if (!Result.Success) {
            Logger().Error("Supplier %s, " + Why + ", could not be disabled: %s",
                           {Marker.SupplierName, Result.Message});
            return false;
        }
    }
    Logger().Error("Supplier %s (%s) is disabled: " + Why + "; an administrator enables it again",
                   {Marker.SupplierName, Marker.SupplierGUID});
    return true;
}

} // namespace

// Groups the markers by supplier and decides per group. One fatal marker is enough to disable;
// without one, the number of markers must reach cUncleanEndsDisablingASupplier. If that limit were
// 3, two plain markers would give a warning and a third would disable the supplier.
void DisableSuppliersLeftInCall(const TSupplierCallMarkers& Markers) {
    std::map<std::string, std::vector<TSupplierMarker>> BySupplier;
    for (TSupplierMarker& Marker : Markers.LeftBehind())
        BySupplier[Marker.SupplierGUID].push_back(std::move(Marker));
    for (const auto& [GUID, Left] : BySupplier) {
        const bool Fatal = std::any_of(Left.begin(), Left.end(), [](const auto& Marker) { return Marker.Fatal; });
        const std::int32_t Unclean = static_cast<std::int32_t>(Left.size());
        // A group comes into being only when a marker is pushed into it, so back() has an element
        // to return.
        const TSupplierMarker& Last = Left.back();
        if (!Fatal && Unclean < cUncleanEndsDisablingASupplier) {
            // Killed from outside while a search was in: no fault of the plug-in shown yet.
            Logger().Warn(Format("Supplier %s (%s) was inside its plug-in when %d process(es) ended without their "
                                 "shut-down; it stays enabled (disabled at %d)",
                                 {Last.SupplierName, GUID, Unclean, cUncleanEndsDisablingASupplier}));
            // The markers are not removed on this path, so that unclean ends of several runs can
            // add up to the limit.
            continue;
        }
        const std::string Why = Fatal ? "a fatal signal in its plug-in ended the process"
                                      : Format("it was inside its plug-in when %d processes ended without their "
                                               "shut-down",
                                               {Unclean});
        // The try stands inside the loop, so a supplier that raises does not keep the ones after
        // it from being handled.
        try {
            // The markers stay when the supplier could not be written, so the next start tries again.
            if (DisableSupplier(Last, Why))
                for (const TSupplierMarker& Marker : Left)
                    TSupplierCallMarkers::Remove(Marker);
        } catch (const std::exception& E) {
            Logger().Error(E, "Supplier " + Last.SupplierName + ", " + Why + ", could not be disabled");
        }
    }
}

void TUpdateThreadManager::InitializePriceReceiveThread(std::string_view SupplierGUID, std::string_view SupplierName,
                                                        std::string_view Path) {
    // The flag is set on the first call whatever the outcome, so the table is looked for, and its
    // absence logged, once for all suppliers. Without the table FLease stays null, which
    // Refreshing() takes as leave to refresh.
    if (!FLeaseAsked) {
        FLeaseAsked = true;
        if (HasLeaseTable()) {
            FLease = std::make_shared<TPriceRefreshLease>(HolderIdentity(), FSettings.LeasePeriodMilliseconds);
            // Asked for here, before any refresh thread runs, so that a first pass can already
            // find the lease held.
            RenewLease(*FLease);
            // The callback uses this manager, so the lease thread must have ended before the
            // manager goes.
            FLeaseThread = std::make_unique<TPriceRefreshLeaseThread>(FLease, [this] { WakeRefreshThreads(); });
            FLeaseThread->Resume();
        } else {
            Logger().Error("The catalogue database has no price refresh lease table (CAT_RefreshLease): this process "
                           "refreshes the prices whatever other processes do; upgrade the database with "
                           "ombrel-dbtool upgrade");
        }
    }
    // With a ThreadsCount of 3 the supplier gets threads 0, 1 and 2. A thread passes its number
    // and the count to the query for due items. Number and lease are set before Resume because the
    // running thread reads both.
    for (std::int32_t Number = 0; Number < FSettings.ThreadsCount; ++Number) {
        auto Thread = std::make_unique<TSupplierPriceUpdateThread>(SupplierGUID, Path, SupplierName, FSettings);
        Thread->SetThreadNumber(Number);
        Thread->SetLease(FLease);
        Thread->Resume();
        std::lock_guard Guard(FThreadListLock);
        FThreadList.push_back(std::move(Thread));
    }
}

} // namespace ombrel
