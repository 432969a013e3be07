#pragma once
// The common routines with which request handlers create, stamp, validate, fetch and store
// single entities inside a request context. Free functions without shared state: each call
// works on the request context it is given, on that context's thread. A refusal, or a failure
// the routine puts words to, raises EActionFailed with the text the caller answers; a class
// without adapter, or a data source that cannot be had, raises as it is.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/Variant.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/api/_jrv_AccessControl_Abstract.h>
#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel {

class JRV_ObjectAdapter;
class TAbstractList;
class TActionRequest;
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
// Stamps a new entity whose GUID the caller may have given: a given GUID must be valid
// (AssertValidGUID) and not stored yet (AssertObjectNotExists, "Duplicate <caption> GUID.").
void InitializeNewObject(TActionRequest& Request, JRV_Object& Object, TClass Class);
// LastModifiedAt now (UTC), LastModifiedByGUID the request's current user.
void ObjectUpdated(TActionRequest& Request, JRV_Object& Object);
// Unless IsValidGUID, raises EActionFailed "Invalid " + the class's caption + " GUID.".
void AssertValidGUID(std::string_view GUID, TClass Class);
// Raises EActionFailed when an entity of Class matches Filter: ErrorText, or caption +
// " already exists." when it is empty; a failed fetch raises "Failed to retrieve <caption>.
// <reason>".
void AssertObjectNotExists(TDataConnection_Abstract& Connection, std::string_view Filter, TClass Class,
                           std::string_view ErrorText);
// The first entity of Class matching Filter, owned by the caller; raises EActionFailed "Invalid
// or deleted <caption>." when none matches, "Failed to retrieve <caption>. <reason>" when the
// fetch fails.
TOwned<JRV_Object> GetSingleObject(TActionRequest& Request, TClass Class, std::string_view Filter);
// Insert, update or delete one entity through the request's data connection; a write the data
// connection refuses raises EActionFailed with its text ("Failed to <verb> <caption>, unknown
// error." when it gives none). Adds and deletes of ACL kinds also update the access list, whose
// refusal raises likewise.
void AddSingleObject(TActionRequest& Request, JRV_Object& Object);
void UpdateSingleObject(TActionRequest& Request, JRV_Object& Object);
void DeleteSingleObject(TActionRequest& Request, JRV_Object& Object);
// Access checks of ACL kinds (nothing to check for other classes): of the stored entity with
// that GUID (passed when it cannot be fetched), of an entity in hand, and of a list. A refusal
// raises EActionFailed with the access control's message.
void ValidateACL(TActionRequest& Request, TClass Class, std::string_view ObjectGUID, TAccessControl_Mode Mode);
void ValidateACL(TActionRequest& Request, TClass Class, JRV_Object& Object, TAccessControl_Mode Mode);
void ValidateACLList(TActionRequest& Request, TClass Class, const TListItems<JRV_Object*>& Objects,
                     TAccessControl_Mode Mode);
// One new edit result per record (empty; with the record's GUID; with the GUID).
void InitializeResults_ForAdd(const TAbstractList& Records, JRV_EditResultList& Results);
void InitializeResults_ForUpdate(TAbstractList& Records, JRV_EditResultList& Results);
void InitializeResults_ForDelete(const _StringList& GUIDs, JRV_EditResultList& Results);
// One page through the request's data connection, read through Adapter (the class's adapter, or
// null to look it up by Class), appended to Objects. The data layer's EDataAccessError rises as
// it is; any other exception is logged as "Get " + the class name and raised as EActionFailed
// with its text.
TObjectPage DoGetObjects(TActionRequest& Request, std::string_view Filter, TClass Class,
                         const JRV_ObjectAdapter* Adapter, std::int32_t PageSize, std::int32_t Offset,
                         std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                         _JRV_ObjectList& Objects);

} // namespace ombrel
