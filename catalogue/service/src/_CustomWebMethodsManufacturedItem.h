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
#include <tuple>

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
    using AbstractUpdateMethod::AbstractUpdateMethod;
    OMBREL_WEB_METHOD(UpsertCAT_ManufacturedItem);
    void DoExecuteWebMethod() override;

    // The GUID of the manufactured item; empty until the body found or added it.
    std::string Guid;
    static constexpr auto WebFields() {
        using M = UpsertCAT_ManufacturedItem;
        return std::tuple{WebInput<&M::ManufacturerHRID>("ManufacturerHRID"),
                          WebInput<&M::ManufacturerName>("ManufacturerName"),
                          WebInput<&M::ManufacturerDescription>("ManufacturerDescription"),
                          WebInput<&M::ManufacturerURL>("ManufacturerURL"),
                          WebInput<&M::Category1Name>("Category1Name"),
                          WebInput<&M::Category1Description>("Category1Description"),
                          WebInput<&M::Category2Name>("Category2Name"),
                          WebInput<&M::Category2Description>("Category2Description"),
                          WebInput<&M::Category3Name>("Category3Name"),
                          WebInput<&M::Category3Description>("Category3Description"),
                          WebInput<&M::ItemSKU>("ItemSKU"),
                          WebInput<&M::ItemDescription>("ItemDescription"),
                          WebInput<&M::ItemURL>("ItemURL"),
                          WebOutput<&M::Guid>("Guid")};
    }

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
