/*
 * Carries out reading, adding, updating and deleting for an entity class, with hooks that derived
 * handlers can override. A write is first prepared and checked: AddObject and UpdateObject fill in
 * the object, test its text widths, check the right on the class and then the rights on the object
 * or its parent. Only then does the matching Do method run the statements for the object and its
 * children in one transaction. Reading checks the class right, fetches a page and removes the
 * objects the user may not see. Refusals travel as EActionFailed throughout.
 */
#include <ombrel/api/_jrv_API_AbstractRequestHandlers.h>

#include <algorithm>
#include <unordered_map>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/api/_jrv_GlobalConfig.h>
#include <ombrel/api/_jrv_RequestCommon.h>
#include <ombrel/api/_jrv_TransactionScope.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

namespace {

// Indexed by the action kind, so the entries must stand in the order of that enumeration.
constexpr TAccessControl_Mode cModeOfAction[] = {eAccessControlMode_Read, eAccessControlMode_Create,
                                                 eAccessControlMode_Update, eAccessControlMode_Delete};

// Runs one transactional write: start, the entity's own statement and its children, then
// commit. Any exception (also from the commit) rolls back the level this write started; a
// refusal rises as it is, any other is logged as Verb + " " + the class name and raised as
// EActionFailed with its text.
template <class TSteps>
void RunInTransaction(TActionRequest& Request, std::string_view Verb, TClass Class, TSteps Steps) {
    try {
        // The scope is local to the try block, so it is already gone when a handler below runs,
        // and logging happens after the rollback.
        TTransactionScope Transaction(Request.Connection());
        Steps();
        Transaction.Commit();
    } catch (const EActionFailed&) {
        // Must stay ahead of the general handler, which would otherwise be able to log an ordinary
        // refusal as an error.
        throw;
    } catch (const std::exception& E) {
        LogException(std::string(Verb) + " " + std::string(Class->Name), E);
        throw EActionFailed(E.what());
    }
}

} // namespace

// Changes the object before it is checked. Reading and deleting need no preparation.
void JRV_ObjectRequestHandler::PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const {
    switch (Kind) {
    case eAction_Add:
        InitializeNewObject(Request, Object, GetAPIClass());
        break;
    case eAction_Update:
        ObjectUpdated(Request, Object);
        break;
    default:
        break;
    }
}

// Asks about the class as a whole, with no object given; rights on a single object are the
// business of Validate. The refusal is raised again with the action and the caption in front, in
// the plural for reading because that returns a list.
void JRV_ObjectRequestHandler::CheckPermissions(TActionRequest& Request, TActionKind Kind, JRV_Object*) const {
    const TClass Class = GetAPIClass();
    try {
        Request.AccessControl().ValidateOperation(Class->Name, nullptr, AccessControlModes(cModeOfAction[Kind]));
    } catch (const EActionFailed& E) {
        const std::string Name = Kind == eAction_Get ? JRV_Object::PluralCaption(Class) : JRV_Object::Caption(Class);
        throw EActionFailed("Failed to " + GetActionKindVerb(Kind) + " " + Name + ".\n" + E.Message());
    }
}

// Does nothing for an entity without children. An override runs inside the transaction of the
// write, so raising from it undoes the object's own statement too.
void JRV_ObjectRequestHandler::CommitChildren(TActionRequest&, JRV_Object&, TActionKind) const {}

void JRV_ObjectRequestHandler::DeleteChildren(TActionRequest&, JRV_Object&) const {}

// The object's own row is written first, so child rows can refer to it.
std::string JRV_ObjectRequestHandler::DoAddObject(TActionRequest& Request, JRV_Object& Object) const {
    RunInTransaction(Request, "Add", GetAPIClass(), [&] {
        AddSingleObject(Request, Object);
        CommitChildren(Request, Object, eAction_Add);
    });
    return Object.GUID;
}

void JRV_ObjectRequestHandler::DoUpdateObject(TActionRequest& Request, JRV_Object& Object) const {
    RunInTransaction(Request, "Update", GetAPIClass(), [&] {
        UpdateSingleObject(Request, Object);
        CommitChildren(Request, Object, eAction_Update);
    });
}

// Here too the object's own row goes first; an override of DeleteChildren finds it already deleted
// within the transaction.
void JRV_ObjectRequestHandler::DoDeleteObject(TActionRequest& Request, JRV_Object& Object) const {
    RunInTransaction(Request, "Delete", GetAPIClass(), [&] {
        DeleteSingleObject(Request, Object);
        DeleteChildren(Request, Object);
    });
}

