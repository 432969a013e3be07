#pragma once
// The update manager and the watchdog that builds it. InitializeUpdateManager starts the
// watchdog, which waits WatchDogDelayMilliseconds and then loads every supplier plug-in of the
// resource folder's "Suppliers" folder: each brand is registered as a catalogue supplier and
// gets ThreadsCount price-refresh threads. The refresh threads ask suppliers and write only while
// the manager holds the database's refresh lease (PriceRefreshLease.h), so that one process per
// database refreshes; a lease thread renews it, or stands by to take it over and then wakes the
// refresh threads. The manager is published (UpdateManager) once its loading has finished;
// FinalizeUpdateManager stops the watchdog, then every refresh thread, and releases the lease.
// The web methods that list suppliers wait for the loading with WaitingForSupplierLoad; the
// health check answers 503 while it is in progress (HealthCheck.h).
//
// Ownership: the module owns the watchdog and the published manager; a manager owns its refresh
// threads and its supplier list. Threads: InitializeUpdateManager and FinalizeUpdateManager are
// called by the start and shut-down handlers; the watchdog thread builds the manager; request
// threads read UpdateManager, NeedWaitLazyLoading and IsRegisteredSupplier (after waiting)
// without locks.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "PriceRefreshLease.h"
#include <ombrel/catalogue/PriceRefreshSettings.h>
#include <ombrel/catalogue/_BackgroundThread.h>
#include <ombrel/catalogue/_SupplierList.h>
#include <ombrel/server/ServerSettings.h>

namespace ombrel {

class TUpdateThreadManager {
public:
    // An empty manager: no supplier registered, no thread started.
    explicit TUpdateThreadManager(const TPriceRefreshSettings& Settings = PriceRefreshSettings());
    // Stops the lease thread, then sets the terminated flag of every refresh thread first, then
    // stops, waits for and frees them one by one; a thread that has not ended
    // SupplierCallTimeoutMilliseconds after the stop (inside a plug-in that hangs) is left running,
    // never freed, and logged at error level. Then the lease is released, so that a standby of
    // another process takes over at its next look.
    ~TUpdateThreadManager();
    TUpdateThreadManager(const TUpdateThreadManager&) = delete;
    TUpdateThreadManager& operator=(const TUpdateThreadManager&) = delete;

    // Loads every plug-in file under SuppliersFolder (CollectSupplierPlugins): each brand becomes
    // a catalogue supplier with its plug-in path in the supplier cache and its refresh threads.
    // An exception ends the loading; the threads already started stay with the manager, which the
    // caller frees.
    void LoadSupplierPlugins(const std::string& SuppliersFolder);
    // Starts ThreadsCount refresh threads for one brand. The first call takes (or begins to watch)
    // the refresh lease before any thread starts, so that a process alone on its database refreshes
    // at once; on a database without the lease table (not upgraded) it logs an error and the
    // threads refresh without a lease, as every process did before.
    void InitializePriceReceiveThread(std::string_view SupplierGUID, std::string_view SupplierName,
                                      std::string_view Path);

    // True when a supplier of exactly that name (letter case counts) was registered.
    bool IsRegisteredSupplier(std::string_view SupplierName) const;
    TSupplierList& SupplierList() { return FSupplierList; }
    // The started refresh threads, in start order.
    const std::vector<std::unique_ptr<TBackgroundThread>>& ThreadList() const { return FThreadList; }
    // The refresh lease; null until the first refresh thread starts, and without the lease table.
    const TPriceRefreshLease* Lease() const { return FLease.get(); }

private:
    // Wakes every refresh thread (the lease thread took the lease).
    void WakeRefreshThreads();

