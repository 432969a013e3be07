#pragma once
// UpsertCAT_ManufacturedItem: registers one manufactured part by plain texts. It finds or adds the
// manufacturer (by synonym, then by HRID), answers the GUID of a part of that SKU the
// manufacturer already has, and otherwise finds or adds up to three levels of category and then
// the part. An add that loses the race to a concurrent call adding the same key takes the
// winner's row.
//
// Ownership: the method holds its texts by value. Threads: one method object per call, on the
// request thread.

#include <optional>
#include <string>

#include "_API_WebMethodEndpoints.h"
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

// The method's thirteen input texts, in their read order.
struct TManufacturedItemTexts {
    std::string ManufacturerHRID, ManufacturerName, ManufacturerDescription, ManufacturerURL;
    std::string Category1Name, Category1Description, Category2Name, Category2Description;
    std::string Category3Name, Category3Description;
    std::string ItemSKU, ItemDescription, ItemURL;
};

class UpsertCAT_ManufacturedItem : public AbstractUpdateMethod, public TManufacturedItemTexts {
public:
    OMBREL_WEB_METHOD(UpsertCAT_ManufacturedItem, AbstractUpdateMethod);
    void DoExecuteWebMethod() override;

    // The GUID of the manufactured item; empty until the body found or added it.
    std::string Guid;
    OMBREL_WEB_FIELDS(
        OMBREL_IN(ManufacturerHRID, "The maker's key (required): the maker of that key, added when there is none."),
        OMBREL_IN(ManufacturerName, "The maker's name, looked up among the makers' synonyms before the key."),
        OMBREL_IN(ManufacturerDescription, "The description of a maker this call adds."),
        OMBREL_IN(ManufacturerURL, "The web address of a maker this call adds."),
        OMBREL_IN(Category1Name, "The key and name of the part's top category under the maker (required)."),
        OMBREL_IN(Category1Description, "The description of the top category when this call adds it."),
        OMBREL_IN(Category2Name, "The category under the top one.").DefaultIs("none"),
        OMBREL_IN(Category2Description, "The description of the second category when this call adds it."),
        OMBREL_IN(Category3Name, "The category under the second one.").DefaultIs("none"),
        OMBREL_IN(Category3Description, "The description of the third category when this call adds it."),
        OMBREL_IN(ItemSKU, "The maker's part number (required), the part's key under the maker."),
        OMBREL_IN(ItemDescription, "The part's description, stored on an added or moved part."),
        OMBREL_IN(ItemURL, "The part's web address, stored on an added or moved part."),
        OMBREL_OUT(Guid, "The GUID of the part, found or added; empty on failure."));

private:
    bool OrganizationStep(std::string& OrganizationGUID);
    bool CategoryStep(const std::string& OrganizationGUID, std::string ParentGUID, const std::string& Name,
                      const std::string& Description, std::string& CategoryGUID);
    bool ItemStep(const std::string& OrganizationGUID, const std::string& CategoryGUID, std::string& ItemGUID);
    // Moves the stored item ItemGUID into the category with the call's URL and description:
    // whether that update succeeded, or nothing when there is no such single item.
    std::optional<bool> UpdateStoredItem(const std::string& ItemGUID, const std::string& CategoryGUID);
};

} // namespace ombrel
