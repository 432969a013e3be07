/*
 * Loads the supplier plug-ins a set delay after start-up, on a thread of its own, and takes the
 * result down at the end. InitializeUpdateManager handles the suppliers left in a call, then
 * creates the one watch-dog, whose constructor starts the thread. Execute waits out the delay,
 * builds a manager and hands it over through SetUpdateManager. FinalizeUpdateManager joins that
 * thread before it clears the manager.
 */
#include "_UpdateThread.h"

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/Log.h>
#include "SupplierCallMarkers.h"
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/server/XApp.h>
#include <ombrel/data/_Config.h>

#include <chrono>

namespace ombrel {

namespace {

std::unique_ptr<TPriceUpdateWatchDogThread> gWatchDog;
std::mutex gWatchDogLock;

} // namespace

TPriceUpdateWatchDogThread::TPriceUpdateWatchDogThread(std::string SuppliersFolder,
                                                       const TPriceRefreshSettings& Settings)
    : FSuppliersFolder(std::move(SuppliersFolder)), FSettings(Settings) {
    // In process from creation, so a supplier list asked for right after the start waits.
    SetSupplierLoadInProcess(true);
    FThread = std::thread([this] { Execute(); });
}

TPriceUpdateWatchDogThread::~TPriceUpdateWatchDogThread() {
    {
        // Set under the lock, so the signal cannot fall between Execute's check of the flag and
        // its going to sleep.
        std::lock_guard Guard(FLock);
        FSignalled = true;
    }
    FEvent.notify_all();
    if (FThread.joinable())
        FThread.join();
}

void TPriceUpdateWatchDogThread::Execute() {
    ContextStack().Initialize("TPriceUpdateWatchDogThread");
    {
        ContextScope Scope("TPriceUpdateWatchDogThread.Execute");
        bool Stopped;
        {
            std::unique_lock Guard(FLock);
            // Gives the flag's value: true as soon as a stop is signalled, false once the full
            // delay has passed without one.
            Stopped = FEvent.wait_for(Guard, std::chrono::milliseconds(FSettings.WatchDogDelayMilliseconds),
                                      [this] { return FSignalled; });
        }
        if (!Stopped) {
            try {
                auto Manager = std::make_unique<TUpdateThreadManager>(FSettings);
                Manager->LoadSupplierPlugins(FSuppliersFolder);
                // Handed over only after loading succeeded; if loading throws, the unique_ptr
                // frees the half-loaded manager and none is set.
                SetUpdateManager(std::move(Manager));
            } catch (const std::exception& E) {
                Logger().Error(E, "Failed to load Ombrel plugins.#13#10");
            }
        }
    }
    ContextStack().Finalize();
    FInProcess = false;
    // Reached after a stop and after a failed load too, since whoever waits for the supplier list
    // would otherwise go on waiting.
    SetSupplierLoadInProcess(false);
}

void InitializeUpdateManager() {
    ContextScope Scope("InitializeUpdateManager");
    if (const TSupplierCallMarkers* Markers = SupplierCallMarkers())
        DisableSuppliersLeftInCall(*Markers);
    std::lock_guard Guard(gWatchDogLock);
    if (!gWatchDog) {
        // A copy, so the adjusted lease period reaches the watch-dog without changing the
        // process-wide settings.
        TPriceRefreshSettings Settings = PriceRefreshSettings();
        Settings.LeasePeriodMilliseconds = PriceRefreshLeasePeriodMilliseconds(Settings.LeasePeriodMilliseconds);
        gWatchDog =
            std::make_unique<TPriceUpdateWatchDogThread>(XApp().GetYarquenResourceFolder() + "/Suppliers/", Settings);
    }
}

void FinalizeUpdateManager() {
    ContextScope Scope("FinalizeUpdateManager");
    try {
        std::unique_ptr<TPriceUpdateWatchDogThread> WatchDog;
        {
            std::lock_guard Guard(gWatchDogLock);
            // Only the pointer moves under the lock; the join, which may last as long as a running
            // load, happens after its release.
            WatchDog = std::move(gWatchDog);
        }
        WatchDog.reset();
        SetUpdateManager(nullptr);
    } catch (const std::exception& E) {
        RaiseError("Failed to finalize UpdateManager", E);
    }
}

} // namespace ombrel