// Entities without access control keep the whole list, which saves the check.
void JRV_ObjectRequestHandler::FilterResults(TActionRequest& Request, _JRV_ObjectList& Objects) const {
    if (!JRV_Object::SupportsACL(GetAPIClass()))
        return;
    _JRV_ResultList Checks(JRV_Result::StaticClass());
    Request.AccessControl().ValidateAccessList(Objects, AccessControlModes(eAccessControlMode_Read), Checks);
    // Goes backwards so that a deletion does not shift the objects still to be looked at. With the
    // second of three refused, index 1 is removed after 2 was handled, and 0 is still in its
    // place. A missing check result counts as a refusal.
    for (std::int32_t i = Checks.Count() - 1; i >= 0; --i) {
        const JRV_Result* Check = Checks.GetItems(i);
        if (i < Objects.Count() && !(Check && Check->Success))
            Objects.Delete(i);
    }
}

// Fills in the names of creators and last editors. The GUIDs of the whole list are gathered first,
// without duplicates, so that one request for names serves them together. A failed lookup is
// logged and fails the action.
void JRV_ObjectRequestHandler::GetUsersNames(TActionRequest& Request, _JRV_ObjectList& Objects) const {
    if (!Request.Options().ShouldIncludeUserNames())
        return;
    try {
        TOwned<TStringList> UserGUIDs = CreateUniqueSortedStringList();
        for (std::int32_t i = 0; i < Objects.Count(); ++i) {
            const JRV_Object* O = Objects.GetItems(i);
            if (!O->LastModifiedByGUID.empty())
                UserGUIDs->Add(O->LastModifiedByGUID);
            if (!O->CreatedByGUID.empty())
                UserGUIDs->Add(O->CreatedByGUID);
        }
        if (UserGUIDs->Count() == 0)
            return;
        TStringList Names;
        Request.AccessControl().GetFullNamesForUsers(*UserGUIDs, Names, true);
        // GUID=name lines; the first line of a GUID counts, its case does not.
        std::unordered_map<std::string, std::string> NameOf;
        for (std::int32_t i = 0; i < Names.Count(); ++i) {
            const std::string& Line = Names.Strings(i);
            const std::size_t Eq = Line.find('=');
            // Splits at the first "=", so a name may contain that sign: "1a=X=Y" gives the name
            // "X=Y". Since emplace leaves an existing key alone, a later line for the same GUID
            // has no effect.
            if (Eq != std::string::npos)
                NameOf.emplace(UpperCase(std::string_view(Line).substr(0, Eq)), Line.substr(Eq + 1));
        }
        auto Lookup = [&NameOf](const std::string& GUID) {
            const auto It = NameOf.find(UpperCase(GUID));
            return It == NameOf.end() ? std::string() : It->second;
        };
        for (std::int32_t i = 0; i < Objects.Count(); ++i) {
            JRV_Object* O = Objects.GetItems(i);
            // A GUID without a known name sets the name to empty, while an empty GUID leaves the
            // name field as it was.
            if (!O->LastModifiedByGUID.empty())
                O->LastModifiedByName = Lookup(O->LastModifiedByGUID);
            if (!O->CreatedByGUID.empty())
                O->CreatedByName = Lookup(O->CreatedByGUID);
        }
    } catch (const std::exception& E) {
        LogException("Lookup Users", E);
        throw EActionFailed(E.what());
    }
}

// Chooses the check by action. Reading has none here, because GetObjects filters its results
// instead, and a call for it is refused.
void JRV_ObjectRequestHandler::Validate(TActionRequest& Request, TActionKind Kind, JRV_Object& Object) const {
    switch (Kind) {
    case eAction_Add:
        return ValidateForAdd(Request, Object);
    case eAction_Update:
        return ValidateForUpdate(Request, Object);
    case eAction_Delete:
        return ValidateForDelete(Request, Object);
    default:
        throw EActionFailed("");
    }
}

// Needs the update right on the object and, if it moves, the create right on its new parent.
// Moving from parent A to B asks about B; an empty parent, or one that differs only in case, asks
// nothing further.
void JRV_ObjectRequestHandler::ValidateForUpdate(TActionRequest& Request, JRV_Object& Object) const {
    if (Object.GUID.empty())
        throw EActionFailed("Invalid " + Object.Caption() + ".");
    // The parent to compare with comes from the stored row, since the object passed in already
    // carries the new one.
    const TOwned<JRV_Object> Stored = GetSingleObject(Request, GetAPIClass(), GUIDFilter(Object.GUID));
    ValidateACL(Request, GetAPIClass(), Object, eAccessControlMode_Update);
    const std::string NewParent = Object.ParentGUID();
    if (!NewParent.empty() && !StringsEqual(NewParent, Stored->ParentGUID()))
        ValidateACL(Request, Object.ParentClass(), NewParent, eAccessControlMode_Create);
}

