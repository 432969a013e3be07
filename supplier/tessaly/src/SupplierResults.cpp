/*
 * Keeps a search's result objects in a COM-style list, together with its error and statistics
 * objects. Methods that read or change the items hold FLock, and some call others while holding
 * it, so the lock must let the same thread take it again. Callers can use Lock and Unlock to keep
 * several calls together. Bad indexes and nil result pointers are answered with error codes, and
 * objects handed out carry a reference that the caller releases.
 */
#include "SupplierResults.h"

namespace tessaly {

using namespace supplier;

namespace {
// Adds the caller's reference; a nil entry is legal and comes back as nil.
IUnknown* NewReference(const ole::ComPtr<IUnknown>& item) {
    if (item)
        item->AddRef();
    return item.Get();
}
} // namespace

HRESULT TSupplierSearchResults::Get(int32_t index, IUnknown** item) {
    if (item == nullptr)
        return E_POINTER;
    // Held until the new reference is taken; otherwise another thread could delete the entry and
    // release the object in between.
    std::lock_guard guard(FLock);
    *item = nullptr;
    if (!Valid(index, FItems.size()))
        return E_INVALIDARG;
    *item = NewReference(FItems[static_cast<size_t>(index)]);
    return S_OK;
}

HRESULT TSupplierSearchResults::GetCapacity(int32_t* capacity) {
    if (capacity == nullptr)
        return E_POINTER;
    std::lock_guard guard(FLock);
    *capacity = static_cast<int32_t>(FItems.capacity());
    return S_OK;
}

HRESULT TSupplierSearchResults::GetCount(int32_t* count) {
    if (count == nullptr)
        return E_POINTER;
    std::lock_guard guard(FLock);
    *count = static_cast<int32_t>(FItems.size());
    return S_OK;
}

HRESULT TSupplierSearchResults::Put(int32_t index, IUnknown* item) {
    std::lock_guard guard(FLock);
    if (!Valid(index, FItems.size()))
        return E_INVALIDARG;
    FItems[static_cast<size_t>(index)] = ole::ComPtr<IUnknown>(item);
    return S_OK;
}

HRESULT TSupplierSearchResults::SetCapacity(int32_t capacity) {
    if (capacity < 0)
        return E_INVALIDARG;
    std::lock_guard guard(FLock);
    // reserve only grows the storage: a capacity below the present one changes nothing and drops
    // no items.
    FItems.reserve(static_cast<size_t>(capacity));
    return S_OK;
}

HRESULT TSupplierSearchResults::SetCount(int32_t count) {
    if (count < 0)
        return E_INVALIDARG;
    std::lock_guard guard(FLock);
    // Growing adds nil entries at the end; shrinking releases the entries cut off. Going from 2 to
    // 5 leaves entries 2 to 4 nil.
    FItems.resize(static_cast<size_t>(count));
    return S_OK;
}

HRESULT TSupplierSearchResults::Clear() {
    std::lock_guard guard(FLock);
    FItems.clear();
    return S_OK;
}

HRESULT TSupplierSearchResults::Delete(int32_t index) {
    std::lock_guard guard(FLock);
    if (!Valid(index, FItems.size()))
        return E_INVALIDARG;
    // Later entries move down by one, so indexes the caller kept beyond this one no longer fit.
    FItems.erase(FItems.begin() + index);
    return S_OK;
}

HRESULT TSupplierSearchResults::Exchange(int32_t index1, int32_t index2) {
    std::lock_guard guard(FLock);
    if (!Valid(index1, FItems.size()) || !Valid(index2, FItems.size()))
        return E_INVALIDARG;
    std::swap(FItems[static_cast<size_t>(index1)], FItems[static_cast<size_t>(index2)]);
    return S_OK;
}

HRESULT TSupplierSearchResults::First(IUnknown** item) { return Get(0, item); }

HRESULT TSupplierSearchResults::Last(IUnknown** item) {
    std::lock_guard guard(FLock);
    // The lock spans both reading the count and Get, so the last index cannot go stale between
    // them. An empty list asks for index -1.
    return Get(static_cast<int32_t>(FItems.size()) - 1, item);
}

HRESULT TSupplierSearchResults::IndexOf(IUnknown* item, int32_t* index) {
    if (index == nullptr)
        return E_POINTER;
    std::lock_guard guard(FLock);
    *index = -1;
    // Compares interface pointers as they are, so the same object reached through another
    // interface pointer may not be found. The first match wins, and nil finds the first nil entry.
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Get() == item) {
            *index = static_cast<int32_t>(i);
            break;
        }
    return S_OK;
}