    TPriceRefreshSettings FSettings;
    // Guards FThreadList's growth against the lease thread's wake-up.
    std::mutex FThreadListLock;
    std::vector<std::unique_ptr<TBackgroundThread>> FThreadList;
    TSupplierList FSupplierList;
    bool FLeaseAsked = false;
    std::shared_ptr<TPriceRefreshLease> FLease;
    std::unique_ptr<TPriceRefreshLeaseThread> FLeaseThread;
};

// The plug-in files under a folder: files whose name, ASCII letters upper-cased, starts with
// "SUPPLIER_" and ends with ".SO", as folder + name; a folder's files in case-insensitive name
// order, then its sub-folders likewise. Symbolic links to folders are not followed.
std::vector<std::string> CollectSupplierPlugins(const std::string& Folder);

// Waits WatchDogDelayMilliseconds after its creation, then builds the update manager from the
// resource folder's suppliers and publishes it. InProcess is true from creation until its thread
// has ended. Freeing it stops the wait (no plug-in is loaded then) or waits for the loading.
class TPriceUpdateWatchDogThread {
public:
    TPriceUpdateWatchDogThread(std::string SuppliersFolder,
                               const TPriceRefreshSettings& Settings = PriceRefreshSettings());
    ~TPriceUpdateWatchDogThread();
    TPriceUpdateWatchDogThread(const TPriceUpdateWatchDogThread&) = delete;
    TPriceUpdateWatchDogThread& operator=(const TPriceUpdateWatchDogThread&) = delete;

    bool InProcess() const { return FInProcess.load(); }

private:
    void Execute();

    std::string FSuppliersFolder;
    TPriceRefreshSettings FSettings;
    std::atomic<bool> FInProcess{true};
    std::mutex FLock;
    std::condition_variable FEvent;
    bool FSignalled = false;
    std::thread FThread;
};

// The module's start-up step: the last history clean-up check of the refresh threads is now.
void Initialize_UpdateThread();
// The refresh threads' clean-up check: true for the one caller that takes the check once more
// than WindowMilliseconds have passed on the monotonic counter since the last one taken; every
// other caller of that window gets false. Any thread may call it.
bool TakeHistoryCleanUpCheck(std::int64_t WindowMilliseconds);

class TSupplierCallMarkers;

// How many processes that ended without their shut-down (killed, say) while a call was inside
// the same supplier's plug-in disable it, when no fatal signal in the plug-in did.
inline constexpr std::int32_t cUncleanEndsDisablingASupplier = 3;

// Weighs the markers processes that ended left behind, per supplier. A fatal signal raised in its
// plug-in, or cUncleanEndsDisablingASupplier plain markers, disable the supplier
// (CAT_Supplier.IsActive false, logged at error level) and remove its markers (also when it is no
// catalogue supplier); markers of a supplier that could not be written stay for the next start.
// Fewer plain markers are logged at warning level and stay, to be counted again.
void DisableSuppliersLeftInCall(const TSupplierCallMarkers& Markers);

// Disables the suppliers left in a call by the last process (when the process's call markers
// are installed), then starts the watchdog over the resource folder's "Suppliers" folder unless
// one exists, with the process-wide settings and the lease period of LocalOrrin.ini.
void InitializeUpdateManager();
// Frees the watchdog, then the update manager; a failure is raised again as "Failed to finalize
// UpdateManager".
void FinalizeUpdateManager();

// The update manager, or null while none exists (before the loading made one, after it failed,
// after FinalizeUpdateManager).
TUpdateThreadManager* UpdateManager();
// Takes over a manager (null frees the current one). The watchdog publishes its manager here
// once loaded; tests install one of their own.
void SetUpdateManager(std::unique_ptr<TUpdateThreadManager> Manager);

// Whether the supplier loading is in progress: a watchdog exists and is in process, or a test
// said so.
bool NeedWaitLazyLoading();
void SetSupplierLoadInProcess(bool InProcess);
// Returns once the supplier loading is no longer in progress, checking every
// SupplierLoadPollMilliseconds, after SupplierLoadWaitMilliseconds at most (a wait that ends so
// is logged at warning level). Raises EServerStopping at its next check once the host has begun
// to stop while the loading is still in progress: the caller answers that, within the host's stop.
void WaitingForSupplierLoad();

} // namespace ombrel
