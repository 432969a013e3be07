#pragma once
// The process-wide holder of the configured data source, file storage and access-control
// manager, each made from LocalOrrin.ini on first use and kept afterwards.
//
// Ownership: the manager shares each installed object with its callers (std::shared_ptr). A
// caller that makes data connections from a data source keeps the data source's pointer at
// least as long as those connections live; replacing the data source then never frees one that
// is still in use.
//
// Threads: any thread may call every operation. One lock guards the three fields; each lazy
// load runs outside it, one load of a kind at a time: a caller that finds a load of that kind
// running waits for it and takes its outcome (the object, or the failure) instead of loading
// again. A failed load installs nothing, so a later call tries the configuration again.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/api/_jrv_AccessControl_Abstract.h>
#include <ombrel/api/_jrv_DataSource_Abstract.h>
#include <ombrel/api/_jrv_FileStorage_Abstract.h>

namespace ombrel {

// The message DataSource raises when no data source can be had.
inline constexpr std::string_view cInvalidDataSourceMessage = "Invalid connection to data source.";
inline constexpr std::string_view cInvalidAccessControlMessage = "Invalid connection to access control manager.";

// A kind of provider the manager can make, by the name the configuration gives it
// ("DataSourceType", "FileStorageType"; compared ignoring ASCII case).
template <class T>
struct TDataProviderKind {
    std::string_view Name;
    std::function<std::unique_ptr<T>()> Make;
};

struct TDataProviderKinds {
    std::vector<TDataProviderKind<TDataSource_Abstract>> DataSources;
    std::vector<TDataProviderKind<TFileStorage_Abstract>> FileStorages;
};

// A new provider of the kind named (ignoring ASCII case), or null for a name of no kind.
template <class T>
std::unique_ptr<T> MakeDataProvider(const std::vector<TDataProviderKind<T>>& Kinds, std::string_view Name) {
    for (const auto& Kind : Kinds)
        if (StringsEqual(Kind.Name, Name))
            return Kind.Make();
    return nullptr;
}

class TConnectionManager {
public:
    explicit TConnectionManager(TDataProviderKinds Kinds);
    TConnectionManager(const TConnectionManager&) = delete;
    TConnectionManager& operator=(const TConnectionManager&) = delete;
    virtual ~TConnectionManager() = default;

    // Installs each object given (releasing the one it replaces), then SaveConfig.
    virtual void SetDataProviders(std::unique_ptr<TDataSource_Abstract> DataSource,
                                  std::unique_ptr<TFileStorage_Abstract> FileStorage,
                                  std::unique_ptr<TAccessControlManager_Abstract> AccessManager);
    // Each logs that it tests, asks for its object and logs a missing one or the exception.
    virtual void TestDataSourceConnection();
    virtual void TestFileStorageConnection();
    virtual void TestAccessControlConnection();
    // The data source, loaded on first use; raises Exception cInvalidDataSourceMessage when
    // none can be had.
    virtual std::shared_ptr<TDataSource_Abstract> DataSource();
    // The file storage, loaded on first use; null when none can be had.
    virtual std::shared_ptr<TFileStorage_Abstract> FileStorage();
    // The access-control manager, made on first use (always the permissive one).
    virtual std::shared_ptr<TAccessControlManager_Abstract> AccessControlManager();
    // DataSource, then AccessControlManager: true when both can be had; otherwise false with
    // the exception's message in Error (emptied first).
    virtual bool CheckConnection(std::string& Error);
    // The three tests in order; the catalogue's start-up runs it once.
    virtual void TestConnection();
    // Why the last load of the data source gave none (the configuration, or the test's message);
    // empty when it gave one or none was tried.
    std::string DataSourceFailure() const;

    // Writes the sections "DataSource", "FileStorage" and "AccessControl" of the configuration
    // file from the installed objects, erasing the section of one not installed, and keeps
    // every other line. The file is replaced whole and readable by its owner only (it holds
    // passwords and keys); nothing of it is logged. Raises Exception when the file cannot be
    // read or written.
    void SaveConfig();
    std::string GetConfigPath() const;

    // The installed object, not loading it.
    std::shared_ptr<TDataSource_Abstract> GetDataSource() const;
    std::shared_ptr<TFileStorage_Abstract> GetFileStorage() const;
    std::shared_ptr<TAccessControlManager_Abstract> GetAccessManager() const;
    // Installs the object, releasing the one it replaces; null does nothing.
    void SetDataSource(std::unique_ptr<TDataSource_Abstract> Value);
    void SetFileStorage(std::unique_ptr<TFileStorage_Abstract> Value);
    void SetAccessManager(std::unique_ptr<TAccessControlManager_Abstract> Value);

private:
    // One installed object and the lock that lets one load of it run at a time.
    template <class T>
    struct TSlot {
        std::shared_ptr<T> Object; // guarded by FLock
        std::uint64_t Loads = 0;   // finished loads, guarded by FLock
        std::mutex LoadLock;
    };

    template <class T, class TLoad>
    std::shared_ptr<T> LoadOnce(TSlot<T>& Slot, TLoad Load);
    std::unique_ptr<TDataSource_Abstract> LoadDataSource();
    std::unique_ptr<TFileStorage_Abstract> LoadFileStorage();
    void SaveConfigLocked();

    TDataProviderKinds FKinds;
    TSlot<TDataSource_Abstract> FDataSource;
    TSlot<TFileStorage_Abstract> FFileStorage;
    TSlot<TAccessControlManager_Abstract> FAccessManager;
    std::string FDataSourceFailure; // guarded by FLock
    mutable std::mutex FLock;
};

// The kinds this build makes: the data sources of the four database kinds and the file
// storages it knows.
TDataProviderKinds BuiltInDataProviderKinds();

// The process's connection manager, made with the built-in kinds and owned by the global
// configuration (_jrv_GlobalConfig.h): made on first use (any thread), freed at shut-down.
TConnectionManager& GetConnectionManager();

} // namespace ombrel
