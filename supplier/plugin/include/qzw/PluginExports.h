// What every plug-in library exports: SupplierBrandCount, SupplierSource and SupplierFactory
// (extern "C", HRESULT: 0 on success, exactly 0x8000FFFF on any failure, nothing raised).
#pragma once

#include <cstdint>

#include <ole/ole.h>
#include <supplier/OleErrors.h>

#define QZW_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace qzw {

// The plug-in SDK's carrier of a supplier object: its IDispatch (one reference for the caller)
// and a spare integer that is not written.
struct TSupplierCarrier {
    IDispatch* Dispatch;
    int32_t Spare;
};
static_assert(sizeof(TSupplierCarrier) == 16);

// Runs the body of an export: 0 when it returns, E_UNEXPECTED when it raises.
using supplier::CatchAll;

} // namespace qzw
