// Drives Supplier_ODBC.so as a host does: loads the library, creates suppliers through its
// exports and calls them and their results by dispatch identifier.
#pragma once

#include <ole/ole.h>
#include <supplier/DispCall.h>
#include <supplier/DispIds.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillon::test {

class PluginLibrary {
public:
    PluginLibrary();
    ~PluginLibrary();
    HRESULT BrandCount(int32_t* count) const;
    HRESULT Source(int32_t brandIndex, BSTR* name) const;
    // A new supplier (the carrier's spare integer is checked to stay unwritten).
    ole::ComPtr<IDispatch> NewSupplier() const;

private:
    void* handle_;
    HRESULT (*brandCount_)(int32_t*);
    HRESULT (*source_)(int32_t, BSTR*);
    HRESULT (*factory_)(int32_t, void*);
};

// What a result item answers, in UTF-8.
struct ItemView {
    std::string supplierName, supplierSource, supplierPartNumber, manufacturerName, manufacturerPartNumber, description,
        currency, photoUrl;
    int32_t quantity = 0;
    std::vector<std::pair<std::string, int32_t>> prices;
    std::vector<std::string> parameters; // "name=value"
    std::vector<std::pair<std::string, int32_t>> availability;
};

std::string DispUtf8(IDispatch* object, DISPID id);
ItemView ReadItem(IDispatch* item);
std::vector<ItemView> ReadResults(IDispatch* results);

// The supplier's searches with no set arguments, category or window.
void SetOptions(IDispatch* supplier, const std::string& options);
ole::ComPtr<IDispatch> SearchByKeyword(IDispatch* supplier, const std::string& keywords, int32_t count = 10,
                                       int32_t start = 1);
ole::ComPtr<IDispatch> SearchByManufacturerPartNumber(IDispatch* supplier, const std::string& mpn);
ole::ComPtr<IDispatch> SearchBySupplierPartNumber(IDispatch* supplier, const std::string& spn);

} // namespace quillon::test
