#pragma once
// The catalogue's read web methods beyond the generic gets: flat detail rows for a set of
// manufactured items (item with category and manufacturer, supplier items, price breaks), a
// manufactured item with its whole supplier tree, the catalogue's row counts, and the keyword
// search entry (which finds nothing). They check the session and take Options, Filter and
// InputCursor like every get; no body uses the last two, and none pages.
//
// Ownership: the endpoint makes Records (owning its records), the GUID list and MethodResult and
// frees them after the reply. Threads: one method object per call, on the request thread.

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

// The GUID list input Name of a query (its name differs between methods), then a log output
// before MethodResult when WithLog (nothing writes it: always the empty text).
template <class TMethod, bool WithLog>
struct TGUIDListData {
    TOwned<_StringList> GUIDs = New<_StringList>();
    void Read(TWebMethodInputs& In) { In.Strings(TMethod::cGUIDListName, *GUIDs); }
    void Attach(TMethod& Method) { Method.GUIDs = GUIDs.get(); }
    void Collect(TMethod&) {}
    void Write(TWebMethodOutputs& Out) {
        if constexpr (WithLog)
            Out.String("DebugLog", "");
    }
};

// Whether GUIDs is within the bound of one query; otherwise Result holds the refusal.
bool GUIDsWithinBound(const _StringList& GUIDs, JRV_Result& Result);

// Finds nothing: an empty Records list and MethodResult as made.
class KeywordSearchCAT_MItems : public AbstractGetMethod {
public:
    using AbstractGetMethod::AbstractGetMethod;
    const char* ClassName() const override { return "KeywordSearchCAT_MItems"; }

    struct TOwnData {
        std::string SearchText;
        void Read(TWebMethodInputs& In) { SearchText = In.String("SearchText"); }
        void Attach(KeywordSearchCAT_MItems& Method) { Method.SearchText = SearchText; }
        void Collect(KeywordSearchCAT_MItems&) {}
        void Write(TWebMethodOutputs&) {}
    };

    _CAT_MItemList* Records = nullptr;
    std::string SearchText;
};

// A detail query over the manufactured items MItemGUIDs into Records: Finder on the request's
// connection. An empty list reads nothing (the statements would end in an empty "IN ()").
template <class List, void (*Finder)(TDataConnection_AbstractDB&, const _StringList&, List&)>
class TDetailQueryMethod : public AbstractGetMethod {
public:
    using AbstractGetMethod::AbstractGetMethod;
    static constexpr std::string_view cGUIDListName = "MItemGUIDs";
    using TOwnData = TGUIDListData<TDetailQueryMethod, true>;

    void DoExecuteWebMethod() override {
        MethodResult->Success = true;
        if (GUIDs->Count() == 0 || !GUIDsWithinBound(*GUIDs, *MethodResult))
            return;
        auto* Connection = dynamic_cast<TDataConnection_AbstractDB*>(&Request->Connection());
        if (!Connection)
            throw Exception("The data connection runs no statements");
        Finder(*Connection, *GUIDs, *Records);
    }

    List* Records = nullptr;
    const _StringList* GUIDs = nullptr;
};

class GETCAT_PricingDetails : public TDetailQueryMethod<_CAT_PricingDetailList, FindPricingDetails_For_MItemGUIDs> {
public:
    using TDetailQueryMethod::TDetailQueryMethod;
    const char* ClassName() const override { return "GETCAT_PricingDetails"; }
};

class GetCAT_MItemDetails : public TDetailQueryMethod<_CAT_MItemDetailList, FindMItemDetails_For_MItemGUIDs> {
public:
    using TDetailQueryMethod::TDetailQueryMethod;
    const char* ClassName() const override { return "GetCAT_MItemDetails"; }
};

class GetCAT_SItemDetails : public TDetailQueryMethod<_CAT_SItemDetailList, FindSItemDetails_For_MItemGUIDs> {
public:
    using TDetailQueryMethod::TDetailQueryMethod;
    const char* ClassName() const override { return "GetCAT_SItemDetails"; }
};

// The manufactured items Guids, each with its manufacturer's name and its supplier items, each
// of those with its supplier organisation's name, its latest snapshot and that snapshot's
// price breaks. Stops at the first failed read with Success false.
class GETCat_FullItem : public AbstractGetMethod {
public:
    using AbstractGetMethod::AbstractGetMethod;
    static constexpr std::string_view cGUIDListName = "Guids";
    using TOwnData = TGUIDListData<GETCat_FullItem, false>;
    const char* ClassName() const override { return "GETCat_FullItem"; }
    void DoExecuteWebMethod() override;

    _CAT_MItemList* Records = nullptr;
    const _StringList* GUIDs = nullptr;

private:
    bool ReadSupplierTree(CAT_MItem& Item);
    bool ReadSnapshot(CAT_SItem& Item);
};

class GetCAT_Statistics : public AbstractGetMethod {
public:
    using AbstractGetMethod::AbstractGetMethod;
    const char* ClassName() const override { return "GetCAT_Statistics"; }
    void DoExecuteWebMethod() override;

    struct TOwnData {
        std::int32_t CountMItems = 0, CountSItems = 0;
        void Read(TWebMethodInputs&) {}
        void Attach(GetCAT_Statistics&) {}
        void Collect(GetCAT_Statistics& Method) {
            CountMItems = Method.CountMItems;
            CountSItems = Method.CountSItems;
        }
        void Write(TWebMethodOutputs& Out) {
            Out.Integer("CountMItems", CountMItems);
            Out.Integer("CountSItems", CountSItems);
        }
    };

    std::int32_t CountMItems = 0;
    std::int32_t CountSItems = 0;
};

} // namespace ombrel
