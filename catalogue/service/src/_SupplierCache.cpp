/*
 * Keeps one entry per supplier GUID, with its path and a copy of its options, in a list shared by
 * the whole process. GetItemByGuid and GetValidItemByGuid take no lock themselves; the public
 * methods hold FDataSync around them, shared for pure reads and exclusive where an entry may be
 * added. Records go in and out as copies, so no caller holds a pointer into the list.
 */
#include <ombrel/catalogue/_SupplierCache.h>

#include <ombrel/runtime/LibraryInstance.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>

namespace ombrel {

namespace {

constinit TLibraryInstance<TSupplierCache> gSupplierCache;

TOwned<CAT_SupplierOptions> CopyOf(const CAT_SupplierOptions& Options) {
    TOwned<CAT_SupplierOptions> Copy = New<CAT_SupplierOptions>();
    Options.CopyTo(Copy.get());
    return Copy;
}

} // namespace

TSupplierCache::~TSupplierCache() {
    std::unique_lock Guard(FDataSync);
    FList.clear();
}

TSupplierCacheInfo* TSupplierCache::GetItemByGuid(std::string_view SupplierGUID) const {
    for (const auto& Item : FList)
        if (Item->FSupplierGUID == SupplierGUID)
            return Item.get();
    return nullptr;
}

// Needs the exclusive lock, since an unknown GUID is appended. The pointer survives later
// additions because each entry is allocated on its own.
TSupplierCacheInfo* TSupplierCache::GetValidItemByGuid(std::string_view SupplierGUID) {
    if (TSupplierCacheInfo* Item = GetItemByGuid(SupplierGUID))
        return Item;
    FList.push_back(std::make_unique<TSupplierCacheInfo>(SupplierGUID));
    return FList.back().get();
}

bool TSupplierCache::HasItem(std::string_view SupplierGUID) const {
    std::shared_lock Guard(FDataSync);
    return GetItemByGuid(SupplierGUID) != nullptr;
}

void TSupplierCache::UpSertPath(std::string_view SupplierGUID, std::string_view Path) {
    std::unique_lock Guard(FDataSync);
    GetValidItemByGuid(SupplierGUID)->FPath = Path;
}

void TSupplierCache::UpSertOptions(const CAT_SupplierOptions& Options) {
    // The copy is made outside the lock; readers then see the old or the new record, whole.
    TOwned<CAT_SupplierOptions> Copy = CopyOf(Options);
    std::unique_lock Guard(FDataSync);
    GetValidItemByGuid(Options.SupplierGUID)->FOptions = std::move(Copy);
}

// Takes the exclusive lock although it reads: asking for an unknown GUID adds an entry for it.
std::string TSupplierCache::GetPathBySupplierGUID(std::string_view SupplierGUID) {
    std::unique_lock Guard(FDataSync);
    return GetValidItemByGuid(SupplierGUID)->FPath;
}

// Null when the entry has no options yet.
TOwned<CAT_SupplierOptions> TSupplierCache::GetOptionsBySupplierGUID(std::string_view SupplierGUID) {
    std::unique_lock Guard(FDataSync);
    const TSupplierCacheInfo* Item = GetValidItemByGuid(SupplierGUID);
    return Item->FOptions ? CopyOf(*Item->FOptions) : nullptr;
}

// The interval and options text are dropped; IsLiveMode only needs the result and then looks in
// the cache again.
bool TSupplierCache::LoadSupplierInfo(std::string_view SupplierGUID) {
    TActionRequest Request;
    Request.SetAccessControl(std::make_unique<TAccessControl_None>());
    std::int32_t Interval = 0;
    std::string Options;
    return GetSupplierInfo(Request, SupplierGUID, Interval, Options);
}

// No lock is held during the load, so other threads can use the cache meanwhile. A supplier still
// without options counts as not live.
bool TSupplierCache::IsLiveMode(std::string_view SupplierGUID) {
    TOwned<CAT_SupplierOptions> Options = GetOptionsBySupplierGUID(SupplierGUID);
    if (!Options && LoadSupplierInfo(SupplierGUID))
        Options = GetOptionsBySupplierGUID(SupplierGUID);
    return Options && Options->Interval == cLiveModeInterval;
}

std::size_t TSupplierCache::Count() const {
    std::shared_lock Guard(FDataSync);
    return FList.size();
}

TSupplierCache& SupplierCache() { return gSupplierCache.Get(); }

void Finalize_SupplierCache() { gSupplierCache.Take(); }

} // namespace ombrel
