/*
 * Converts the UTF-8 texts of a row's data to UTF-16 and copies them, with the quantities, into
 * the result item, which then no longer depends on the query.
 */
#include "ODBCSourceRelationship.h"

#include <ole/bstr.h>

namespace quillon {

TODBCSourceRelationship::TODBCSourceRelationship(const ODBCItemData& data) {
    using ole::Utf8ToUtf16;
    // FSupplierName is declared in this class and returned by its own getter; the other fields are
    // inherited.
    FSupplierName = Utf8ToUtf16(data.SupplierName);
    FSupplierPartNumber = Utf8ToUtf16(data.SupplierPartNumber);
    FManufacturerName = Utf8ToUtf16(data.ManufacturerName);
    FManufacturerPartNumber = Utf8ToUtf16(data.ManufacturerPartNumber);
    FDescription = Utf8ToUtf16(data.Description);
    FProductPhotoURL = Utf8ToUtf16(data.ProductPhotoURL);
    FCurrency = Utf8ToUtf16(data.Currency);
    FQuantityOnHand = data.QuantityOnHand;
    for (const auto& p : data.Pricing)
        FPricing.emplace_back(Utf8ToUtf16(p.price), p.quantity);
    for (const auto& p : data.Parameters)
        FParameters.push_back(Utf8ToUtf16(p));
    for (const auto& a : data.Availability)
        FAvailability.emplace_back(Utf8ToUtf16(a.leadTime), a.quantity);
}

} // namespace quillon
