// Supplier_NoFactory.so: a library that names a brand but cannot create suppliers.
#include <qzw/PluginExports.h>

QZW_PLUGIN_EXPORT HRESULT SupplierBrandCount(int32_t* Count) {
    *Count = 1;
    return S_OK;
}

QZW_PLUGIN_EXPORT HRESULT SupplierSource(int32_t, BSTR* Name) {
    *Name = ole::AllocBstr(u"NoFactory");
    return S_OK;
}
