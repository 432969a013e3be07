#pragma once
// The supplier sync queue: clients that synchronise with the catalogue call GetItemsForSync again
// and again and receive consecutive pages of the manufactured items from one cursor that every
// caller shares, so several callers split one walk between them. The web method is served as the
// operation "GetItemsForSync_" of the SOAP stub "_SupplierSyncQueues" and as the JSON method
// "GetItemsForSync".
//
// Threads: SupplierQueues() is made once, safely on first use from any thread; GetItems holds
// its lock for the whole call, database read included, so each call reads the cursor, fetches
// its page and moves the cursor as one step.

#include <mutex>
#include <string>
#include <string_view>

#include <ombrel/_CAT_MItemListUnit.h>
#include <ombrel/_jrv_API_AbstractWebMethods.h>

namespace ombrel {

class TSupplierQueues {
public:
    // The next page (at most 500 items, in GUID order) into Items and Result. After a shorter
    // page, an empty one or a failure the next call starts the walk again. SupplierGUID is not
    // used: there is one walk for all suppliers.
    void GetItems(TActionRequest& Request, JRV_GetResult& Result, _CAT_MItemList& Items, std::string_view SupplierGUID);

private:
    std::mutex FLock;
    // The offset of the next page in decimal; empty at the start of a walk.
    std::string InputCursor;
};

// The one queue of the process; never freed.
TSupplierQueues& SupplierQueues();

// The web method: the session check and the option import, then one page of the walk.
// MethodResult and Items belong to the entry that runs it.
class GetItemsForSync : public MethodWithOptions {
public:
    using MethodWithOptions::MethodWithOptions;
    const char* ClassName() const override { return "GetItemsForSync"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }
    void DoExecuteWebMethod() override;

    std::string SupplierGUID;
    JRV_GetResult* MethodResult = nullptr;
    _CAT_MItemList* Items = nullptr;
};

// Registers the stub and the JSON method; a second call changes nothing.
void Initialize_SupplierSyncQueues();

} // namespace ombrel
