#pragma once
// JRV_ObjectRequestHandler: how one entity class is read, added, updated and deleted (which
// permissions are asked, how a new entity is stamped, which access checks apply, which
// transaction wraps a write). A handler has no state: each handler class is one static
// instance, its class reference, and everything else lives in the request context, the entity
// and the result passed in. Any thread may call a handler with its own request context.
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

namespace ombrel {

class TActionRequest;
class JRV_ObjectAdapter;

class JRV_ObjectRequestHandler {
public:
    virtual ~JRV_ObjectRequestHandler() = default;

    // Add: stamps the entity (InitializeNewObject with a caller-given GUID); update: stamps the
    // change; others pass. False ends the action with Result holding the reason.
    virtual bool PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                  JRV_Object& Object) const;
    // Asks the access control whether the kind of action is allowed on GetAPIClass. Object is
    // null for a get.
    virtual bool CheckPermissions(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                  JRV_Object* Object) const;
    // Writes dependent entities inside the entity's transaction; base: true.
    virtual bool CommitChildren(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result,
                                TActionKind Kind) const;
    // Deletes dependent entities inside the entity's transaction; base: true.
    virtual bool DeleteChildren(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result) const;
    // The transactional writes: the entity's own statement and its children in one transaction.
    virtual bool DoAddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const;
    virtual bool DoUpdateObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const;
    virtual bool DoDeleteObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const;
    // Frees and removes the entities of Objects that the user may not read (ACL kinds only).
    virtual void FilterResults(TActionRequest& Request, _JRV_ObjectList& Objects) const;
    // Fills CreatedByName and LastModifiedByName unless the options exclude user names.
    virtual void GetUsersNames(TActionRequest& Request, _JRV_ObjectList& Objects, JRV_GetResult& Result) const;
    // The access checks of an add, update or delete; false for a get.
    virtual bool Validate(TActionRequest& Request, TActionKind Kind, JRV_Result& Result, JRV_Object& Object) const;
    virtual bool ValidateForUpdate(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result) const;
    virtual bool ValidateForAdd(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result) const;
    virtual bool ValidateForDelete(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result) const;
    // The entity class served; base: JRV_Object.
    virtual TClass GetAPIClass() const;
    // The adapter of GetAPIClass when the handler's class knows it when it compiles; base: null,
    // and the data connection looks the adapter up by the class.
    virtual const JRV_ObjectAdapter* Adapter() const { return nullptr; }
    // The action kinds offered; base: none. The request flow does not consult it.
    virtual TActionKindSet ValidAPIActions() const;
    // Registers a command named after GetAPIClass's class name, without parameter.
    virtual void RegisterCommands() const;

    // One page of entities, appended to Objects.
    virtual void GetObjects(TActionRequest& Request, std::string_view Filter, std::int32_t PageSize,
                            std::int32_t Offset, std::span<const Variant> ParamValues,
                            std::span<const std::string> ParamNames, JRV_GetResult& Result,
                            _JRV_ObjectList& Objects) const;
    // One entity each; true when the entity was written. Add and update refuse, before any SQL, a
    // text longer than its field's declared width (FieldsFitTheirColumns).
    virtual bool AddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const;
    virtual bool UpdateObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const;
    virtual bool DeleteObject(TActionRequest& Request, std::string_view GUID, JRV_EditResult& Result) const;
};

// Whether every text field of Object with a declared width (TextField) holds at most that many
// characters; false with Result's error "<Caption> <field> holds at most <width> characters, not
// <count>" for the first that does not.
bool FieldsFitTheirColumns(JRV_Object& Object, JRV_Result& Result);

// A handler class reference: the one instance of its class.
using TJRV_RequestHandlerClass = const JRV_ObjectRequestHandler*;

// The class reference of handler class T (made on first use).
template <class T>
TJRV_RequestHandlerClass RequestHandlerClassOf() {
    static const T Instance;
    return &Instance;
}

} // namespace ombrel
