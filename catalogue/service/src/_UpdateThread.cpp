#include "_UpdateThread.h"

#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/catalogue/SupplierPriceUpdateThread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace ombrel {

namespace {

std::atomic<TUpdateThreadManager*> gUpdateManager{nullptr};
std::atomic<bool> gSupplierLoadInProcess{false};

namespace fs = std::filesystem;

// Keeps a thread that did not end in time: its object must outlive it, so it is never freed.
void AbandonThread(std::unique_ptr<TBackgroundThread> Thread) {
    static std::mutex Lock;
    static auto* const Abandoned = new std::vector<std::unique_ptr<TBackgroundThread>>;
    std::lock_guard Guard(Lock);
    Abandoned->push_back(std::move(Thread));
}

bool IsSupplierPluginName(const std::string& Name) {
    const std::string Upper = UpperCase(Name);
    return Upper.size() >= 12 && Upper.starts_with("SUPPLIER_") && Upper.ends_with(".SO");
}

bool LessIgnoringCase(const std::string& A, const std::string& B) {
    const std::string UpperA = UpperCase(A), UpperB = UpperCase(B);
    return UpperA != UpperB ? UpperA < UpperB : A < B;
}

void WalkSupplierFolder(const std::string& Folder, std::vector<std::string>& Plugins) {
    std::vector<std::string> Files, Folders;
    std::error_code Error;
    for (fs::directory_iterator It(Folder, Error), End; !Error && It != End; It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        std::error_code EntryError;
        if (It->is_symlink(EntryError)) {
            // A link to a folder is never followed; a link to a file counts as the file.
            if (!It->is_directory(EntryError) && !EntryError && IsSupplierPluginName(Name))
                Files.push_back(Name);
        } else if (It->is_directory(EntryError)) {
            Folders.push_back(Name);
        } else if (IsSupplierPluginName(Name)) {
            Files.push_back(Name);
        }
    }
    std::sort(Files.begin(), Files.end(), LessIgnoringCase);
    std::sort(Folders.begin(), Folders.end(), LessIgnoringCase);
    for (const std::string& Name : Files)
        Plugins.push_back(Folder + Name);
    for (const std::string& Name : Folders)
        WalkSupplierFolder(Folder + Name + "/", Plugins);
}

} // namespace

TUpdateThreadManager::TUpdateThreadManager(const TPriceRefreshSettings& Settings) : FSettings(Settings) {}

TUpdateThreadManager::~TUpdateThreadManager() {
    // No take-over wakes the refresh threads while they stop.
    FLeaseThread.reset();
    // All threads stop their current work together; each is signalled, then joined and freed. A
    // thread still inside a plug-in at the common deadline is left running (and never freed), so
    // that a plug-in that hangs does not hold the shut-down.
    for (const auto& Thread : FThreadList)
        Thread->Terminate();
    for (const auto& Thread : FThreadList)
        Thread->Stop();
    const auto Deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(FSettings.SupplierCallTimeoutMilliseconds);
    for (auto& Thread : FThreadList) {
        if (!Thread->WaitUntil(Deadline)) {
            const auto* Refresh = dynamic_cast<const TSupplierPriceUpdateThread*>(Thread.get());
            Logger().Error("The refresh thread of supplier %s did not end within %d ms and was left running",
                           {Refresh ? Refresh->SupplierName() : std::string(Thread->ClassName()),
                            FSettings.SupplierCallTimeoutMilliseconds});
            AbandonThread(std::move(Thread));
        }
        Thread.reset();
    }
    FThreadList.clear();
    // A thread left running sees the lease released before it writes again.
    if (FLease)
        ReleaseLease(*FLease);
}

void TUpdateThreadManager::WakeRefreshThreads() {
    std::lock_guard Guard(FThreadListLock);
    for (const auto& Thread : FThreadList)
        Thread->Wake();
}

bool TUpdateThreadManager::IsRegisteredSupplier(std::string_view SupplierName) const {
    return FSupplierList.Get_SupplierByName(SupplierName) != nullptr;
}

std::vector<std::string> CollectSupplierPlugins(const std::string& Folder) {
    std::vector<std::string> Plugins;
    WalkSupplierFolder(Folder.ends_with('/') ? Folder : Folder + "/", Plugins);
    return Plugins;
}

TUpdateThreadManager* UpdateManager() { return gUpdateManager.load(); }

void SetUpdateManager(std::unique_ptr<TUpdateThreadManager> Manager) {
    delete gUpdateManager.exchange(Manager.release());
}

bool NeedWaitLazyLoading() { return gSupplierLoadInProcess.load(); }

void SetSupplierLoadInProcess(bool InProcess) { gSupplierLoadInProcess = InProcess; }

void WaitingForSupplierLoad() {
    const TPriceRefreshSettings& Settings = PriceRefreshSettings();
    const std::int64_t Start = MonotonicMilliseconds();
    while (NeedWaitLazyLoading()) {
        if (ServerSettings().Stopping)
            throw EServerStopping();
        std::this_thread::sleep_for(std::chrono::milliseconds(Settings.SupplierLoadPollMilliseconds));
        if (MonotonicMilliseconds() - Start >= Settings.SupplierLoadWaitMilliseconds) {
            Logger().Warn("Supplier loading still in progress after %d ms; the call goes on without it",
                          {Settings.SupplierLoadWaitMilliseconds});
            break;
        }
    }
}

} // namespace ombrel
