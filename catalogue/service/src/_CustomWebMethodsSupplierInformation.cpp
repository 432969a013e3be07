/*
 * Stores a batch of parts one element at a time, writing the GUIDs it finds or creates back into
 * the sent records, where the next step picks them up. ManufacturerSide settles organisation,
 * category and item; OfferSide then stores each offer under that item, and RefreshPrices runs
 * last. A refused manufacturer side skips only its own element, while an exception ends the batch.
 * Results nest the same way: one per element, holding the manufacturer's outcome and a child with
 * one outcome per offer.
 */
#include "_CustomWebMethodsSupplierInformation.h"

#include "CAT_BatchedRecords.h"
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/catalogue/SupplierPriceUpdateThread.h>
#include <ombrel/runtime/SystemExceptions.h>
#include "_CAT_BatchedSItemListUnit.h"
#include <ombrel/catalogue/_CAT_MOrganizationSynonymListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/api/_JRV_EditResultListListUnit.h>
#include <ombrel/api/_JRV_NestedResultListUnit.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace {

// A new result of class Result (Success false) appended to List, which owns it.
template <class Result, class List>
Result& AppendResult(List& Results) {
    return *Results.GetItems(Results.Add(New<Result>()));
}

} // namespace

bool UpsertCAT_SupplierInformation::SkipsPriceUpdate() const {
    // Without an Options list the refresh is not skipped.
    return Options && Options->IndexOf(std::string(cSkipImmediatePriceUpdate)) >= 0;
}

void UpsertCAT_SupplierInformation::DoExecuteWebMethod() {
    // Each element and each of its offers counts as one record.
    std::int64_t Records = BatchItems->Count();
    // Two elements with three offers and one offer count as 2 + 3 + 1 = 6 records. The sum is 64
    // bits wide, so adding up many 32-bit counts does not overflow it.
    for (std::int32_t I = 0; I < BatchItems->Count(); ++I)
        Records += BatchItems->GetItems(I)->BatchedSItems->Count();
    if (!AcceptsRecordCount(Records))
        return;
    // Only an exception turns this back to false. A refused part or offer shows in the nested
    // results alone.
    MethodResult->Success = true;
    try {
        for (std::int32_t I = 0; I < BatchItems->Count(); ++I) {
            CAT_BatchedItem& Element = *BatchItems->GetItems(I);
            // The result is appended before the work starts, so an element that raises still has
            // its entry, with Success false.
            auto& Nested = AppendResult<JRV_NestedResult>(*MethodResult->ChildrenResults);
            auto& Manufacturer = AppendResult<JRV_EditResultList>(*Nested.Results);
            ManufacturerSide(*Element.BatchedMItem, Manufacturer);
            // The element's own outcome is that of its manufacturer side; failed offers show only
            // in the child result below.
            Nested.Success = Manufacturer.Success;
            Nested.Message = Manufacturer.Message;
            if (!Manufacturer.Success)
                continue;
            auto& Offers = AppendResult<JRV_NestedResult>(*Nested.ChildrenResults);
            Offers.Success = true;
            const std::string MItemGUID = Element.BatchedMItem->MItem->GUID;
            for (std::int32_t J = 0; J < Element.BatchedSItems->Count(); ++J) {
                auto& Offer = AppendResult<JRV_EditResultList>(*Offers.Results);
                OfferSide(*Element.BatchedSItems->GetItems(J), MItemGUID, Offer);
                // One failed offer marks the group, but the offers after it are still stored.
                if (!Offer.Success)
                    Offers.Success = false;
            }
            // The refresh does not depend on the offers: it runs even when some of them failed or
            // none were sent.
            if (!SkipsPriceUpdate())
                RefreshPrices(*Element.BatchedMItem->MItem);
        }
    } catch (const std::exception& E) {
        // The elements after the one that raised were never stored. The cause (mostly the
        // database's) goes to the log; the caller gets its reference.
        MethodResult->AddError("Exception!" + ExceptionClassName(E) + ":" + LogDatabaseError(ClassName(), E));
        // Results of the earlier elements stay in place and show how far the batch came.
        MethodResult->Success = false;
    }
}

void UpsertCAT_SupplierInformation::RefreshPrices(const CAT_MItem& Item) {
    TSingleManufacturerItemProcessor Processor(Item);
    Processor.Resume();
    Processor.WaitFor();
}

