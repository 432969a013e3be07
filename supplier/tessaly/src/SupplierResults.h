// The supplier system's own result set: the holder that wraps the single item a
// supplier-part-number search returns, so every search's results are walked the same way.
// It has no dispatch face and no SDK bridge.
#pragma once

#include <mutex>
#include <vector>

#include <supplier/SupplierInterfaces.h>

namespace tessaly {

class TSupplierSearchResults : public ole::ComObject<supplier::ISupplierSearchResults> {
public:
    HRESULT Get(int32_t index, IUnknown** item) override;
    HRESULT GetCapacity(int32_t* capacity) override;
    HRESULT GetCount(int32_t* count) override;
    HRESULT Put(int32_t index, IUnknown* item) override;
    HRESULT SetCapacity(int32_t capacity) override;
    HRESULT SetCount(int32_t count) override;
    HRESULT Clear() override;
    HRESULT Delete(int32_t index) override;
    HRESULT Exchange(int32_t index1, int32_t index2) override;
    HRESULT First(IUnknown** item) override;
    HRESULT IndexOf(IUnknown* item, int32_t* index) override;
    HRESULT Add(IUnknown* item, int32_t* index) override;
    HRESULT Insert(int32_t index, IUnknown* item) override;
    HRESULT Last(IUnknown** item) override;
    HRESULT Remove(IUnknown* item, int32_t* index) override;
    HRESULT Lock() override;
    HRESULT Unlock() override;
    HRESULT GetSourceRelationship(int32_t index, supplier::ISupplierSourceRelationship** item) override;
    HRESULT GetSearchError(IDispatch** error) override;
    HRESULT GetSearchStatistics(IDispatch** statistics) override;
    HRESULT SetSearchError(IDispatch* error) override;
    HRESULT SetSearchStatistics(IDispatch* statistics) override;

private:
    bool Valid(int32_t index, size_t size) const { return index >= 0 && static_cast<size_t>(index) < size; }

    std::recursive_mutex FLock;
    std::vector<ole::ComPtr<IUnknown>> FItems;
    ole::ComPtr<IDispatch> FSearchError;
    ole::ComPtr<IDispatch> FSearchStatistics;
};

} // namespace tessaly
