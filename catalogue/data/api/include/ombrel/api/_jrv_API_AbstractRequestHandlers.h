#pragma once
// JRV_ObjectRequestHandler: how one entity class is read, added, updated and deleted (which
// permissions are asked, how a new entity is stamped, which access checks apply, which
// transaction wraps a write). A handler has no state: each handler class is one static
// instance, its class reference, and everything else lives in the request context and the
// entity passed in. Any thread may call a handler with its own request context. A step that
// cannot be done raises EActionFailed with the text the caller answers; the generic
// implementations (_jrv_CRUDImplementations.h) turn it into the result.
//
// Handlers work on _JRV_ObjectList; the implementations (_jrv_CRUDImplementations.h) take the
// caller's typed lists.
//
// A handler for an entity class derives from the base, overrides what differs and is
// registered by its class reference:
//
//   class TPartHandler : public JRV_ObjectRequestHandler {
//   public:
//       TClass GetAPIClass() const override { return TPart::StaticClass(); }
//   };
//   GetRequestHandlerManager().AddRequestHandler(RequestHandlerClassOf<TPartHandler>());

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ombrel/runtime/Variant.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/api/_jrv_ActionKinds.h>
#include <ombrel/api/_jrv_DataSource_Abstract.h>

namespace ombrel {

class TActionRequest;
class JRV_ObjectAdapter;

class JRV_ObjectRequestHandler {
public:
    virtual ~JRV_ObjectRequestHandler() = default;

    // Add: stamps the entity (InitializeNewObject with a caller-given GUID); update: stamps the
    // change; others pass. A refusal raises EActionFailed with its reason.
    virtual void PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const;
    // Asks the access control whether the kind of action is allowed on GetAPIClass; a refusal
    // raises EActionFailed "Failed to <verb> <caption>.\n<reason>". Object is null for a get.
    virtual void CheckPermissions(TActionRequest& Request, TActionKind Kind, JRV_Object* Object) const;
    // Writes dependent entities inside the entity's transaction; base: nothing. Raises to roll
    // the transaction back (EActionFailed with the reply's text).
    virtual void CommitChildren(TActionRequest& Request, JRV_Object& Object, TActionKind Kind) const;
    // Deletes dependent entities inside the entity's transaction; base: nothing. Raises as
    // CommitChildren.
    virtual void DeleteChildren(TActionRequest& Request, JRV_Object& Object) const;
    // The transactional writes: the entity's own statement and its children in one transaction,
    // rolled back by any exception. A refusal rises as it is; any other exception is logged as
    // "<Add|Update|Delete> <class name>" and raised as EActionFailed with its text. An add
    // returns the new entity's GUID.
    virtual std::string DoAddObject(TActionRequest& Request, JRV_Object& Object) const;
    virtual void DoUpdateObject(TActionRequest& Request, JRV_Object& Object) const;
    virtual void DoDeleteObject(TActionRequest& Request, JRV_Object& Object) const;
    // Frees and removes the entities of Objects that the user may not read (ACL kinds only).
    virtual void FilterResults(TActionRequest& Request, _JRV_ObjectList& Objects) const;
    // Fills CreatedByName and LastModifiedByName unless the options exclude user names. A failed
    // look-up is logged as "Lookup Users" and raised as EActionFailed with its text.
    virtual void GetUsersNames(TActionRequest& Request, _JRV_ObjectList& Objects) const;
    // The access checks of an add, update or delete; a refusal raises EActionFailed with its
    // reason, and a get is refused without one.
    virtual void Validate(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const;
    // Update: "Invalid <caption>." without GUID, the stored entity's read (GetSingleObject), then
    // the entity's update right and, when the parent changes, the create right on the new one.
    virtual void ValidateForUpdate(TActionRequest& Request, JRV_Object& Object) const;
    virtual void ValidateForAdd(TActionRequest& Request, JRV_Object& Object) const;
    virtual void ValidateForDelete(TActionRequest& Request, JRV_Object& Object) const;
    // The entity class served; base: JRV_Object.
    virtual TClass GetAPIClass() const;
    // The adapter of GetAPIClass when the handler's class knows it when it compiles; base: null,
    // and the data connection looks the adapter up by the class.
    virtual const JRV_ObjectAdapter* Adapter() const { return nullptr; }
    // The action kinds offered; base: none. The request flow does not consult it.
    virtual TActionKindSet ValidAPIActions() const;
    // Registers a command named after GetAPIClass's class name, without parameter.
    virtual void RegisterCommands() const;

    // One page of entities the user may read (CheckPermissions, then the read, then
    // FilterResults), appended to Objects, and where the page ended; the user names are left to
    // the caller (GetUsersNames). A refusal raises EActionFailed with the reply's text; a failed
    // read rises as the data layer's EDataAccessError, and any other failure of the read is
    // logged as "Get <class name>" and raised as EActionFailed with its text.
    virtual TObjectPage GetObjects(TActionRequest& Request, std::string_view Filter, std::int32_t PageSize,
                                   std::int32_t Offset, std::span<const Variant> ParamValues,
                                   std::span<const std::string> ParamNames, _JRV_ObjectList& Objects) const;
    // One entity each; a refusal or failure raises EActionFailed with the reply's text. Add and
    // update refuse, before any SQL, a text longer than its field's declared width
    // (FieldsFitTheirColumns). An add returns the new entity's GUID.
    virtual std::string AddObject(TActionRequest& Request, JRV_Object& Object) const;
    virtual void UpdateObject(TActionRequest& Request, JRV_Object& Object) const;
    virtual void DeleteObject(TActionRequest& Request, std::string_view GUID) const;
};

// Refuses, with EActionFailed "<Caption> <field> holds at most <width> characters, not <count>",
// the first text field of Object with a declared width (TextField) that holds more characters.
void FieldsFitTheirColumns(JRV_Object& Object);

// A handler class reference: the one instance of its class.
using TJRV_RequestHandlerClass = const JRV_ObjectRequestHandler*;

// The class reference of handler class T (made on first use).
template <class T>
TJRV_RequestHandlerClass RequestHandlerClassOf() {
    static const T Instance;
    return &Instance;
}

} // namespace ombrel
