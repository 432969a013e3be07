/*
 * Gives the catalogue records their class data, their nested lists and their rules for copying and
 * comparing. The class data joins an entity descriptor to a class's named fields, while separate
 * member lists decide what CopyTo and EqualTo handle through the templates in CAT_MemberLists.h.
 * These sets are independent of each other and of the column tables in CAT_Adapters.cpp, so a new
 * member has to be added to each one that should know it. Nested lists belong to their record and
 * stand in no member list, so copies and comparisons pass them over.
 */
#include <ombrel/catalogue/CAT_Records.h>

#include "CAT_MemberLists.h"

namespace ombrel {

namespace {

// Each descriptor holds a singular and plural pair twice, as the item categories below show best:
// first in words, then mostly as an identifier. The class data receives the descriptor's address,
// so descriptors must live as long as the program, which namespace scope gives them.
constexpr TEntityDescriptor RecordEntity{"Record", "Records", "Record", "Records", ""};
// MOrganization and SOrganization share the first pair; only the second pair tells them apart.
constexpr TEntityDescriptor MOrganizationEntity{"Organization", "Organizations", "MOrganization", "MOrganizations", ""};
constexpr TEntityDescriptor MOrganizationSynonymEntity{"OrganizationSynonym", "OrganizationSynonyms",
                                                       "MOrganizationSynonym", "MOrganizationSynonym", ""};
constexpr TEntityDescriptor SOrganizationEntity{"Organization", "Organizations", "SOrganization", "SOrganizations", ""};
constexpr TEntityDescriptor MItemCategoryEntity{"Manufactured Item Category", "Manufactured Item Categories",
                                                "MItemCategory", "MItemCategories", ""};
constexpr TEntityDescriptor MItemEntity{"Manufactured Item", "Manufactured Items", "MItem", "MItems", ""};
constexpr TEntityDescriptor MItemUpdateHistoryEntity{"Manufactured Item Update History",
                                                     "Manufactured Items Update History", "MItemUpdateHistory",
                                                     "MItemsUpdateHistory", ""};
constexpr TEntityDescriptor SItemCategoryEntity{"Supplier Item Category", "Supplier Item Categories", "SItemCategory",
                                                "SItemCategories", ""};
constexpr TEntityDescriptor SItemEntity{"Supplier Item", "Supplier Items", "SItem", "SItems", ""};
constexpr TEntityDescriptor SItemHistoryEntity{"Historical Supplier Item Price and Availability",
                                               "Historical Supplier Item Pricing and Availability;", "SItemHistory",
                                               "SItemHistories", ""};
constexpr TEntityDescriptor SItemPricingEntity{"Historical Supplier Item Price", "Historical Supplier Item Pricing",
                                               "SItemPricing", "SItemPricings", ""};
// The second pair repeats the first here, space included, so it cannot be derived from the class
// name CAT_Supplier.
constexpr TEntityDescriptor SupplierEntity{"Supplier Source", "Supplier Sources", "Supplier Source", "Supplier Sources",
                                           ""};
constexpr TEntityDescriptor SupplierOptionsEntity{"Supplier options", "Suppliers options", "Supplier options",
                                                  "Suppliers options", ""};

using CatalogueMembers::TMemberList;

using MOrganizationCopied =
    TMemberList<CAT_MOrganization, &CAT_MOrganization::OrganizationGUID, &CAT_MOrganization::Name,
                &CAT_MOrganization::Description, &CAT_MOrganization::URL, &CAT_MOrganization::LogoURL>;
using MOrganizationCompared = TMemberList<CAT_MOrganization, &CAT_MOrganization::Name, &CAT_MOrganization::Description,
                                          &CAT_MOrganization::URL, &CAT_MOrganization::LogoURL>;
using MOrganizationSynonymMembers = TMemberList<CAT_MOrganizationSynonym, &CAT_MOrganizationSynonym::MOrganizationGUID,
                                                &CAT_MOrganizationSynonym::Name>;
using SOrganizationMembers =
    TMemberList<CAT_SOrganization, &CAT_SOrganization::OrganizationGUID, &CAT_SOrganization::SupplierGUID,
                &CAT_SOrganization::Name, &CAT_SOrganization::Description, &CAT_SOrganization::URL,
                &CAT_SOrganization::LogoURL>;
using MItemCategoryMembers =
    TMemberList<CAT_MItemCategory, &CAT_MItemCategory::Name, &CAT_MItemCategory::Description, &CAT_MItemCategory::URL,
                &CAT_MItemCategory::OrganizationGUID, &CAT_MItemCategory::ParentMItemCategoryGUID>;
using MItemCompared = TMemberList<CAT_MItem, &CAT_MItem::Name, &CAT_MItem::SKU, &CAT_MItem::Description,
                                  &CAT_MItem::URL, &CAT_MItem::MItemCategoryGUID>;
using MItemCopied = TMemberList<CAT_MItem, &CAT_MItem::Name, &CAT_MItem::SKU, &CAT_MItem::Description, &CAT_MItem::URL,
                                &CAT_MItem::MItemCategoryGUID, &CAT_MItem::RefreshDate>;
using MItemUpdateHistoryMembers = TMemberList<CAT_MItemUpdateHistory, &CAT_MItemUpdateHistory::SupplierGUID,
                                              &CAT_MItemUpdateHistory::MItemGUID, &CAT_MItemUpdateHistory::RefreshDate>;
using SItemCategoryMembers =
    TMemberList<CAT_SItemCategory, &CAT_SItemCategory::Name, &CAT_SItemCategory::Description, &CAT_SItemCategory::URL,
                &CAT_SItemCategory::SOrganizationGUID, &CAT_SItemCategory::ParentSItemCategoryGUID>;
using SItemMembers =
    TMemberList<CAT_SItem, &CAT_SItem::SKU, &CAT_SItem::Description, &CAT_SItem::URL, &CAT_SItem::ImageURL,
                &CAT_SItem::MItemGUID, &CAT_SItem::SItemCategoryGUID, &CAT_SItem::PricingLastCheckedAt>;
using SupplierMembers =
    TMemberList<CAT_Supplier, &CAT_Supplier::Name, &CAT_Supplier::Description, &CAT_Supplier::IsActive>;
using SupplierOptionsMembers =
    TMemberList<CAT_SupplierOptions, &CAT_SupplierOptions::SupplierGUID, &CAT_SupplierOptions::Data,
                &CAT_SupplierOptions::FileName, &CAT_SupplierOptions::Interval>;

// A nested list owned by its record: it frees its items when emptied (a JSON or XML read
// empties it first) and when the record frees it.
template <class List>
List* NestedList(TClass ItemClass) {
    // The raw pointer goes straight into the record's owning member, which frees the list later;
    // nothing else may free it.
    return new List(ItemClass);
}

} // namespace

// The base record gets a descriptor but names no fields of its own here.
OMBREL_DEFINE_CLASS_DATA(CAT_Record, &RecordEntity)

OMBREL_DEFINE_CLASS_DATA(CAT_MOrganization, &MOrganizationEntity,
                         TextField<&CAT_MOrganization::OrganizationGUID>("OrganizationGUID", 38),
                         TextField<&CAT_MOrganization::Name>("Name", 255),
                         TextField<&CAT_MOrganization::Description>("Description", 2000),
                         TextField<&CAT_MOrganization::URL>("URL", 2000),
                         TextField<&CAT_MOrganization::LogoURL>("LogoURL", 2000),
                         ListField<&CAT_MOrganization::MItemCategories>("MItemCategories", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS_DATA(CAT_MOrganizationSynonym, &MOrganizationSynonymEntity,
                         TextField<&CAT_MOrganizationSynonym::MOrganizationGUID>("MOrganizationGUID", 38),
                         TextField<&CAT_MOrganizationSynonym::Name>("Name", 255))

OMBREL_DEFINE_CLASS_DATA(CAT_SOrganization, &SOrganizationEntity,
                         TextField<&CAT_SOrganization::OrganizationGUID>("OrganizationGUID", 38),
                         TextField<&CAT_SOrganization::SupplierGUID>("SupplierGUID", 38),
                         TextField<&CAT_SOrganization::Name>("Name", 255),
                         TextField<&CAT_SOrganization::Description>("Description", 2000),
                         TextField<&CAT_SOrganization::URL>("URL", 2000),
                         TextField<&CAT_SOrganization::LogoURL>("LogoURL", 2000),
                         ListField<&CAT_SOrganization::SItemCategories>("SItemCategories", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS_DATA(CAT_MItemCategory, &MItemCategoryEntity, TextField<&CAT_MItemCategory::Name>("Name", 255),
                         TextField<&CAT_MItemCategory::Description>("Description", 2000),
                         TextField<&CAT_MItemCategory::URL>("URL", 2000),
                         TextField<&CAT_MItemCategory::OrganizationGUID>("OrganizationGUID", 38),
                         TextField<&CAT_MItemCategory::ParentMItemCategoryGUID>("ParentMItemCategoryGUID", 38))

OMBREL_DEFINE_CLASS_DATA(CAT_MItem, &MItemEntity, TextField<&CAT_MItem::Name>("Name", 255),
                         TextField<&CAT_MItem::SKU>("SKU", 255),
                         TextField<&CAT_MItem::Description>("Description", 2000),
                         TextField<&CAT_MItem::URL>("URL", 2000),
                         TextField<&CAT_MItem::MItemCategoryGUID>("MItemCategoryGUID", 38),
                         DateTimeField<&CAT_MItem::RefreshDate>("RefreshDate"),
                         Field<&CAT_MItem::OrganizationName>("OrganizationName"),
                         ListField<&CAT_MItem::SItems>("SItems", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS_DATA(CAT_MItemUpdateHistory, &MItemUpdateHistoryEntity)

OMBREL_DEFINE_CLASS_DATA(CAT_SItemCategory, &SItemCategoryEntity, TextField<&CAT_SItemCategory::Name>("Name", 255),
                         TextField<&CAT_SItemCategory::Description>("Description", 2000),
                         TextField<&CAT_SItemCategory::URL>("URL", 2000),
                         TextField<&CAT_SItemCategory::SOrganizationGUID>("SOrganizationGUID", 38),
                         TextField<&CAT_SItemCategory::ParentSItemCategoryGUID>("ParentSItemCategoryGUID", 38))

OMBREL_DEFINE_CLASS_DATA(CAT_SItem, &SItemEntity, TextField<&CAT_SItem::SKU>("SKU", 255),
                         TextField<&CAT_SItem::Description>("Description", 2000),
                         TextField<&CAT_SItem::URL>("URL", 2000), TextField<&CAT_SItem::ImageURL>("ImageURL", 2000),
                         TextField<&CAT_SItem::MItemGUID>("MItemGUID", 38),
                         TextField<&CAT_SItem::SItemCategoryGUID>("SItemCategoryGUID", 38),
                         DateTimeField<&CAT_SItem::PricingLastCheckedAt>("PricingLastCheckedAt"),
                         Field<&CAT_SItem::organizationName>("organizationName"),
                         ListField<&CAT_SItem::SItemHistory>("SItemHistory", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS_DATA(CAT_SItemHistory, &SItemHistoryEntity,
                         TextField<&CAT_SItemHistory::SItemGUID>("SItemGUID", 38),
                         Field<&CAT_SItemHistory::AvailableQuantity>("AvailableQuantity"),
                         TextField<&CAT_SItemHistory::Currency>("Currency", 64),
                         ListField<&CAT_SItemHistory::SItemPricing>("SItemPricing", TListForm::lfEncoded))

OMBREL_DEFINE_CLASS_DATA(CAT_SItemPricing, &SItemPricingEntity,
                         TextField<&CAT_SItemPricing::SItemHistoryGUID>("SItemHistoryGUID", 38),
                         Field<&CAT_SItemPricing::BreakQuantity>("BreakQuantity"),
                         Field<&CAT_SItemPricing::Price>("Price"))

OMBREL_DEFINE_CLASS_DATA(CAT_Supplier, &SupplierEntity, TextField<&CAT_Supplier::Name>("Name", 255),
                         TextField<&CAT_Supplier::Description>("Description", 2000),
                         Field<&CAT_Supplier::IsActive>("IsActive"))

OMBREL_DEFINE_CLASS_DATA(CAT_SupplierOptions, &SupplierOptionsEntity,
                         TextField<&CAT_SupplierOptions::SupplierGUID>("SupplierGUID", 38),
                         TextField<&CAT_SupplierOptions::FileName>("FileName", 2000),
                         Field<&CAT_SupplierOptions::Data>("Data"), Field<&CAT_SupplierOptions::Interval>("Interval"))

CAT_MOrganization::CAT_MOrganization()
    : MItemCategories(NestedList<_CAT_MItemCategoryList>(CAT_MItemCategory::StaticClass())) {}
// Defined here, where the list type is complete, since destroying the record also destroys
// MItemCategories and the categories in it.
CAT_MOrganization::~CAT_MOrganization() = default;

// OrganizationGUID is copied although EqualTo ignores it. MItemCategories is not copied, so the
// target keeps the list it has. A target of another class receives the base fields only.
void CAT_MOrganization::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_MOrganization, MOrganizationCopied>(*this, Target);
}
// Leaves out OrganizationGUID: two records that differ in that member alone are equal, provided
// the base comparison agrees. Code that uses EqualTo to detect changes will not notice a new
// OrganizationGUID.
bool CAT_MOrganization::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_MOrganization, MOrganizationCompared>(*this, Other);
}

void CAT_MOrganizationSynonym::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_MOrganizationSynonym, MOrganizationSynonymMembers>(*this, Target);
}
// Copying and comparing share one member list here, so after a copy the two records agree in all
// the members this class adds to the comparison.
bool CAT_MOrganizationSynonym::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_MOrganizationSynonym, MOrganizationSynonymMembers>(*this, Other);
}

CAT_SOrganization::CAT_SOrganization()
    : SItemCategories(NestedList<_CAT_SItemCategoryList>(CAT_SItemCategory::StaticClass())) {}
CAT_SOrganization::~CAT_SOrganization() = default;

// SItemCategories stays behind, as the target keeps its own list; both GUIDs are copied.
void CAT_SOrganization::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_SOrganization, SOrganizationMembers>(*this, Target);
}
// Counts OrganizationGUID, which CAT_MOrganization leaves out, and SupplierGUID as well: the same
// organization listed by two suppliers gives two unequal records.
bool CAT_SOrganization::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_SOrganization, SOrganizationMembers>(*this, Other);
}

// The organization and the parent category are copied as GUID texts; no other record is looked up
// or duplicated.
void CAT_MItemCategory::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_MItemCategory, MItemCategoryMembers>(*this, Target);
}
// A category moved under another parent differs from its earlier state even when name, description
// and URL are unchanged.
bool CAT_MItemCategory::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_MItemCategory, MItemCategoryMembers>(*this, Other);
}

// Creates an empty SItems list and no supplier items, so construction goes no deeper; each
// CAT_SItem added later brings its own history list.
CAT_MItem::CAT_MItem() : SItems(NestedList<_CAT_SItemList>(CAT_SItem::StaticClass())) {}
// Ownership forms a chain: freeing the item frees its supplier items, each of those frees its
// history entries, and each entry frees its pricing. An object placed in one of these lists must
// therefore not be freed elsewhere.
CAT_MItem::~CAT_MItem() = default;

// RefreshDate is copied, but OrganizationName and SItems are not: after the call the target still
// has its own values for both.
void CAT_MItem::CopyTo(JRV_Object* Target) const { CatalogueMembers::CopyTo<CAT_MItem, MItemCopied>(*this, Target); }
// RefreshDate is left out on purpose of the member list used here, so an item loaded on Monday
// equals the one loaded on Tuesday if name, SKU, description, URL, category and the base
// comparison agree. A true result says nothing about the refresh times.
bool CAT_MItem::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_MItem, MItemCompared>(*this, Other);
}