HRESULT TSupplierSearchResults::Add(IUnknown* item, int32_t* index) {
    std::lock_guard guard(FLock);
    FItems.emplace_back(item);
    // The index is optional; it is read under the same lock, so it belongs to the item just added.
    if (index != nullptr)
        *index = static_cast<int32_t>(FItems.size()) - 1;
    return S_OK;
}

HRESULT TSupplierSearchResults::Insert(int32_t index, IUnknown* item) {
    std::lock_guard guard(FLock);
    // The bound is one larger than elsewhere, so that an index equal to the count appends: with
    // three items, 3 is a valid place.
    if (!Valid(index, FItems.size() + 1))
        return E_INVALIDARG;
    FItems.insert(FItems.begin() + index, ole::ComPtr<IUnknown>(item));
    return S_OK;
}

HRESULT TSupplierSearchResults::Remove(IUnknown* item, int32_t* index) {
    std::lock_guard guard(FLock);
    int32_t found = -1;
    // Search and erase share one hold of the lock, so the found index still names the same item.
    // Only the first match goes; without one, the caller gets -1 and S_OK.
    IndexOf(item, &found);
    if (found >= 0)
        FItems.erase(FItems.begin() + found);
    if (index != nullptr)
        *index = found;
    return S_OK;
}

HRESULT TSupplierSearchResults::Lock() {
    // Stays held after returning, so each Lock needs an Unlock on the same thread; until then
    // other threads wait in the list methods.
    FLock.lock();
    return S_OK;
}

HRESULT TSupplierSearchResults::Unlock() {
    FLock.unlock();
    return S_OK;
}

HRESULT TSupplierSearchResults::GetSourceRelationship(int32_t index, ISupplierSourceRelationship** item) {
    if (item == nullptr)
        return E_POINTER;
    std::lock_guard guard(FLock);
    *item = nullptr;
    if (!Valid(index, FItems.size()))
        return E_INVALIDARG;
    const ole::ComPtr<IUnknown>& entry = FItems[static_cast<size_t>(index)];
    // The query's result is not passed on: a nil entry or an object without this interface gives
    // nil with S_OK, so callers must test the pointer.
    if (entry)
        entry->QueryInterface(IID_ISupplierSourceRelationship, reinterpret_cast<void**>(item));
    return S_OK;
}

// Copying the pointer adds a reference and Detach hands that one to the caller, while the list
// keeps its own. Nil means no error object was set.
HRESULT TSupplierSearchResults::GetSearchError(IDispatch** error) {
    if (error == nullptr)
        return E_POINTER;
    *error = ole::ComPtr<IDispatch>(FSearchError).Detach();
    return S_OK;
}

HRESULT TSupplierSearchResults::GetSearchStatistics(IDispatch** statistics) {
    if (statistics == nullptr)
        return E_POINTER;
    *statistics = ole::ComPtr<IDispatch>(FSearchStatistics).Detach();
    return S_OK;
}

HRESULT TSupplierSearchResults::SetSearchError(IDispatch* error) {
    FSearchError = ole::ComPtr<IDispatch>(error);
    return S_OK;
}

HRESULT TSupplierSearchResults::SetSearchStatistics(IDispatch* statistics) {
    FSearchStatistics = ole::ComPtr<IDispatch>(statistics);
    return S_OK;
}

} // namespace tessaly
