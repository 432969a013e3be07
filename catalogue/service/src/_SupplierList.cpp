/*
 * Owns the suppliers in the order they were added; lookup by name scans from the front and gives
 * the first match or null.
 */
#include <ombrel/catalogue/_SupplierList.h>

namespace ombrel {

TSupplier* TSupplierList::Add(std::string_view GUID, std::string_view Name) {
    FList.push_back(std::make_unique<TSupplier>(GUID, Name));
    return FList.back().get();
}

TSupplier* TSupplierList::Get_SupplierByName(std::string_view Name) const {
    for (const auto& Supplier : FList)
        if (Supplier->Name == Name)
            return Supplier.get();
    return nullptr;
}

} // namespace ombrel