void CAT_MItemUpdateHistory::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_MItemUpdateHistory, MItemUpdateHistoryMembers>(*this, Target);
}
// RefreshDate counts here, in contrast to CAT_MItem: two updates of one item by one supplier at
// different times are different entries.
bool CAT_MItemUpdateHistory::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_MItemUpdateHistory, MItemUpdateHistoryMembers>(*this, Other);
}

void CAT_SItemCategory::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_SItemCategory, SItemCategoryMembers>(*this, Target);
}
// SOrganizationGUID takes part, so categories of the same name under two supplier organizations
// stay distinct.
bool CAT_SItemCategory::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_SItemCategory, SItemCategoryMembers>(*this, Other);
}

CAT_SItem::CAT_SItem() : SItemHistory(NestedList<_CAT_SItemHistoryList>(CAT_SItemHistory::StaticClass())) {}
CAT_SItem::~CAT_SItem() = default;

// PricingLastCheckedAt is copied, organizationName and SItemHistory are not. A target reused for
// another item therefore keeps its old history entries until the caller empties the list.
void CAT_SItem::CopyTo(JRV_Object* Target) const { CatalogueMembers::CopyTo<CAT_SItem, SItemMembers>(*this, Target); }
// Includes PricingLastCheckedAt, unlike the comparison of CAT_MItem with its RefreshDate: a price
// check that changes nothing but this time already makes two records unequal.
bool CAT_SItem::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_SItem, SItemMembers>(*this, Other);
}

// The member SItemPricing is the list, and CAT_SItemPricing is the class of one item in it.
CAT_SItemHistory::CAT_SItemHistory()
    : SItemPricing(NestedList<_CAT_SItemPricingList>(CAT_SItemPricing::StaticClass())) {}
CAT_SItemHistory::~CAT_SItemHistory() = default;

void CAT_Supplier::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_Supplier, SupplierMembers>(*this, Target);
}
// IsActive is compared by its stored value, not as true or false: two different non-zero values
// are unequal although the table adapter writes "1" for both.
bool CAT_Supplier::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_Supplier, SupplierMembers>(*this, Other);
}

// Data is copied in full with the other members, so the cost of a copy grows with the size of the
// options.
void CAT_SupplierOptions::CopyTo(JRV_Object* Target) const {
    CatalogueMembers::CopyTo<CAT_SupplierOptions, SupplierOptionsMembers>(*this, Target);
}
// Members are compared in the order of their list and the first difference ends the work: with
// different SupplierGUID values, Data is not looked at.
bool CAT_SupplierOptions::EqualTo(const JRV_Object* Other) const {
    return CatalogueMembers::EqualTo<CAT_SupplierOptions, SupplierOptionsMembers>(*this, Other);
}

} // namespace ombrel
