#pragma once
// The catalogue's read web methods beyond the generic gets: flat detail rows for a set of
// manufactured items (item with category and manufacturer, supplier items, price breaks), a
// manufactured item with its whole supplier tree, the catalogue's row counts, and the keyword
// search entry (which finds nothing). They check the session and take Options, Filter and
// InputCursor like every get (the paging is part of their published form); no body uses the last
// two, and none pages.
//
// Ownership: the endpoint makes Records (owning its records) and MethodResult and frees them after
// the reply; the method owns its GUID list while it runs. Threads: one method object per call, on the request thread.

#include <cstdint>
#include <string>

#include <ombrel/runtime/Exception.h>
#include "_API_WebMethodEndpoints.h"
#include <ombrel/catalogue/_CAT_MItemDetailListUnit.h>
#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/catalogue/_CAT_PricingDetailListUnit.h>
#include <ombrel/catalogue/_CAT_SItemDetailListUnit.h>
#include <ombrel/catalogue/_CatalogueDatabasePricing.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>
#include <ombrel/api/_jrv_ActionRequests.h>

namespace ombrel {

class CAT_MItem;
class CAT_SItem;

// Refuses (EActionFailed cTooManyGUIDsMessage) more GUIDs than one query takes.
void CheckGUIDsWithinBound(const _StringList& GUIDs);

// Finds nothing: an empty Records list and MethodResult as made.
class KeywordSearchCAT_MItems : public AbstractGetMethod {
public:
    OMBREL_WEB_METHOD(KeywordSearchCAT_MItems, AbstractGetMethod);

    _CAT_MItemList* Records = nullptr;
    std::string SearchText;
    OMBREL_WEB_FIELDS(PageFields(), OMBREL_OUT(Records, "Always empty."),
                      OMBREL_IN(SearchText, "The words to search for; not used."));
};

// A detail query over the manufactured items MItemGUIDs into Records: Finder on the request's
// connection. An empty list reads nothing (the statements would end in an empty "IN ()").
template <class List, void (*Finder)(TDataConnection_AbstractDB&, const _StringList&, List&)>
class TDetailQueryMethod : public AbstractGetMethod {
public:
    OMBREL_WEB_CLASS(TDetailQueryMethod, AbstractGetMethod);

    void DoExecuteWebMethod() override {
        MethodResult->Success = true;
        if (GUIDs->Count() == 0)
            return;
        CheckGUIDsWithinBound(*GUIDs);
        auto* Connection = dynamic_cast<TDataConnection_AbstractDB*>(&Request->Connection());
        if (!Connection)
            throw Exception("The data connection runs no statements");
        Finder(*Connection, *GUIDs, *Records);
    }

    List* Records = nullptr;
    TOwned<_StringList> GUIDs;
    // Nothing writes the log: always the empty text.
    std::string DebugLog;
    OMBREL_WEB_FIELDS(PageFields(), OMBREL_OUT(Records, "The rows of the parts asked for."),
                      TWebField<&TWebSelf::GUIDs, TFieldWay::In>("MItemGUIDs", "The GUIDs of the manufactured items."),
                      OMBREL_OUT(DebugLog, "Always empty."));
};

class GETCAT_PricingDetails : public TDetailQueryMethod<_CAT_PricingDetailList, FindPricingDetails_For_MItemGUIDs> {
public:
    OMBREL_WEB_METHOD(GETCAT_PricingDetails, TDetailQueryMethod);
};

class GetCAT_MItemDetails : public TDetailQueryMethod<_CAT_MItemDetailList, FindMItemDetails_For_MItemGUIDs> {
public:
    OMBREL_WEB_METHOD(GetCAT_MItemDetails, TDetailQueryMethod);
};

class GetCAT_SItemDetails : public TDetailQueryMethod<_CAT_SItemDetailList, FindSItemDetails_For_MItemGUIDs> {
public:
    OMBREL_WEB_METHOD(GetCAT_SItemDetails, TDetailQueryMethod);
};

// The manufactured items Guids, each with its manufacturer's name and its supplier items, each
// of those with its supplier organisation's name, its latest snapshot and that snapshot's
// price breaks. Stops at the first failed read with Success false.
class GETCat_FullItem : public AbstractGetMethod {
public:
    OMBREL_WEB_METHOD(GETCat_FullItem, AbstractGetMethod);
    void DoExecuteWebMethod() override;

    _CAT_MItemList* Records = nullptr;
    TOwned<_StringList> GUIDs;
    OMBREL_WEB_FIELDS(PageFields(),
                      OMBREL_OUT(Records, "The parts, each with its supplier items, their latest snapshots and "
                                          "price breaks."),
                      TWebField<&TWebSelf::GUIDs, TFieldWay::In>("Guids", "The GUIDs of the manufactured items."));

private:
    bool ReadSupplierTree(CAT_MItem& Item);
    bool ReadSnapshot(CAT_SItem& Item);
};

class GetCAT_Statistics : public AbstractGetMethod {
public:
    OMBREL_WEB_METHOD(GetCAT_Statistics, AbstractGetMethod);
    void DoExecuteWebMethod() override;

    std::int32_t CountMItems = 0;
    std::int32_t CountSItems = 0;
    OMBREL_WEB_FIELDS(PageFields(), OMBREL_OUT(CountMItems, "The number of manufactured items in the catalogue."),
                      OMBREL_OUT(CountSItems, "The number of supplier items in the catalogue."));
};

} // namespace ombrel
