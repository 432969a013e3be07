#include <ombrel/_UpdateThread.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ombrel {

namespace {

std::atomic<TUpdateThreadManager*> gUpdateManager{nullptr};
std::atomic<bool> gSupplierLoadInProcess{false};

constexpr std::chrono::milliseconds cSupplierLoadWait{120000};
constexpr std::chrono::milliseconds cSupplierLoadPoll{1000};

} // namespace

bool TUpdateThreadManager::IsRegisteredSupplier(std::string_view SupplierName) const {
    return FSupplierList.Get_SupplierByName(SupplierName) != nullptr;
}

TUpdateThreadManager* UpdateManager() { return gUpdateManager.load(); }

void SetUpdateManager(std::unique_ptr<TUpdateThreadManager> Manager) {
    delete gUpdateManager.exchange(Manager.release());
}

bool NeedWaitLazyLoading() { return gSupplierLoadInProcess.load(); }

void SetSupplierLoadInProcess(bool InProcess) { gSupplierLoadInProcess = InProcess; }

void WaitingForSupplierLoad() {
    const auto Start = std::chrono::steady_clock::now();
    while (NeedWaitLazyLoading()) {
        std::this_thread::sleep_for(cSupplierLoadPoll);
        if (std::chrono::steady_clock::now() - Start >= cSupplierLoadWait)
            break;
    }
}

} // namespace ombrel
