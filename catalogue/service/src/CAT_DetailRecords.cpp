/*
 * Describes three flat records in which values of several catalogue records stand side by side, as
 * a joined row would give them. Where a field name has an underscore, the part before it tells
 * which record the value belongs to: SItemCategory_Name is the name of the supplier item's
 * category. Each field's text equals its member's name, so a rename has to change both to keep
 * them alike. The records hold no nested lists, and CAT_Adapters.cpp has no column table for them.
 */
#include <ombrel/catalogue/CAT_DetailRecords.h>

namespace ombrel {

// CAT_PricingDetail further down repeats the eight fields of this class and the eight of
// CAT_SItemDetail under the same names, then adds the supplier item's URL and check time, a
// history entry, a price break and the supplier. MItem_Name can therefore be found by one name in
// either class, and a rename here has to be made there as well to keep that. Its three time fields
// use DateTimeField, the others Field. One record has room for one price break, so an item with
// three breaks takes three records.
OMBREL_DEFINE_CLASS(CAT_MItemDetail, Field<&CAT_MItemDetail::MItem_GUID>("MItem_GUID"),
                    Field<&CAT_MItemDetail::MItem_Name>("MItem_Name"), Field<&CAT_MItemDetail::MItem_SKU>("MItem_SKU"),
                    Field<&CAT_MItemDetail::MItem_Description>("MItem_Description"),
                    Field<&CAT_MItemDetail::MItemCategory_GUID>("MItemCategory_GUID"),
                    Field<&CAT_MItemDetail::MItemCategory_Name>("MItemCategory_Name"),
                    Field<&CAT_MItemDetail::MOrganization_GUID>("MOrganization_GUID"),
                    Field<&CAT_MItemDetail::MOrganization_Name>("MOrganization_Name"))

OMBREL_DEFINE_CLASS(CAT_SItemDetail, Field<&CAT_SItemDetail::SItem_GUID>("SItem_GUID"),
                    Field<&CAT_SItemDetail::SItem_SKU>("SItem_SKU"),
                    Field<&CAT_SItemDetail::SItem_Description>("SItem_Description"),
                    Field<&CAT_SItemDetail::SItemCategory_GUID>("SItemCategory_GUID"),
                    Field<&CAT_SItemDetail::SItemCategory_Name>("SItemCategory_Name"),
                    Field<&CAT_SItemDetail::SItemCategory_Description>("SItemCategory_Description"),
                    Field<&CAT_SItemDetail::SOrganization_GUID>("SOrganization_GUID"),
                    Field<&CAT_SItemDetail::SOrganization_Name>("SOrganization_Name"))

OMBREL_DEFINE_CLASS(CAT_PricingDetail, Field<&CAT_PricingDetail::MItem_GUID>("MItem_GUID"),
                    Field<&CAT_PricingDetail::MItem_Name>("MItem_Name"),
                    Field<&CAT_PricingDetail::MItem_SKU>("MItem_SKU"),
                    Field<&CAT_PricingDetail::MItem_Description>("MItem_Description"),
                    Field<&CAT_PricingDetail::MItemCategory_GUID>("MItemCategory_GUID"),
                    Field<&CAT_PricingDetail::MItemCategory_Name>("MItemCategory_Name"),
                    Field<&CAT_PricingDetail::MOrganization_GUID>("MOrganization_GUID"),
                    Field<&CAT_PricingDetail::MOrganization_Name>("MOrganization_Name"),
                    Field<&CAT_PricingDetail::SItem_GUID>("SItem_GUID"),
                    Field<&CAT_PricingDetail::SItem_SKU>("SItem_SKU"),
                    Field<&CAT_PricingDetail::SItem_Description>("SItem_Description"),
                    Field<&CAT_PricingDetail::SItem_URL>("SItem_URL"),
                    DateTimeField<&CAT_PricingDetail::SItem_PricingLastCheckedAt>("SItem_PricingLastCheckedAt"),
                    Field<&CAT_PricingDetail::SItemCategory_GUID>("SItemCategory_GUID"),
                    Field<&CAT_PricingDetail::SItemCategory_Name>("SItemCategory_Name"),
                    Field<&CAT_PricingDetail::SItemCategory_Description>("SItemCategory_Description"),
                    Field<&CAT_PricingDetail::SOrganization_GUID>("SOrganization_GUID"),
                    Field<&CAT_PricingDetail::SOrganization_Name>("SOrganization_Name"),
                    Field<&CAT_PricingDetail::SItemHistory_GUID>("SItemHistory_GUID"),
                    DateTimeField<&CAT_PricingDetail::SItemHistory_CreatedAt>("SItemHistory_CreatedAt"),
                    DateTimeField<&CAT_PricingDetail::SItemHistory_LastModifiedAt>("SItemHistory_LastModifiedAt"),
                    Field<&CAT_PricingDetail::SItemHistory_AvailableQuantity>("SItemHistory_AvailableQuantity"),
                    Field<&CAT_PricingDetail::SItemHistory_Currency>("SItemHistory_Currency"),
                    Field<&CAT_PricingDetail::SItemPricing_GUID>("SItemPricing_GUID"),
                    Field<&CAT_PricingDetail::SItemPricing_BreakQuantity>("SItemPricing_BreakQuantity"),
                    Field<&CAT_PricingDetail::SItemPricing_Price>("SItemPricing_Price"),
                    Field<&CAT_PricingDetail::SItemSupplierName>("SItemSupplierName"),
                    Field<&CAT_PricingDetail::SItemSupplierGUID>("SItemSupplierGUID"))

} // namespace ombrel
