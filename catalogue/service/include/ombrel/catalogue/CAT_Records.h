#pragma once
// The catalogue's table records: one class per catalogue table, the unit that the web API sends
// and receives as XML and JSON and that the table adapters store. Each record owns its nested
// lists and every item in them; the lists travel in messages only and are never stored. One
// thread uses a record at a time.

#include <cstdint>
#include <string>

#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

// The base of every catalogue record; it adds no field, only the catalogue's naming defaults.
class CAT_Record : public JRV_Object {
    OMBREL_DECLARE_CLASS(CAT_Record, JRV_Object)
};

class _CAT_MItemCategoryList;
class _CAT_SItemCategoryList;
class _CAT_SItemList;
class _CAT_SItemHistoryList;
class _CAT_SItemPricingList;

// A manufacturer.
class CAT_MOrganization : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_MOrganization, CAT_Record)
public:
    CAT_MOrganization();
    ~CAT_MOrganization() override;

    std::string OrganizationGUID;
    std::string Name;
    std::string Description;
    std::string URL;
    std::string LogoURL;
    TOwned<_CAT_MItemCategoryList> MItemCategories;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// Another name under which a manufacturer is known.
class CAT_MOrganizationSynonym : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_MOrganizationSynonym, CAT_Record)
public:
    std::string MOrganizationGUID;
    std::string Name;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// An organisation that sells through a supplier source.
class CAT_SOrganization : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_SOrganization, CAT_Record)
public:
    CAT_SOrganization();
    ~CAT_SOrganization() override;

    std::string OrganizationGUID;
    std::string SupplierGUID;
    std::string Name;
    std::string Description;
    std::string URL;
    std::string LogoURL;
    TOwned<_CAT_SItemCategoryList> SItemCategories;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// A node of a manufacturer's category tree.
class CAT_MItemCategory : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_MItemCategory, CAT_Record)
public:
    std::string Name;
    std::string Description;
    std::string URL;
    std::string OrganizationGUID;
    std::string ParentMItemCategoryGUID;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// A manufactured item. OrganizationName and SItems are filled by full-item reads only.
class CAT_MItem : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_MItem, CAT_Record)
public:
    CAT_MItem();
    ~CAT_MItem() override;

    std::string Name;
    std::string SKU;
    std::string Description;
    std::string URL;
    std::string MItemCategoryGUID;
    TDateTime RefreshDate = 0;
    std::string OrganizationName;
    TOwned<_CAT_SItemList> SItems;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// When one manufactured item was last refreshed from one supplier source. Its own fields are
// stored but never serialised: only the base fields travel.
class CAT_MItemUpdateHistory : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_MItemUpdateHistory, CAT_Record)
public:
    std::string SupplierGUID;
    std::string MItemGUID;
    TDateTime RefreshDate = 0;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// A node of a supplier organisation's category tree.
class CAT_SItemCategory : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_SItemCategory, CAT_Record)
public:
    std::string Name;
    std::string Description;
    std::string URL;
    std::string SOrganizationGUID;
    std::string ParentSItemCategoryGUID;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// What one supplier organisation offers for one manufactured item. organizationName and
// SItemHistory are filled by full-item reads only.
class CAT_SItem : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_SItem, CAT_Record)
public:
    CAT_SItem();
    ~CAT_SItem() override;

    std::string SKU;
    std::string Description;
    std::string URL;
    std::string ImageURL;
    std::string MItemGUID;
    std::string SItemCategoryGUID;
    TDateTime PricingLastCheckedAt = 0;
    std::string organizationName;
    TOwned<_CAT_SItemHistoryList> SItemHistory;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// One price and availability snapshot of a supplier item.
class CAT_SItemHistory : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_SItemHistory, CAT_Record)
public:
    CAT_SItemHistory();
    ~CAT_SItemHistory() override;

    std::string SItemGUID;
    std::int32_t AvailableQuantity = 0;
    std::string Currency;
    TOwned<_CAT_SItemPricingList> SItemPricing;
};

// One price break of a snapshot.
class CAT_SItemPricing : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_SItemPricing, CAT_Record)
public:
    std::string SItemHistoryGUID;
    std::int32_t BreakQuantity = 0;
    double Price = 0;
};

// A supplier source, one per brand a supplier plug-in offers. IsActive is a Boolean byte (255:
// left out of a JSON record).
class CAT_Supplier : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_Supplier, CAT_Record)
public:
    std::string Name;
    std::string Description;
    std::uint8_t IsActive = 1;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

// The stored options of one supplier source. Interval 2147483647 marks a live-mode source.
class CAT_SupplierOptions : public CAT_Record {
    OMBREL_DECLARE_CLASS(CAT_SupplierOptions, CAT_Record)
public:
    std::string SupplierGUID;
    std::string FileName;
    std::string Data;
    std::int32_t Interval = 0;

    void CopyTo(JRV_Object* Target) const override;
    bool EqualTo(const JRV_Object* Other) const override;
};

} // namespace ombrel

#include <ombrel/catalogue/_CAT_MItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/catalogue/_CAT_MItemUpdateHistoryListUnit.h>
#include <ombrel/catalogue/_CAT_MOrganizationListUnit.h>
#include <ombrel/catalogue/_CAT_MOrganizationSynonymListUnit.h>
#include <ombrel/catalogue/_CAT_RecordListUnit.h>
#include <ombrel/catalogue/_CAT_SItemCategoryListUnit.h>
#include <ombrel/catalogue/_CAT_SItemHistoryListUnit.h>
#include <ombrel/catalogue/_CAT_SItemListUnit.h>
#include <ombrel/catalogue/_CAT_SItemPricingListUnit.h>
#include <ombrel/catalogue/_CAT_SOrganizationListUnit.h>
#include <ombrel/catalogue/_CAT_SupplierListUnit.h>
#include <ombrel/catalogue/_CAT_SupplierOptionsListUnit.h>
