// Supplier_Bench.so: stub brands "Bench1".."BenchN" for the search benchmark, N read from the
// environment variable TESSALY_BENCH_BRANDS each time a manager asks for the brand count.
#include <cstdlib>
#include <string>

#include <qzw/PluginExports.h>

#include "StubBrand.h"

namespace {

std::u16string BrandName(int32_t index) {
    std::string name = "Bench" + std::to_string(index + 1);
    return std::u16string(name.begin(), name.end());
}

} // namespace

QZW_PLUGIN_EXPORT HRESULT SupplierBrandCount(int32_t* Count) {
    return qzw::CatchAll([&] {
        const char* brands = std::getenv("TESSALY_BENCH_BRANDS");
        *Count = brands != nullptr ? std::atoi(brands) : 1;
    });
}

QZW_PLUGIN_EXPORT HRESULT SupplierSource(int32_t BrandIndex, BSTR* Name) {
    return qzw::CatchAll([&] { *Name = ole::AllocBstr(BrandName(BrandIndex)); });
}

QZW_PLUGIN_EXPORT HRESULT SupplierFactory(int32_t BrandIndex, qzw::TSupplierCarrier* Supplier) {
    return qzw::CatchAll([&] { Supplier->Dispatch = stub::NewStubSupplier(BrandName(BrandIndex)).Detach(); });
}
