#pragma once
// The generic get, add, update and delete that every catalogue web method runs: each drives the
// request handler of the entity class, given by a caller that knows it when it compiles or found
// in the registry by the class. A get returns one page of at most 500 entities with the cursor of
// the next page; a batch write is tried entity by entity, each up to three attempts while the
// database reports a deadlock outside a transaction. A class without a request handler raises
// "Request handler for class <name> not found". Here a generic web method ends: what the
// handler raises as EActionFailed (and a get's EDataAccessError) becomes the result's Success 0
// and message, once; any other exception rises to the web method. They run on the request
// context's thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Variant.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/api/_jrv_ActionKinds.h>

namespace ombrel {

class TAbstractList;
class JRV_ObjectRequestHandler;
class TActionRequest;
class TDataConnection_Abstract;
class _StringList;

// Entities per page of a get.
inline constexpr std::int32_t cPageSize_GetImplementation = 500;
// Retries after the first attempt of a write that lost to a concurrent one. Many writers of the
// same rows each lose a few times before their turn, so a retry waits a short, growing, random
// while first (WaitBeforeRetry).
inline constexpr std::int32_t cMaxRequestRetries = 9;

// Sleeps before retry number Retry (from 1): a random while up to 2^Retry milliseconds, at most
// 200, so writers that collided do not collide again in step.
void WaitBeforeRetry(std::int32_t Retry);

// Appends one page of entities of Class to Objects (a list of objects of that class), from
// the offset that InputCursor holds in decimal (0 when it is not a number or below 0), with the
// user names filled in. A failed look-up of the names answers its text with the page and its
// cursor.
void GetImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, std::string_view InputCursor,
                       std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                       JRV_GetResult& Result, TAbstractList& Objects, std::string_view Filter);
void GetImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, std::string_view InputCursor,
                       JRV_GetResult& Result, TAbstractList& Objects, std::string_view Filter);
void GetImplementation(TClass Class, TActionRequest& Request, std::string_view InputCursor,
                       std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                       JRV_GetResult& Result, TAbstractList& Objects, std::string_view Filter);
void GetImplementation(TClass Class, TActionRequest& Request, std::string_view InputCursor, JRV_GetResult& Result,
                       TAbstractList& Objects, std::string_view Filter);
// One edit result per entity (or GUID) in Result; its Success is true only when all succeeded.
// A failing entity does not stop the others.
void AddImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, TAbstractList& Objects,
                       JRV_EditResultList& Result);
void UpdateImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, TAbstractList& Objects,
                          JRV_EditResultList& Result);
void DeleteImplementation(const JRV_ObjectRequestHandler& Handler, TActionRequest& Request, const _StringList& GUIDs,
                          JRV_EditResultList& Result);
void AddImplementation(TClass Class, TActionRequest& Request, TAbstractList& Objects, JRV_EditResultList& Result);
void UpdateImplementation(TClass Class, TActionRequest& Request, TAbstractList& Objects, JRV_EditResultList& Result);
void DeleteImplementation(TClass Class, TActionRequest& Request, const _StringList& GUIDs, JRV_EditResultList& Result);
// True when Connection is given and outside a transaction and ErrorText holds the deadlock
// message (case counts).
bool CanRetryRequest(const TDataConnection_Abstract* Connection, std::string_view ErrorText);
// "retrieve", "add", "update", "delete"; empty for other values.
std::string GetActionKindVerb(TActionKind Kind);

} // namespace ombrel
