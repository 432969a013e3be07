#pragma once
// The update manager as the web methods that list suppliers see it: the suppliers it registered
// while loading the plug-ins, and the wait for that loading to end. The loading itself (the
// watchdog that builds the manager) hands its manager and its progress over through
// SetUpdateManager and SetSupplierLoadInProcess.
//
// Ownership: the module owns the manager. Threads: the manager is set by the loading thread
// before request threads ask it and freed at shut-down after they stopped; request threads read
// it and the progress flag without locks.

#include <memory>
#include <string_view>

#include <ombrel/_SupplierList.h>

namespace ombrel {

class TUpdateThreadManager {
public:
    // True when a supplier of exactly that name (letter case counts) was registered.
    bool IsRegisteredSupplier(std::string_view SupplierName) const;
    TSupplierList& SupplierList() { return FSupplierList; }

private:
    TSupplierList FSupplierList;
};

// The update manager, or null while none exists (before the loading made one, after it failed,
// after shut-down).
TUpdateThreadManager* UpdateManager();
// Takes over the manager the loading built (null frees the current one).
void SetUpdateManager(std::unique_ptr<TUpdateThreadManager> Manager);

// Whether the supplier loading is in progress.
bool NeedWaitLazyLoading();
void SetSupplierLoadInProcess(bool InProcess);
// Returns once the supplier loading is no longer in progress, checking every second, after
// 120 s at most.
void WaitingForSupplierLoad();

} // namespace ombrel
