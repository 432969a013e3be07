#include "_SupplierSyncQueues.h"

#include "_API_WebMethods.h"
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/RequestWork.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>

#include <algorithm>
#include <exception>

namespace ombrel {

namespace {

constexpr std::string_view cStubName = "_SupplierSyncQueues";
// A page query without an order has no defined row order: every page of a walk is taken in the
// order of the primary key.
constexpr std::string_view cWalkOrder = "ORDER BY GUID";

} // namespace

std::string TSupplierQueues::GuessCursor(std::uint64_t Call) const {
    if (Call == FSettled)
        return InputCursor;
    // Every call still reading before this one is taken to return a full page.
    const std::int64_t Offset = std::max<std::int64_t>(StrToIntDef(InputCursor, 0), 0) +
                                static_cast<std::int64_t>(Call - FSettled) * cPageSize_GetImplementation;
    return std::to_string(Offset);
}

void TSupplierQueues::GetItems(TActionRequest& Request, JRV_GetResult& Result, _CAT_MItemList& Items,
                               std::string_view) {
    std::uint64_t Call = 0;
    std::string Cursor;
    {
        std::lock_guard Lock(FLock);
        Call = FNextCall++;
        Cursor = GuessCursor(Call);
    }
    _CAT_MItemList Page(CAT_MItem::StaticClass());
    std::exception_ptr Failure;
    const auto Read = [&] {
        Page.Clear();
        Failure = nullptr;
        try {
            GetImplementation(CAT_RequestHandlerOf<CAT_MItem>(), Request, Cursor, Result, Page, cWalkOrder);
        } catch (...) {
            Failure = std::current_exception();
        }
    };
    Read();
    {
        std::unique_lock Lock(FLock);
        if (FSettled != Call) {
            // The calls before this one may wait for the place in the database this one holds.
            TOutsideWait Waiting;
            FSettledChanged.wait(Lock, [&] { return FSettled == Call; });
        }
        // A call before this one ended the walk: the page guessed is not this call's. The cursor
        // stays as it is while this call reads again, as only the call due to settle moves it.
        if (Cursor != InputCursor) {
            Cursor = InputCursor;
            Lock.unlock();
            Read();
            Lock.lock();
        }
        // Whatever ends the call early starts the next walk at the first page.
        InputCursor = !Failure && Result.Success && Page.Count() > 0 ? Result.OutputCursor : std::string();
        ++FSettled;
    }
    FSettledChanged.notify_all();
    if (Failure)
        std::rethrow_exception(Failure);
    while (Page.Count() > 0)
        Items.Add(Page.Extract(0));
}

// Never destroyed: a request thread of the host may still take a page while the process ends.
TSupplierQueues& SupplierQueues() {
    static TSupplierQueues* const Queues = new TSupplierQueues;
    return *Queues;
}

void GetItemsForSync::DoExecuteWebMethod() { SupplierQueues().GetItems(*Request, *MethodResult, *Items, SupplierGUID); }

std::span<const TAPIWebMethod> SupplierSyncWebMethods() {
    static constexpr TAPIWebMethod cMethods[] = {WebMethodEntry<GetItemsForSync>()};
    return cMethods;
}

void Initialize_SupplierSyncQueues() { RegisterWebMethodStub(cStubName, SupplierSyncWebMethods()); }

} // namespace ombrel
