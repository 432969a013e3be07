#pragma once
// UpsertCAT_SupplierInformation: feeds the catalogue in batches. Each element names one
// manufactured part (manufacturer, category, item) with any number of supplier offers; the
// method resolves or stores the manufacturer side, stores every offer and then, unless the
// option "SkipImmediatePriceUpdate" is sent, refreshes the part's prices at every active
// supplier before it goes on to the next element. It answers one nested result per element and
// echoes the elements with the GUIDs they were given.
//
// Ownership: the endpoint makes BatchItems (a list that owns its elements) and MethodResult and
// frees them after the reply; the method owns BatchItems while it runs and changes the elements
// in place. Threads: the body runs on
// the request thread and waits there for each element's price refresh thread.

#include <string>

#include "_API_WebMethodEndpoints.h"
#include "_CAT_BatchedItemListUnit.h"
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

class CAT_BatchedMItem;
class CAT_MItem;
class CAT_BatchedSItem;

// The option that leaves the price refresh to the background threads.
inline constexpr std::string_view cSkipImmediatePriceUpdate = "SkipImmediatePriceUpdate";

class UpsertCAT_SupplierInformation : public MethodWithOptions {
public:
    OMBREL_WEB_METHOD(UpsertCAT_SupplierInformation, MethodWithOptions);
    void DoExecuteWebMethod() override;
    JRV_Result* GetOutputResultField() override { return MethodResult; }

    TOwned<_CAT_BatchedItemList> BatchItems;
    JRV_NestedResult* MethodResult = nullptr;
    // Nothing writes the log: always the empty text.
    std::string DebugLog;
    OMBREL_WEB_FIELDS(OMBREL_INOUT(BatchItems, "The parts, each with its maker, category and supplier offers "
                                               "(`BatchedSItems`); answered with the GUIDs they were stored under.")
                          .NestedRecords("BatchedSItems"),
                      OMBREL_OUT(MethodResult, "Whether the call succeeded, its error text, and one result per part."),
                      OMBREL_OUT(DebugLog, "Always empty."));

private:
    void ManufacturerSide(CAT_BatchedMItem& Batched, JRV_EditResultList& Result);
    void OfferSide(CAT_BatchedSItem& Offer, const std::string& MItemGUID, JRV_EditResultList& Result);
    bool SkipsPriceUpdate() const;
    // Searches the item at every active supplier and stores what they offer; returns when the
    // refresh thread has ended.
    void RefreshPrices(const CAT_MItem& Item);
};

} // namespace ombrel
