// The three exports of Supplier_ODBC.so: one brand, "ODBC", whatever the brand index.
#include <qzw/PluginExports.h>

#include <stdexcept>

#include "ODBCSupplier.h"

QZW_PLUGIN_EXPORT HRESULT SupplierBrandCount(int32_t* Count) {
    return qzw::CatchAll([&] {
        // Thrown inside the lambda, so that CatchAll turns it into the HRESULT returned.
        if (Count == nullptr)
            throw std::invalid_argument("Count");
        *Count = 1;
    });
}

QZW_PLUGIN_EXPORT HRESULT SupplierSource(int32_t, BSTR* Name) {
    return qzw::CatchAll([&] {
        if (Name == nullptr)
            throw std::invalid_argument("Name");
        *Name = ole::AllocBstr(u"ODBC");
    });
}

QZW_PLUGIN_EXPORT HRESULT SupplierFactory(int32_t BrandIndex, qzw::TSupplierCarrier* Supplier) {
    return qzw::CatchAll([&] {
        if (Supplier == nullptr)
            throw std::invalid_argument("Supplier");
        // Detach gives up the reference without releasing it, so the object survives this
        // statement and belongs to the caller.
        Supplier->Dispatch = qzw::MakeObject<quillon::TODBCSupplier>(BrandIndex)->AsDispatch().Detach();
    });
}
