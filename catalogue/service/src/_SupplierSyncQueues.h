#pragma once
// The supplier sync queue: clients that synchronise with the catalogue call GetItemsForSync again
// and again and receive consecutive pages of the manufactured items from one cursor that every
// caller shares, so several callers split one walk between them. The web method is served as the
// operation "GetItemsForSync_" of the SOAP stub "_SupplierSyncQueues" and as the JSON method
// "GetItemsForSync".
//
// Threads: SupplierQueues() is made once, safely on first use from any thread. GetItems may run
// on many threads at once: the calls are numbered as they come and settle in that order, each
// taking the cursor its predecessor left, so no two receive the same page and none is skipped.
// The database is read outside the lock: a call reads the page its unsettled predecessors will
// leave it if they all return full pages, and reads again, once settled, only when one of them
// ended the walk.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/catalogue/_CAT_MItemListUnit.h>
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>
#include "_API_WebMethods.h"

namespace ombrel {

class TSupplierQueues {
public:
    // The next page (at most 500 items, in GUID order) into Items and Result. After a shorter
    // page, an empty one or a failure the next call starts the walk again. SupplierGUID is not
    // used: there is one walk for all suppliers.
    void GetItems(TActionRequest& Request, JRV_GetResult& Result, _CAT_MItemList& Items, std::string_view SupplierGUID);

private:
    // The cursor call number Call reads first (FLock held).
    std::string GuessCursor(std::uint64_t Call) const;

    std::mutex FLock;
    std::condition_variable FSettledChanged;
    // The number the next call takes, and how many calls have settled.
    std::uint64_t FNextCall = 0;
    std::uint64_t FSettled = 0;
    // The offset of the page after the last settled call in decimal; empty at the start of a walk.
    std::string InputCursor;
};

// The one queue of the process; never freed.
TSupplierQueues& SupplierQueues();

// The web method: the session check and the option import, then one page of the walk.
// MethodResult belongs to the entry that runs it; the method owns Items while it runs.
class GetItemsForSync : public MethodWithOptions {
public:
    OMBREL_WEB_METHOD(GetItemsForSync, MethodWithOptions);
    JRV_Result* GetOutputResultField() override { return MethodResult; }
    void DoExecuteWebMethod() override;

    std::string SupplierGUID;
    JRV_GetResult* MethodResult = nullptr;
    TOwned<_CAT_MItemList> Items;
    OMBREL_WEB_FIELDS(OMBREL_IN(SupplierGUID, "The supplier that asks; not used: all callers share one walk."),
                      OMBREL_OUT(MethodResult, "Whether the page was read, and its error text."),
                      OMBREL_OUT(Items, "The next page of the manufactured items (at most 500, in GUID order); "
                                        "after a short or empty page the walk starts again."));
};

// The method, for the reference of the web methods.
std::span<const TAPIWebMethod> SupplierSyncWebMethods();

// Registers the stub and the JSON method; a second call changes nothing.
void Initialize_SupplierSyncQueues();

} // namespace ombrel
