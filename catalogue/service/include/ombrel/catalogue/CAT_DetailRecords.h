#pragma once
// Flat rows of the catalogue's detail queries; the field names are the queries' column
// aliases. They exist only in messages and own nothing. One thread uses a record at a time.

#include <cstdint>
#include <string>

#include <ombrel/catalogue/CAT_Records.h>

namespace ombrel {

// One row of the manufactured-item detail query.
class CAT_MItemDetail : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_MItemDetail, CAT_Record)
public:
    std::string MItem_GUID;
    std::string MItem_Name;
    std::string MItem_SKU;
    std::string MItem_Description;
    std::string MItemCategory_GUID;
    std::string MItemCategory_Name;
    std::string MOrganization_GUID;
    std::string MOrganization_Name;
};

// One row of the supplier-item detail query: the item's fields, then the supplier side.
class CAT_SItemDetail : public CAT_MItemDetail {
    OMBREL_DECLARE_CLASS(CAT_SItemDetail, CAT_MItemDetail)
public:
    std::string SItem_GUID;
    std::string SItem_SKU;
    std::string SItem_Description;
    std::string SItemCategory_GUID;
    std::string SItemCategory_Name;
    std::string SItemCategory_Description;
    std::string SOrganization_GUID;
    std::string SOrganization_Name;
};

// One row of the pricing detail query.
class CAT_PricingDetail : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_PricingDetail, CAT_Record)
public:
    std::string MItem_GUID;
    std::string MItem_Name;
    std::string MItem_SKU;
    std::string MItem_Description;
    std::string MItemCategory_GUID;
    std::string MItemCategory_Name;
    std::string MOrganization_GUID;
    std::string MOrganization_Name;
    std::string SItem_GUID;
    std::string SItem_SKU;
    std::string SItem_Description;
    std::string SItem_URL;
    TDateTime SItem_PricingLastCheckedAt = 0;
    std::string SItemCategory_GUID;
    std::string SItemCategory_Name;
    std::string SItemCategory_Description;
    std::string SOrganization_GUID;
    std::string SOrganization_Name;
    std::string SItemHistory_GUID;
    TDateTime SItemHistory_CreatedAt = 0;
    TDateTime SItemHistory_LastModifiedAt = 0;
    std::int32_t SItemHistory_AvailableQuantity = 0;
    std::string SItemHistory_Currency;
    std::string SItemPricing_GUID;
    std::int32_t SItemPricing_BreakQuantity = 0;
    double SItemPricing_Price = 0;
    std::string SItemSupplierName;
    std::string SItemSupplierGUID;
};

} // namespace ombrel

#include <ombrel/catalogue/_CAT_MItemDetailListUnit.h>
#include <ombrel/catalogue/_CAT_PricingDetailListUnit.h>
#include <ombrel/catalogue/_CAT_SItemDetailListUnit.h>
