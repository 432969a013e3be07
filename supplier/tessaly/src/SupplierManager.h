// The object behind a manager handle: finds supplier plug-ins in a folder (or takes one library),
// loads them, keeps each supplier's typed ISupplier in load order with a dictionary by name, and
// searches every enabled supplier in parallel.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <supplier/SupplierInterfaces.h>

#include "ResultList.h"

namespace tessaly {

using TSupplierRef = ole::ComPtr<supplier::ISupplier>;

// The suppliers of a manager in registration order; the list holds one reference to each.
class TSupplierList {
public:
    size_t Count() const { return FItems.size(); }
    const TSupplierRef& operator[](size_t index) const { return FItems[index]; }
    TSupplierRef& operator[](size_t index) { return FItems[index]; }
    void Add(TSupplierRef supplier) { FItems.push_back(std::move(supplier)); }
    // The first supplier whose source name equals name without regard to ASCII case, or nil.
    TSupplierRef ByName(std::u16string_view name) const;

private:
    std::vector<TSupplierRef> FItems;
};

// Lines of a supplier name filter; no filter matches every supplier.
using TNameFilter = std::vector<std::u16string>;

// Walks a folder: the files matching mask (case ignored) in case-insensitive name order, then,
// when recursive, each subfolder the same way in case-insensitive name order; symbolic links to
// folders are not followed. A callback answering false shows "Error Processing File" with the
// path and skips the rest of that folder (silent: the whole walk ends with false).
bool ForEachFileInFolder(const std::string& mask, const std::string& folder, bool recursive, bool silent,
                         const std::function<bool(const std::string&)>& callback);

class TSupplierManager {
public:
    // Over every plug-in found under the folder.
    explicit TSupplierManager(const std::string& folder);
    // Over one plug-in library; with a non-empty brand name only that brand.
    TSupplierManager(const std::string& supplierLib, const std::u16string& brandName);
    ~TSupplierManager();
    TSupplierManager(const TSupplierManager&) = delete;
    TSupplierManager& operator=(const TSupplierManager&) = delete;

    int32_t SupplierCount() const { return static_cast<int32_t>(FSupplierSourceList.Count()); }
    // Nil outside 0 to count-1.
    TSupplierRef GetSupplier(int32_t index) const;
    // By the name upper-cased in the ASCII range, or nil.
    TSupplierRef GetSupplierSourceByName(std::u16string_view name) const;
    int32_t EnabledSupplierCount() const;
    const TSupplierList& Suppliers() const { return FSupplierSourceList; }

    // Replaces entry index (raises outside the list) and renumbers every order position.
    void SetSupplier(int32_t index, TSupplierRef supplier);
    // Hands every supplier the empty options text, which makes it re-read its configuration.
    void ReloadPrefenrecesForAllSuppliers();

    // Synchronous searches (window handle 0): the records of every enabled supplier, supplier by
    // supplier. The supplier-part-number search answers nil for a supplier name that is not
    // registered.
    std::unique_ptr<TSearchResultList> SearchByKeyword(const std::u16string& keywords, int32_t recordCount,
                                                       int32_t startRecord, uint8_t searchFilters,
                                                       const TNameFilter* supplierFilters);
    std::unique_ptr<TSearchResultList> SearchBySupplierPartNumber(const std::u16string& supplierName,
                                                                  const std::u16string& supplierPartNumber,
                                                                  uint8_t skipOptions);
    std::unique_ptr<TSearchResultList> SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber);

    // With a window handle the suppliers report to that window themselves and nil is answered;
    // with 0 these are the searches above.
    std::unique_ptr<TSearchResultList> BackgroundSearchByKeyword(const std::u16string& keywords, int32_t recordCount,
                                                                 int32_t startRecord, uint8_t searchFilters,
                                                                 supplier::TWindowHandle handle,
                                                                 const TNameFilter* supplierFilters);
    std::unique_ptr<TSearchResultList> BackgroundSearchBySupplierPartNumber(const std::u16string& supplierName,
                                                                            const std::u16string& supplierPartNumber,
                                                                            uint8_t skipOptions,
                                                                            supplier::TWindowHandle handle);
    std::unique_ptr<TSearchResultList>
    BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                             supplier::TWindowHandle handle);

private:
    void LoadFromFolder(const std::string& folder);
    void LoadSingleLibrary(const std::string& supplierLib, const std::u16string& brandName);
    bool LoadSupplierLibrary(const std::string& fileName, const TNameFilter& brandFilter);
    TSupplierRef CreateManagedSupplier(const std::string& fileName);
    bool RegisterSupplier(TSupplierRef supplier);

    TSupplierList FSupplierSourceList;
    std::map<std::u16string, TSupplierRef> FSupplierSourceDict;
};

// The supplier's source name; raises when the supplier fails to answer.
std::u16string SupplierSourceName(const TSupplierRef& supplier);
// The name upper-cased in the ASCII range (a to z only).
std::u16string SupplierKey(std::u16string_view name);
// Whether two names are equal without regard to ASCII case.
bool SameSupplierName(std::u16string_view a, std::u16string_view b);

} // namespace tessaly
