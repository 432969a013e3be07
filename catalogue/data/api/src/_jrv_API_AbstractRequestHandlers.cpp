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

constexpr TAccessControl_Mode cModeOfAction[] = {eAccessControlMode_Read, eAccessControlMode_Create,
                                                 eAccessControlMode_Update, eAccessControlMode_Delete};

// Runs one transactional write: start, the entity's own statement, its children, then commit
// or roll back. An exception (also from the commit) rolls back the level this write started,
// becomes Result's message and is logged as Verb + " " + the class name.
template <class TWrite, class TChildren>
bool RunInTransaction(TActionRequest& Request, JRV_EditResult& Result, std::string_view Verb, TClass Class,
                      TWrite Write, TChildren Children) {
    try {
        TTransactionScope Transaction(Request.Connection());
        if (!Write() || !Children()) {
            Transaction.Rollback();
            return false;
        }
        Transaction.Commit();
        return true;
    } catch (const std::exception& E) {
        SetResultError(Result, E.what());
        LogException(std::string(Verb) + " " + std::string(Class->Name), E);
        return false;
    }
}

} // namespace

bool JRV_ObjectRequestHandler::PreprocessObject(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                                JRV_Object& Object) const {
    switch (Kind) {
    case eAction_Add:
        return InitializeNewObject(Request, Object, GetAPIClass(), Result);
    case eAction_Update:
        ObjectUpdated(Request, Object);
        return true;
    default:
        return true;
    }
}

bool JRV_ObjectRequestHandler::CheckPermissions(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                                JRV_Object*) const {
    const TClass Class = GetAPIClass();
    try {
        Request.AccessControl().ValidateOperation(Class->Name, nullptr, AccessControlModes(cModeOfAction[Kind]));
        return true;
    } catch (const EActionFailed& E) {
        const std::string Name = Kind == eAction_Get ? JRV_Object::PluralCaption(Class) : JRV_Object::Caption(Class);
        Result.SetError("Failed to " + GetActionKindVerb(Kind) + " " + Name + ".\n" + E.Message());
        return false;
    }
}

bool JRV_ObjectRequestHandler::CommitChildren(TActionRequest&, JRV_Object&, JRV_Result&, TActionKind) const {
    return true;
}

bool JRV_ObjectRequestHandler::DeleteChildren(TActionRequest&, JRV_Object&, JRV_Result&) const { return true; }

bool JRV_ObjectRequestHandler::DoAddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const {
    const bool Done = RunInTransaction(
        Request, Result, "Add", GetAPIClass(), [&] { return AddSingleObject(Request, Object, Result); },
        [&] { return CommitChildren(Request, Object, Result, eAction_Add); });
    if (Done)
        Result.GUID = Object.GUID;
    return Done;
}

bool JRV_ObjectRequestHandler::DoUpdateObject(TActionRequest& Request, JRV_Object& Object,
                                              JRV_EditResult& Result) const {
    return RunInTransaction(
        Request, Result, "Update", GetAPIClass(), [&] { return UpdateSingleObject(Request, Object, Result); },
        [&] { return CommitChildren(Request, Object, Result, eAction_Update); });
}

bool JRV_ObjectRequestHandler::DoDeleteObject(TActionRequest& Request, JRV_Object& Object,
                                              JRV_EditResult& Result) const {
    return RunInTransaction(
        Request, Result, "Delete", GetAPIClass(), [&] { return DeleteSingleObject(Request, Object, Result); },
        [&] { return DeleteChildren(Request, Object, Result); });
}

void JRV_ObjectRequestHandler::FilterResults(TActionRequest& Request, _JRV_ObjectList& Objects) const {
    if (!JRV_Object::SupportsACL(GetAPIClass()))
        return;
    _JRV_ResultList Checks(JRV_Result::StaticClass());
    Request.AccessControl().ValidateAccessList(Objects, AccessControlModes(eAccessControlMode_Read), Checks);
    for (std::int32_t i = Checks.Count() - 1; i >= 0; --i) {
        const JRV_Result* Check = Checks.GetItems(i);
        if (i < Objects.Count() && !(Check && Check->Success))
            Objects.Delete(i);
    }
}

void JRV_ObjectRequestHandler::GetUsersNames(TActionRequest& Request, _JRV_ObjectList& Objects,
                                             JRV_GetResult& Result) const {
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
            if (Eq != std::string::npos)
                NameOf.emplace(UpperCase(std::string_view(Line).substr(0, Eq)), Line.substr(Eq + 1));
        }
        auto Lookup = [&NameOf](const std::string& GUID) {
            const auto It = NameOf.find(UpperCase(GUID));
            return It == NameOf.end() ? std::string() : It->second;
        };
        for (std::int32_t i = 0; i < Objects.Count(); ++i) {
            JRV_Object* O = Objects.GetItems(i);
            if (!O->LastModifiedByGUID.empty())
                O->LastModifiedByName = Lookup(O->LastModifiedByGUID);
            if (!O->CreatedByGUID.empty())
                O->CreatedByName = Lookup(O->CreatedByGUID);
        }
    } catch (const std::exception& E) {
        Result.SetError(E.what());
        LogException("Lookup Users", E);
    }
}

