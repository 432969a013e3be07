#pragma once
// What the catalogue keeps per supplier GUID for the life of the process: the plug-in file that
// serves the supplier (stored by the plug-in loading) and its options row (loaded from the
// catalogue on demand, refreshed whenever GetSupplierInfo reads the row). A supplier whose
// options say Interval 2147483647 is a live-mode supplier.
//
// Ownership: the cache owns its entries and each entry its options; entries are never removed,
// one per distinct GUID asked for (GUIDs compared exactly, letter case counts). Callers get
// copies, never an entry's own objects.
//
// Threads: every operation may be called from any thread; one shared_mutex guards the entries.
// Each public operation takes the lock once; LoadSupplierInfo runs without it (a database read
// that stores through UpSertOptions).

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/catalogue/CAT_Records.h>

namespace ombrel {

// The largest refresh interval, which marks a live-mode supplier.
inline constexpr std::int32_t cLiveModeInterval = 2147483647;

// One supplier's entry: nil options and an empty path until stored.
class TSupplierCacheInfo {
public:
    explicit TSupplierCacheInfo(std::string_view SupplierGUID) : FSupplierGUID(SupplierGUID) {}

    const CAT_SupplierOptions* Options() const { return FOptions.get(); }
    const std::string& Path() const { return FPath; }
    const std::string& SupplierGUID() const { return FSupplierGUID; }

private:
    friend class TSupplierCache;
    TOwned<CAT_SupplierOptions> FOptions;
    std::string FPath;
    std::string FSupplierGUID;
};

class TSupplierCache {
public:
    TSupplierCache() = default;
    TSupplierCache(const TSupplierCache&) = delete;
    TSupplierCache& operator=(const TSupplierCache&) = delete;
    ~TSupplierCache();

    // Whether an entry for the GUID exists (adds none).
    bool HasItem(std::string_view SupplierGUID) const;
    // Stores the plug-in file of a supplier.
    void UpSertPath(std::string_view SupplierGUID, std::string_view Path);
    // Stores a copy of Options under Options.SupplierGUID; the caller keeps its record.
    void UpSertOptions(const CAT_SupplierOptions& Options);
    // The stored path, empty when none was stored (the entry is added when absent).
    std::string GetPathBySupplierGUID(std::string_view SupplierGUID);
    // A copy of the stored options, or null (the entry is added when absent).
    TOwned<CAT_SupplierOptions> GetOptionsBySupplierGUID(std::string_view SupplierGUID);
    // Reads the supplier and its options from the catalogue (GetSupplierInfo): true when an
    // active supplier of that GUID exists. Database errors pass to the caller.
    bool LoadSupplierInfo(std::string_view SupplierGUID);
    // True when the supplier's options, loaded first when none are stored, say live mode.
    bool IsLiveMode(std::string_view SupplierGUID);
    // The number of entries.
    std::size_t Count() const;

private:
    // These assume the caller holds the lock (shared for the first, exclusive for the second).
    TSupplierCacheInfo* GetItemByGuid(std::string_view SupplierGUID) const;
    TSupplierCacheInfo* GetValidItemByGuid(std::string_view SupplierGUID);

    mutable std::shared_mutex FDataSync;
    std::vector<std::unique_ptr<TSupplierCacheInfo>> FList;
};

// The process's cache, made on the first call (safe when threads make it at the same time).
TSupplierCache& SupplierCache();
// Module finalisation: frees the cache when it was made.
void Finalize_SupplierCache();

} // namespace ombrel
