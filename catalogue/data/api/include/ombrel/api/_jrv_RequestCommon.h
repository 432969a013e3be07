#pragma once
// The common routines with which request handlers create, stamp, validate, fetch and store
// single entities inside a request context. Free functions without shared state: each call
// works on the request context it is given, on that context's thread. Database failures come
// back in the result; a class without adapter, or a data source that cannot be had, raises.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Variant.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/api/_jrv_AccessControl_Abstract.h>

namespace ombrel {

class JRV_ObjectAdapter;
class TAbstractList;
class TActionRequest;
class TDataConnection_Abstract;
class _StringList;

// The request's current user GUID, or one blank " " when it is empty.
std::string GetCurrentUserGUID(TActionRequest& Request);
// A new random GUID as 36 upper-case characters without braces.
std::string GenerateObjectGUID();
// True for exactly 36 characters with "-" at positions 9, 14, 19 and 24 (counting from 1) and
// every other character one of "ABCDEF0123456789" (lower case is not valid).
bool IsValidGUID(std::string_view Text);
// The filter "GUID = " + the GUID as an SQL literal (every quote doubled), so that any text
// stays one value.
std::string GUIDFilter(std::string_view GUID);

// Stamps a new entity: a new GUID when AlwaysGenerate is set or it has none, CreatedAt and
// LastModifiedAt now (UTC), both user GUIDs the request's current user.
void InitializeNewObject(TActionRequest& Request, JRV_Object& Object, bool AlwaysGenerate);
// Stamps a new entity whose GUID the caller may have given: a given GUID must be valid and
// not stored yet. False with the reason in Result otherwise.
bool InitializeNewObject(TActionRequest& Request, JRV_Object& Object, TClass Class, JRV_Result& Result);
// LastModifiedAt now (UTC), LastModifiedByGUID the request's current user.
void ObjectUpdated(TActionRequest& Request, JRV_Object& Object);
// Message the text, Success false.
void SetResultError(JRV_Result& Result, std::string_view Text);
// IsValidGUID; when false, "Invalid " + the class's caption + " GUID." in Result.
bool AssertValidGUID(std::string_view GUID, JRV_Result& Result, TClass Class);
// True when no entity of Class matches Filter; otherwise false with ErrorText (or caption +
// " already exists." when it is empty), or the fetch's failure, in Result.
bool AssertObjectNotExists(TDataConnection_Abstract& Connection, std::string_view Filter, TClass Class,
                           std::string_view ErrorText, JRV_Result& Result);
// The first entity of Class matching Filter, owned by the caller; null with the reason
// ("Invalid or deleted " + caption + "." when none matches) in Result.
TOwned<JRV_Object> GetSingleObject(TActionRequest& Request, TClass Class, std::string_view Filter, JRV_Result& Result);
// Insert, update or delete one entity through the request's data connection; the outcome is
// Result's Success. Adds and deletes of ACL kinds also update the access list.
bool AddSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result);
bool UpdateSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result);
bool DeleteSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result);
// Access checks of ACL kinds (true at once for other classes): of the stored entity with that
// GUID (true when it cannot be fetched), of an entity in hand, and of a list. A refusal puts
// its message into Result.
bool ValidateACL(TActionRequest& Request, TClass Class, std::string_view ObjectGUID, JRV_Result& Result,
                 TAccessControl_Mode Mode);
bool ValidateACL(TActionRequest& Request, TClass Class, JRV_Object& Object, JRV_Result& Result,
                 TAccessControl_Mode Mode);
bool ValidateACLList(TActionRequest& Request, TClass Class, const TListItems<JRV_Object*>& Objects, JRV_Result& Result,
                     TAccessControl_Mode Mode);
// One new edit result per record (empty; with the record's GUID; with the GUID).
void InitializeResults_ForAdd(const TAbstractList& Records, JRV_EditResultList& Results);
void InitializeResults_ForUpdate(TAbstractList& Records, JRV_EditResultList& Results);
void InitializeResults_ForDelete(const _StringList& GUIDs, JRV_EditResultList& Results);
// One page through the request's data connection, read through Adapter (the class's adapter, or
// null to look it up by Class); any exception becomes Result's error and is logged as "Get " +
// the class name.
void DoGetObjects(TActionRequest& Request, std::string_view Filter, TClass Class, const JRV_ObjectAdapter* Adapter,
                  std::int32_t PageSize, std::int32_t Offset, std::span<const Variant> ParamValues,
                  std::span<const std::string> ParamNames, JRV_GetResult& Result, _JRV_ObjectList& Objects);

} // namespace ombrel
