// Supplier_Stub.so: a test plug-in built on the plug-in base. Two brands, "StubA" (index 0) and
// "StubB" (index 1), whose items and behaviour come from the options text each is given.
#include <stdexcept>

#include <qzw/PluginExports.h>

#include "StubBrand.h"

namespace {

constexpr const char16_t* BrandNames[] = {u"StubA", u"StubB"};
constexpr int32_t BrandCount = 2;

bool ValidBrand(int32_t index) { return index >= 0 && index < BrandCount; }

} // namespace

QZW_PLUGIN_EXPORT HRESULT SupplierBrandCount(int32_t* Count) {
    return qzw::CatchAll([&] {
        if (Count == nullptr)
            throw std::invalid_argument("Count");
        *Count = BrandCount;
    });
}

QZW_PLUGIN_EXPORT HRESULT SupplierSource(int32_t BrandIndex, BSTR* Name) {
    return qzw::CatchAll([&] {
        if (Name == nullptr || !ValidBrand(BrandIndex))
            throw std::invalid_argument("BrandIndex");
        *Name = ole::AllocBstr(BrandNames[BrandIndex]);
    });
}

QZW_PLUGIN_EXPORT HRESULT SupplierFactory(int32_t BrandIndex, qzw::TSupplierCarrier* Supplier) {
    return qzw::CatchAll([&] {
        if (Supplier == nullptr || !ValidBrand(BrandIndex))
            throw std::invalid_argument("BrandIndex");
        Supplier->Dispatch = stub::NewStubSupplier(BrandNames[BrandIndex]).Detach();
    });
}