void JRV_ObjectRequestHandler::ValidateForAdd(TActionRequest& Request, JRV_Object& Object) const {
    // The object is not stored yet, so the right to create is asked of its parent.
    ValidateACL(Request, Object.ParentClass(), Object.ParentGUID(), eAccessControlMode_Create);
}

void JRV_ObjectRequestHandler::ValidateForDelete(TActionRequest& Request, JRV_Object& Object) const {
    ValidateACL(Request, GetAPIClass(), Object, eAccessControlMode_Delete);
}

TClass JRV_ObjectRequestHandler::GetAPIClass() const { return JRV_Object::StaticClass(); }

// An empty set: a derived handler must name the actions it offers.
TActionKindSet JRV_ObjectRequestHandler::ValidAPIActions() const { return 0; }

void JRV_ObjectRequestHandler::RegisterCommands() const {
    GetCommandManager().AddCommandAndParameter(GetAPIClass()->Name, "");
}

// The class right is checked before the query, the objects after it. Page is made before the
// filter runs, so Objects can end up with fewer entries than were fetched.
TObjectPage JRV_ObjectRequestHandler::GetObjects(TActionRequest& Request, std::string_view Filter,
                                                 std::int32_t PageSize, std::int32_t Offset,
                                                 std::span<const Variant> ParamValues,
                                                 std::span<const std::string> ParamNames,
                                                 _JRV_ObjectList& Objects) const {
    CheckPermissions(Request, eAction_Get, nullptr);
    TObjectPage Page =
        DoGetObjects(Request, Filter, GetAPIClass(), Adapter(), PageSize, Offset, ParamValues, ParamNames, Objects);
    FilterResults(Request, Objects);
    return Page;
}

// The order matters: preprocessing comes first so that the checks see the object as it will be
// written, and the transaction starts only when they have passed.
std::string JRV_ObjectRequestHandler::AddObject(TActionRequest& Request, JRV_Object& Object) const {
    PreprocessObject(Request, eAction_Add, Object);
    FieldsFitTheirColumns(Object);
    CheckPermissions(Request, eAction_Add, &Object);
    Validate(Request, eAction_Add, Object);
    return DoAddObject(Request, Object);
}

void JRV_ObjectRequestHandler::UpdateObject(TActionRequest& Request, JRV_Object& Object) const {
    PreprocessObject(Request, eAction_Update, Object);
    FieldsFitTheirColumns(Object);
    CheckPermissions(Request, eAction_Update, &Object);
    Validate(Request, eAction_Update, Object);
    DoUpdateObject(Request, Object);
}

namespace {

// Characters of UTF-8 text: its bytes that do not continue a character.
std::size_t CharacterCount(std::string_view Text) {
    // Continuation bytes have the form 10xxxxxx. The two bytes C3 A9 of one accented letter count
    // once: C3 masked gives C0, while A9 masked gives 80 and is left out.
    return static_cast<std::size_t>(
        std::count_if(Text.begin(), Text.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

} // namespace

// Refuses a text longer than its column before any SQL runs, naming the field and both lengths. It
// counts characters, not bytes, and stops at the first field that is too long.
void FieldsFitTheirColumns(JRV_Object& Object) {
    ForEachPublishedField(Object.ClassType(), [&](const TFieldInfo& F) {
        // A width of 0 means no limit. A field that has a width must be a std::string, because it
        // is read as one below.
        if (F.Width == 0 || !F.Value)
            return;
        const std::size_t Count = CharacterCount(F.Ref<std::string>(Object));
        if (Count > F.Width)
            throw EActionFailed(Object.Caption() + " " + std::string(F.Name) + " holds at most " +
                                std::to_string(F.Width) + " characters, not " + std::to_string(Count));
    });
}

// The caller gives only a GUID, so the stored object is loaded first; the access check and the
// deletion of children work on it.
void JRV_ObjectRequestHandler::DeleteObject(TActionRequest& Request, std::string_view GUID) const {
    const TOwned<JRV_Object> Stored = GetSingleObject(Request, GetAPIClass(), GUIDFilter(GUID));
    CheckPermissions(Request, eAction_Delete, Stored.get());
    Validate(Request, eAction_Delete, *Stored);
    DoDeleteObject(Request, *Stored);
}

} // namespace ombrel
