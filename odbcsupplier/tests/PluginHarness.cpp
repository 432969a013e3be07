/*
 * Loads the plug-in library, resolves its three exports and wraps calls by dispatch identifier in
 * plain C++ functions. A test makes a supplier, gives it options, searches, and turns the results
 * into ItemView values that hold no references to the plug-in. Failures to load, to find an export
 * or to create a supplier are thrown as runtime_error, so a test stops at the cause.
 */
#include "PluginHarness.h"

#include <dlfcn.h>

#include <stdexcept>

namespace quillon::test {

using namespace supplier;

namespace {
template <class F>
F Symbol(void* handle, const char* name) {
    void* p = dlsym(handle, name);
    if (p == nullptr)
        throw std::runtime_error(std::string("missing export ") + name);
    return reinterpret_cast<F>(p);
}
} // namespace

// RTLD_NOW resolves the library's undefined functions here, so an unresolved one fails the load
// and not a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
PluginLibrary::PluginLibrary() : handle_(dlopen(QUILLON_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr)
        throw std::runtime_error(dlerror());
    brandCount_ = Symbol<HRESULT (*)(int32_t*)>(handle_, "SupplierBrandCount");
    source_ = Symbol<HRESULT (*)(int32_t, BSTR*)>(handle_, "SupplierSource");
    factory_ = Symbol<HRESULT (*)(int32_t, void*)>(handle_, "SupplierFactory");
}

// The code of the suppliers and results lives in the library, so they must be released before this
// runs. Tests declare the PluginLibrary first, which destroys it last.
PluginLibrary::~PluginLibrary() { dlclose(handle_); }

HRESULT PluginLibrary::BrandCount(int32_t* count) const { return brandCount_(count); }
HRESULT PluginLibrary::Source(int32_t brandIndex, BSTR* name) const { return source_(brandIndex, name); }

ole::ComPtr<IDispatch> PluginLibrary::NewSupplier() const {
    // The factory gets only an untyped pointer to this carrier. The integer behind the interface
    // pointer starts with a known pattern, so a write to it shows up in the check below.
    struct {
        IDispatch* dispatch = nullptr;
        int32_t spare = 0x5A5A5A5A;
    } carrier;
    if (factory_(0, &carrier) != S_OK || carrier.dispatch == nullptr)
        throw std::runtime_error("SupplierFactory failed");
    if (carrier.spare != 0x5A5A5A5A)
        throw std::runtime_error("SupplierFactory wrote the spare integer");
    // Attach takes over the reference the factory handed out, without adding another.
    return ole::ComPtr<IDispatch>::Attach(carrier.dispatch);
}

std::string DispUtf8(IDispatch* object, DISPID id) { return ole::Bstr::Attach(DispText(object, id)).Utf8(); }

ItemView ReadItem(IDispatch* item) {
    ItemView v;
    v.supplierName = DispUtf8(item, DISPID_Item_GetState_SupplierName);
    v.supplierSource = DispUtf8(item, DISPID_Item_GetState_SupplierSource);
    v.supplierPartNumber = DispUtf8(item, DISPID_Item_GetState_SupplierPartNumber);
    v.manufacturerName = DispUtf8(item, DISPID_Item_GetState_ManufacturerName);
    v.manufacturerPartNumber = DispUtf8(item, DISPID_Item_GetState_ManufacturerPartNumber);
    v.description = DispUtf8(item, DISPID_Item_GetState_Description);
    v.currency = DispUtf8(item, DISPID_Item_GetState_Currency);
    v.photoUrl = DispUtf8(item, DISPID_Item_GetState_ProductPhotoURL);
    v.quantity = DispInteger(item, DISPID_Item_GetState_QuantityInStock);
    // The count is read once, before the first pass, and indexes start at 0. Prices, parameters
    // and availability all follow this pattern.
    for (int32_t i = 0, n = DispInteger(item, DISPID_Item_GetState_UnitPriceCount); i < n; ++i) {
        // A price is kept as text beside the quantity from which it applies, so the comparison
        // involves no rounding.
        v.prices.emplace_back(ole::Bstr::Attach(DispText(item, DISPID_Item_GetState_UnitPrice, i)).Utf8(),
                              DispInteger(item, DISPID_Item_GetState_BreakQuantity, i));
    }
    for (int32_t i = 0, n = DispInteger(item, DISPID_Item_GetState_ParametersCount); i < n; ++i) {
        auto p = DispObject(item, DISPID_Item_GetState_ParameterAt, i);
        v.parameters.push_back(DispUtf8(p.Get(), DISPID_Parameter_GetState_Name) + "=" +
                               DispUtf8(p.Get(), DISPID_Parameter_GetState_Value));
    }
    for (int32_t i = 0, n = DispInteger(item, DISPID_Item_GetState_AvailabilityCount); i < n; ++i) {
        v.availability.emplace_back(
            ole::Bstr::Attach(DispText(item, DISPID_Item_GetState_AvailabilityLeadTime, i)).Utf8(),
            DispInteger(item, DISPID_Item_GetState_AvailabilityQuantity, i));
    }
    return v;
}

std::vector<ItemView> ReadResults(IDispatch* results) {
    std::vector<ItemView> items;
    for (int32_t i = 0, n = DispInteger(results, DISPID_List_GetCount); i < n; ++i) {
        // The temporary that owns the item lives until the end of this statement, long enough for
        // ReadItem to copy everything out.
        items.push_back(ReadItem(DispObject(results, DISPID_Results_GetSourceRelationship, i).Get()));
    }
    return items;
}

void SetOptions(IDispatch* supplier, const std::string& options) {
    DispInvoke(supplier, DISPID_Supplier_SetState_Options, ole::Utf8ToUtf16(options));
}

ole::ComPtr<IDispatch> SearchByKeyword(IDispatch* supplier, const std::string& keywords, int32_t count, int32_t start) {
    // The casts give each null its interface type, IUnknown for the first and IDispatch for the
    // other two; a bare nullptr would carry none.
    return DispObject(supplier, DISPID_Supplier_SearchByKeyword, ole::Utf8ToUtf16(keywords), count, start,
                      static_cast<IUnknown*>(nullptr), static_cast<IDispatch*>(nullptr),
                      static_cast<IDispatch*>(nullptr));
}

ole::ComPtr<IDispatch> SearchByManufacturerPartNumber(IDispatch* supplier, const std::string& mpn) {
    return DispObject(supplier, DISPID_Supplier_SearchByManufacturerPartNumber, ole::Utf8ToUtf16(mpn));
}

ole::ComPtr<IDispatch> SearchBySupplierPartNumber(IDispatch* supplier, const std::string& spn) {
    return DispObject(supplier, DISPID_Supplier_SearchBySupplierPartNumber, ole::Utf8ToUtf16(spn),
                      static_cast<IUnknown*>(nullptr));
}

} // namespace quillon::test