void UpsertCAT_SupplierInformation::ManufacturerSide(CAT_BatchedMItem& Batched, JRV_EditResultList& Result) {
    CAT_MItem& Item = *Batched.MItem;
    CAT_MOrganization& Organization = *Batched.MOrganization;
    CAT_MItemCategory& Category = *Batched.MItemCategory;
    // The SKU is looked up before the item's upsert would normalise it.
    if (RefusedKey(Item.SKU, "ManufactureItem.SKU", Result))
        return;
    if (Item.SKU.empty()) {
        // Success is still false from the new result, so setting the message is enough to refuse
        // the part.
        Result.Message = "ManufactureItem.SKU can not be blank";
        return;
    }
    // Kept because loading the stored organisation overwrites the record, and the synonym below
    // needs the name as it was sent.
    const std::string Name = Organization.Name;
    std::string OrganizationGUID;
    // The maker is settled in three steps: by a known synonym, else through an item that already
    // has this SKU, else as a new organisation. If the SKU is stored under "Maker A" and arrives
    // as "Maker A Ltd", the second step adds "Maker A Ltd" as a synonym, and the next batch finds
    // it in the first.
    if (FindMOrganization_By_Synonym(*Request, Name, OrganizationGUID)) {
        FindImplementation(*Request, OrganizationGUID, Organization, Result);
        // A GUID sent by the caller is dropped: from here on an empty GUID means that the item is
        // not stored yet.
        Item.GUID.clear();
        FindMItem_By_SKUAndOrganization(*Request, Item.SKU, Organization.GUID, Item.GUID);
    } else {
        Item.GUID.clear();
        std::string ItemGUID;
        if (FindMItem_By_SKU(*Request, Item.SKU, ItemGUID)) {
            // The order matters, as each load supplies the GUID for the next: item, then category,
            // then organisation.
            FindImplementation(*Request, ItemGUID, Item, Result);
            FindImplementation(*Request, Item.MItemCategoryGUID, Category, Result);
            FindImplementation(*Request, Category.OrganizationGUID, Organization, Result);
            CAT_MOrganizationSynonym Synonym;
            Synonym.MOrganizationGUID = Organization.GUID;
            Synonym.Name = Name;
            UpsertGUIDBasedItem(*Request, Synonym,
                                "(MOrganizationGUID = " + QuotedStr(Organization.GUID) +
                                    ") AND (Name = " + QuotedStr(Name) + ")",
                                true, Result);
        } else {
            UpsertMOrganization(*Request, Organization, Result);
        }
    }
    if (!Result.Success)
        return;
    // For a stored item the stored rows replace what was sent, so the caller's item and category
    // values are not written.
    if (!Item.GUID.empty()) {
        FindImplementation(*Request, Item.GUID, Item, Result);
        FindImplementation(*Request, Item.MItemCategoryGUID, Category, Result);
        return;
    }
    // Parents are stored first, because the category needs the organisation's GUID and the item
    // needs the category's.
    Category.OrganizationGUID = Organization.GUID;
    UpsertMCategory(*Request, Category, Result);
    if (!Result.Success)
        return;
    Item.MItemCategoryGUID = Category.GUID;
    UpsertMItem(*Request, Item, Organization.GUID, Result);
}

void UpsertCAT_SupplierInformation::OfferSide(CAT_BatchedSItem& Offer, const std::string& MItemGUID,
                                              JRV_EditResultList& Result) {
    // Works down the same kind of chain, each record taking the GUID of the one stored before it:
    // supplier, organisation, category, item. The first failure ends the offer and leaves its
    // reason in Result.
    Offer.SOrganization->SupplierGUID = UpsertSupplier(*Request, Offer.Supplier);
    UpsertSOrganization(*Request, *Offer.SOrganization, Result, true);
    if (!Result.Success)
        return;
    Offer.SItemCategory->SOrganizationGUID = Offer.SOrganization->GUID;
    UpsertSItemCategory(*Request, *Offer.SItemCategory, Result);
    if (!Result.Success)
        return;
    Offer.SItem->MItemGUID = MItemGUID;
    Offer.SItem->SItemCategoryGUID = Offer.SItemCategory->GUID;
    // Storing an offer counts as a price check, stamped in UTC.
    Offer.SItem->PricingLastCheckedAt = UTCNow();
    UpsertSItem(*Request, *Offer.SItem, Offer.SItemCategory->SOrganizationGUID, Result);
}

} // namespace ombrel