bool JRV_ObjectRequestHandler::Validate(TActionRequest& Request, TActionKind Kind, JRV_Result& Result,
                                        JRV_Object& Object) const {
    switch (Kind) {
    case eAction_Add:
        return ValidateForAdd(Request, Object, Result);
    case eAction_Update:
        return ValidateForUpdate(Request, Object, Result);
    case eAction_Delete:
        return ValidateForDelete(Request, Object, Result);
    default:
        return false;
    }
}

bool JRV_ObjectRequestHandler::ValidateForUpdate(TActionRequest& Request, JRV_Object& Object,
                                                 JRV_Result& Result) const {
    if (Object.GUID.empty()) {
        Result.SetError("Invalid " + Object.Caption() + ".");
        return false;
    }
    TOwned<JRV_Object> Stored = GetSingleObject(Request, GetAPIClass(), GUIDFilter(Object.GUID), Result);
    if (!Stored)
        return false;
    if (!ValidateACL(Request, GetAPIClass(), Object, Result, eAccessControlMode_Update))
        return false;
    const std::string NewParent = Object.ParentGUID();
    if (!NewParent.empty() && !StringsEqual(NewParent, Stored->ParentGUID()))
        return ValidateACL(Request, Object.ParentClass(), NewParent, Result, eAccessControlMode_Create);
    return true;
}

bool JRV_ObjectRequestHandler::ValidateForAdd(TActionRequest& Request, JRV_Object& Object, JRV_Result& Result) const {
    return ValidateACL(Request, Object.ParentClass(), Object.ParentGUID(), Result, eAccessControlMode_Create);
}

bool JRV_ObjectRequestHandler::ValidateForDelete(TActionRequest& Request, JRV_Object& Object,
                                                 JRV_Result& Result) const {
    return ValidateACL(Request, GetAPIClass(), Object, Result, eAccessControlMode_Delete);
}

TClass JRV_ObjectRequestHandler::GetAPIClass() const { return JRV_Object::StaticClass(); }

TActionKindSet JRV_ObjectRequestHandler::ValidAPIActions() const { return 0; }

void JRV_ObjectRequestHandler::RegisterCommands() const {
    GetCommandManager().AddCommandAndParameter(GetAPIClass()->Name, "");
}

void JRV_ObjectRequestHandler::GetObjects(TActionRequest& Request, std::string_view Filter, std::int32_t PageSize,
                                          std::int32_t Offset, std::span<const Variant> ParamValues,
                                          std::span<const std::string> ParamNames, JRV_GetResult& Result,
                                          _JRV_ObjectList& Objects) const {
    if (!CheckPermissions(Request, eAction_Get, Result, nullptr))
        return;
    DoGetObjects(Request, Filter, GetAPIClass(), Adapter(), PageSize, Offset, ParamValues, ParamNames, Result, Objects);
    if (Result.Success) {
        FilterResults(Request, Objects);
        GetUsersNames(Request, Objects, Result);
    }
}

bool JRV_ObjectRequestHandler::AddObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const {
    return PreprocessObject(Request, eAction_Add, Result, Object) && FieldsFitTheirColumns(Object, Result) &&
           CheckPermissions(Request, eAction_Add, Result, &Object) && Validate(Request, eAction_Add, Result, Object) &&
           DoAddObject(Request, Object, Result);
}

bool JRV_ObjectRequestHandler::UpdateObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) const {
    return PreprocessObject(Request, eAction_Update, Result, Object) && FieldsFitTheirColumns(Object, Result) &&
           CheckPermissions(Request, eAction_Update, Result, &Object) &&
           Validate(Request, eAction_Update, Result, Object) && DoUpdateObject(Request, Object, Result);
}

namespace {

// Characters of UTF-8 text: its bytes that do not continue a character.
std::size_t CharacterCount(std::string_view Text) {
    return static_cast<std::size_t>(
        std::count_if(Text.begin(), Text.end(), [](char C) { return (static_cast<unsigned char>(C) & 0xC0) != 0x80; }));
}

} // namespace

bool FieldsFitTheirColumns(JRV_Object& Object, JRV_Result& Result) {
    bool Fit = true;
    ForEachPublishedField(Object.ClassType(), [&](const TFieldInfo& F) {
        if (!Fit || F.Width == 0 || !F.Value)
            return;
        const std::size_t Count = CharacterCount(F.Ref<std::string>(Object));
        if (Count <= F.Width)
            return;
        Fit = false;
        Result.SetError(Object.Caption() + " " + std::string(F.Name) + " holds at most " + std::to_string(F.Width) +
                        " characters, not " + std::to_string(Count));
    });
    return Fit;
}

bool JRV_ObjectRequestHandler::DeleteObject(TActionRequest& Request, std::string_view GUID,
                                            JRV_EditResult& Result) const {
    TOwned<JRV_Object> Stored = GetSingleObject(Request, GetAPIClass(), GUIDFilter(GUID), Result);
    if (!Stored)
        return false;
    return CheckPermissions(Request, eAction_Delete, Result, Stored.get()) &&
           Validate(Request, eAction_Delete, Result, *Stored) && DoDeleteObject(Request, *Stored, Result);
}

} // namespace ombrel
