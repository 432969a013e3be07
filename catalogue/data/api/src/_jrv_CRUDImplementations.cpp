/*
 * Carries out get, add, update and delete requests through the handler of an entity class and
 * reports the outcome in result objects. The overloads taking a TClass look up the handler and
 * pass on to those taking one. Reads fetch one page and move its entities to the caller's list.
 * Writes go entity by entity through WriteWithRetries, so an EActionFailed on one does not stop
 * the others, and the overall Success falls to 0 when one fails.
 */
#include <ombrel/api/_jrv_CRUDImplementations.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <thread>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/Clock.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_API_AbstractRequestHandlers.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_DataSource_AbstractDB.h>
#include <ombrel/api/_jrv_RequestCommon.h>
#include <ombrel/api/_jrv_RequestHandlerManager.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace {

// Moves the entities of Page to the end of Objects; one Objects refuses is freed.
void MoveEntities(_JRV_ObjectList& Page, TAbstractList& Objects) {
    while (Page.Count() > 0)
        Objects.AddObjectItem(Page.Extract(0));
}

// Only a deadlock may be retried; the data connection exists once the database reported one.
bool MayRetry(TActionRequest& Request, std::string_view Message) {
    return Message.find(cDeadlockMessage) != std::string_view::npos && CanRetryRequest(&Request.Connection(), Message);
}

// Tries Attempt (one write of one entity) until it passes, at most 1 + cMaxRequestRetries times;
// Result is the entity's outcome: its Success, and the text of the EActionFailed that ended it.
// A failed attempt is tried again only while the data connection may retry it and
// LockWaitSeconds have not passed since the first, and each retry is logged as
// "Failed to <verb> (<n>)".
template <class TAttempt>
void WriteWithRetries(TActionRequest& Request, std::string_view Verb, JRV_EditResult& Result, TAttempt Attempt) {
    const std::int32_t Bound = LockWaitSeconds();
    // 1000LL makes the product 64-bit. The deadline is looked at only after a failed attempt, so a
    // running attempt is not cut short and even a bound of 0 allows the first one.
    const std::int64_t Deadline = MonotonicMilliseconds() + 1000LL * Bound;
    for (std::int32_t n = 1; n <= cMaxRequestRetries + 1; ++n) {
        try {
            // An exception other than EActionFailed is not caught here and ends the whole batch.
            Attempt();
            Result.Success = 1;
            Result.Message.clear();
            return;
        } catch (const EActionFailed& E) {
            Result.SetError(E.Message());
        }
        if (!MayRetry(Request, Result.Message))
            return;
        if (MonotonicMilliseconds() >= Deadline) {
            Result.Message = LockWaitMessage(Bound);
            return;
        }
        // Were cMaxRequestRetries 3, the fourth failure would be logged as (4) and end the loop
        // without a wait, leaving its error in Result.
        LogMessage("Failed to " + std::string(Verb) + " (" + IntToStr(n) + ")");
        if (n <= cMaxRequestRetries)
            WaitBeforeRetry(n);
    }
}

// The entity at Index of a caller's list, or null when the item is not an entity.
JRV_Object* EntityAt(TAbstractList& Objects, std::int32_t Index) {
    return dynamic_cast<JRV_Object*>(Objects.GetObjectItem(Index));
}

// Result.Results must already hold one entry per item of Objects, since the two are matched by
// index. The overall Success is only lowered here: of three entities whose second fails, the
// entries end as 1, 0, 1 and the overall value as 0.
template <class TWrite>
void WriteEntities(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, TAbstractList& Objects,
                   JRV_EditResultList& Result, std::string_view Verb, TWrite Write) {
    for (std::int32_t i = 0; i < Objects.Count(); ++i) {
        JRV_EditResult& Edit = *Result.Results->GetItems(i);
        if (JRV_Object* Entity = EntityAt(Objects, i))
            WriteWithRetries(Request, Verb, Edit, [&] { Write(*Entity, Edit); });
        else
            Edit.SetError("Invalid " + JRV_Object::Caption(Handler.GetAPIClass()) + ".");
        if (!Edit.Success)
            Result.Success = 0;
    }
}

const JRV_ObjectRequestHandler& HandlerOf(TClass Class) {
    return *GetRequestHandlerManager().GetRequestHandlerByClass(Class);
}

} // namespace

// InputCursor is read as the offset of the page: "40" continues at 40, while an empty, non-numeric
// or negative one starts at 0. Two exception types become an error in Result; others reach the
// caller before anything is moved to Objects.
void GetImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, std::string_view InputCursor,
                       std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                       JRV_GetResult& Result, TAbstractList& Objects, std::string_view Filter) {
    Result.Clear();
    std::int32_t Offset = StrToIntDef(InputCursor, 0);
    if (Offset < 0)
        Offset = 0;
    _JRV_ObjectList Page(JRV_Object::StaticClass());
    try {
        const TObjectPage Where =
            Handler.GetObjects(Request, Filter, cPageSize_GetImplementation, Offset, ParamValues, ParamNames, Page);
        Result.Success = 1;
        Result.MoreDataAvailable = Where.MoreDataAvailable;
        Result.OutputCursor = Where.OutputCursor;
        // A failed look-up of the names answers its text with the page it was for.
        Handler.GetUsersNames(Request, Page);
    } catch (const EActionFailed& E) {
        Result.SetError(E.Message());
    } catch (const EDataAccessError& E) {
        Result.SetError(E.Message());
    }
    // Stands after the handlers, so that the page is also moved when an error was caught.
    MoveEntities(Page, Objects);
}

void GetImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, std::string_view InputCursor,
                       JRV_GetResult& Result, TAbstractList& Objects, std::string_view Filter) {
    GetImplementation(Handler, Request, InputCursor, {}, {}, Result, Objects, Filter);
}

void GetImplementation(TClass Class, TActionRequest& Request, std::string_view InputCursor,
                       std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                       JRV_GetResult& Result, TAbstractList& Objects, std::string_view Filter) {
    // Cleared before the handler is looked up, so an exception from there cannot leave an earlier
    // call's outcome in Result.
    Result.Clear();
    GetImplementation(HandlerOf(Class), Request, InputCursor, ParamValues, ParamNames, Result, Objects, Filter);
}

void GetImplementation(TClass Class, TActionRequest& Request, std::string_view InputCursor, JRV_GetResult& Result,
                       TAbstractList& Objects, std::string_view Filter) {
    GetImplementation(Class, Request, InputCursor, {}, {}, Result, Objects, Filter);
}

void AddImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, TAbstractList& Objects,
                       JRV_EditResultList& Result) {
    Result.Clear();
    InitializeResults_ForAdd(Objects, Result);
    // Starts as success and is only lowered by a failed entity, so an empty list succeeds.
    Result.Success = 1;
    // The GUID is stored only when AddObject returns, in the attempt that passes.
    WriteEntities(Handler, Request, Objects, Result, "add",
                  [&](JRV_Object& Entity, JRV_EditResult& Edit) { Edit.GUID = Handler.AddObject(Request, Entity); });
}

void UpdateImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, TAbstractList& Objects,
                          JRV_EditResultList& Result) {
    Result.Clear();
    InitializeResults_ForUpdate(Objects, Result);
    Result.Success = 1;
    WriteEntities(Handler, Request, Objects, Result, "update",
                  [&](JRV_Object& Entity, JRV_EditResult&) { Handler.UpdateObject(Request, Entity); });
}

void DeleteImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, const _StringList& GUIDs,
                          JRV_EditResultList& Result) {
    Result.Clear();
    InitializeResults_ForDelete(GUIDs, Result);
    Result.Success = 1;
    // Follows the rules of WriteEntities, but over strings: entries are matched to GUIDs by index,
    // and a failed deletion does not stop the next.
    for (std::int32_t i = 0; i < GUIDs.Count(); ++i) {
        JRV_EditResult& Edit = *Result.Results->GetItems(i);
        const std::string GUID = GUIDs.GetItems(i);
        WriteWithRetries(Request, "delete", Edit, [&] { Handler.DeleteObject(Request, GUID); });
        if (!Edit.Success)
            Result.Success = 0;
    }
}

void AddImplementation(TClass Class, TActionRequest& Request, TAbstractList& Objects, JRV_EditResultList& Result) {
    Result.Clear();
    AddImplementation(HandlerOf(Class), Request, Objects, Result);
}

void UpdateImplementation(TClass Class, TActionRequest& Request, TAbstractList& Objects, JRV_EditResultList& Result) {
    Result.Clear();
    UpdateImplementation(HandlerOf(Class), Request, Objects, Result);
}

void DeleteImplementation(TClass Class, TActionRequest& Request, const _StringList& GUIDs, JRV_EditResultList& Result) {
    Result.Clear();
    DeleteImplementation(HandlerOf(Class), Request, GUIDs, Result);
}

// Sleeps a random time, so that requests that deadlocked with one another do not all retry at the
// same moment. The upper bound doubles with each retry: 2 ms for Retry 1, 8 ms for 3, 128 ms for
// 7, and 200 ms from 8 on, where 1 << 8 = 256 is cut down. Capping the shift at 8 keeps a large
// Retry from overflowing it.
void WaitBeforeRetry(std::int32_t Retry) {
    thread_local std::minstd_rand Random(std::random_device{}());
    const std::int32_t Most = std::min<std::int32_t>(200, 1 << std::min<std::int32_t>(Retry, 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(Random() % static_cast<std::uint32_t>(Most + 1)));
}

// A null connection or an open transaction rules out a retry. Inside a transaction the write is
// one part of a larger unit, and repeating it alone would not redo what came before.
bool CanRetryRequest(const TDataConnection_Abstract* Connection, std::string_view ErrorText) {
    return Connection && !Connection->IsInTransaction() && ErrorText.find(cDeadlockMessage) != std::string_view::npos;
}

std::string GetActionKindVerb(TActionKind Kind) {
    switch (Kind) {
    case eAction_Get:
        return "retrieve";
    case eAction_Add:
        return "add";
    case eAction_Update:
        return "update";
    case eAction_Delete:
        return "delete";
    }
    // A value outside the four cases gives an empty string.
    return {};
}

} // namespace ombrel
