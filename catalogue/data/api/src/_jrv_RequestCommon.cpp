#include <ombrel/api/_jrv_RequestCommon.h>

#include <vector>

#include <ombrel/runtime/AbstractList.h>
#include <ombrel/runtime/FacadeDates.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/runtime/_StringListUnit.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

std::string GetCurrentUserGUID(TActionRequest& Request) {
    std::string GUID = Request.GetCurrentUserGUID();
    return GUID.empty() ? std::string(" ") : GUID;
}

std::string GenerateObjectGUID() {
    const std::string Text = GUIDToString(GenerateGUID());
    return Text.substr(1, Text.size() - 2);
}

bool IsValidGUID(std::string_view Text) {
    if (Text.size() != 36)
        return false;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char C = Text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (C != '-')
                return false;
        } else if (!((C >= '0' && C <= '9') || (C >= 'A' && C <= 'F'))) {
            return false;
        }
    }
    return true;
}

std::string GUIDFilter(std::string_view GUID) { return "GUID = " + QuotedStr(GUID); }

void InitializeNewObject(TActionRequest& Request, JRV_Object& Object, bool AlwaysGenerate) {
    if (AlwaysGenerate || Object.GUID.empty())
        Object.GUID = GenerateObjectGUID();
    Object.CreatedAt = UTCNow();
    Object.LastModifiedAt = Object.CreatedAt;
    Object.CreatedByGUID = GetCurrentUserGUID(Request);
    Object.LastModifiedByGUID = Object.CreatedByGUID;
}

bool InitializeNewObject(TActionRequest& Request, JRV_Object& Object, TClass Class, JRV_Result& Result) {
    if (!Object.GUID.empty()) {
        if (!AssertValidGUID(Object.GUID, Result, Class))
            return false;
        if (!AssertObjectNotExists(Request.Connection(), GUIDFilter(Object.GUID), Class,
                                   "Duplicate " + JRV_Object::Caption(Class) + " GUID.", Result))
            return false;
    }
    InitializeNewObject(Request, Object, false);
    return true;
}

void ObjectUpdated(TActionRequest& Request, JRV_Object& Object) {
    Object.LastModifiedAt = UTCNow();
    Object.LastModifiedByGUID = GetCurrentUserGUID(Request);
}

void SetResultError(JRV_Result& Result, std::string_view Text) {
    Result.Message.assign(Text);
    Result.Success = 0;
}

bool AssertValidGUID(std::string_view GUID, JRV_Result& Result, TClass Class) {
    if (IsValidGUID(GUID))
        return true;
    Result.SetError("Invalid " + JRV_Object::Caption(Class) + " GUID.");
    return false;
}

bool AssertObjectNotExists(TDataConnection_Abstract& Connection, std::string_view Filter, TClass Class,
                           std::string_view ErrorText, JRV_Result& Result) {
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    try {
        Connection.GetObjects(Filter, Class, 1, 0, Found);
    } catch (const EDataAccessError& E) {
        SetResultError(Result, "Failed to retrieve " + JRV_Object::Caption(Class) + ". " + E.Message());
        return false;
    }
    if (Found.Count() == 0)
        return true;
    SetResultError(Result,
                   ErrorText.empty() ? JRV_Object::Caption(Class) + " already exists." : std::string(ErrorText));
    return false;
}

TOwned<JRV_Object> GetSingleObject(TActionRequest& Request, TClass Class, std::string_view Filter, JRV_Result& Result) {
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    try {
        Request.Connection().GetObjects(Filter, Class, 1, 0, Found);
    } catch (const EDataAccessError& E) {
        Result.SetError("Failed to retrieve " + JRV_Object::Caption(Class) + ". " + E.Message());
        return nullptr;
    }
    if (Found.Count() == 0) {
        Result.SetError("Invalid or deleted " + JRV_Object::Caption(Class) + ".");
        return nullptr;
    }
    TOwned<JRV_Object> First = Found.Extract(0);
    Result.Success = 1;
    return First;
}

namespace {

enum class TWrite { Add, Update, Delete };

bool WriteSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result, TWrite Write) {
    TDataConnection_Abstract& Connection = Request.Connection();
    try {
        if (Write == TWrite::Delete) {
            Connection.DeleteObjects({Object.GUID}, Object.ClassType());
            Result.Success = true;
            Result.Message.clear();
        } else {
            TListView<_JRV_ObjectList> One;
            One.Add(Object);
            const TWriteOutcome Outcome =
                (Write == TWrite::Add ? Connection.AddObjects(One, true) : Connection.UpdateObjects(One, true)).at(0);
            Result.Success = Outcome.Success;
            Result.Message = Outcome.Message;
        }
    } catch (const EDataAccessError& E) {
        SetResultError(Result, E.Message());
    }
    if (Write != TWrite::Update && Result.Success && Object.SupportsACL()) {
        try {
            Request.AccessControl().UpdateAccessList(Object, Write == TWrite::Add ? eAccessControlMode_Create
                                                                                  : eAccessControlMode_Delete);
        } catch (const EActionFailed& E) {
            SetResultError(Result, E.Message());
        }
    }
    return Result.Success;
}

} // namespace

bool AddSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) {
    return WriteSingleObject(Request, Object, Result, TWrite::Add);
}

bool UpdateSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) {
    return WriteSingleObject(Request, Object, Result, TWrite::Update);
}

bool DeleteSingleObject(TActionRequest& Request, JRV_Object& Object, JRV_EditResult& Result) {
    return WriteSingleObject(Request, Object, Result, TWrite::Delete);
}

bool ValidateACLList(TActionRequest& Request, TClass Class, const TListItems<JRV_Object*>& Objects, JRV_Result& Result,
                     TAccessControl_Mode Mode) {
    if (!JRV_Object::SupportsACL(Class))
        return true;
    _JRV_ResultList Checks(JRV_Result::StaticClass());
    Request.AccessControl().ValidateAccessList(Objects, AccessControlModes(Mode), Checks);
    for (std::int32_t i = 0; i < Checks.Count(); ++i) {
        const JRV_Result* Check = Checks.GetItems(i);
        if (Check && !Check->Success) {
            SetResultError(Result, Check->Message);
            return false;
        }
    }
    return true;
}

bool ValidateACL(TActionRequest& Request, TClass Class, std::string_view ObjectGUID, JRV_Result& Result,
                 TAccessControl_Mode Mode) {
    if (!Class || !JRV_Object::SupportsACL(Class) || ObjectGUID.empty())
        return true;
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    try {
        Request.Connection().GetObjects(GUIDFilter(ObjectGUID), Class, 1, 0, Found);
    } catch (const EDataAccessError&) {
        return true;
    }
    if (Found.Count() == 0)
        return true;
    while (Found.Count() > 1)
        Found.Delete(Found.Count() - 1);
    return ValidateACLList(Request, Class, Found, Result, Mode);
}

bool ValidateACL(TActionRequest& Request, TClass Class, JRV_Object& Object, JRV_Result& Result,
                 TAccessControl_Mode Mode) {
    if (!Object.SupportsACL())
        return true;
    TListView<_JRV_ObjectList> One;
    One.Add(Object);
    return ValidateACLList(Request, Class, One, Result, Mode);
}

void InitializeResults_ForAdd(const TAbstractList& Records, JRV_EditResultList& Results) {
    for (std::int32_t i = 0; i < Records.Count(); ++i)
        Results.Results->Add(New<JRV_EditResult>());
}

void InitializeResults_ForUpdate(TAbstractList& Records, JRV_EditResultList& Results) {
    for (std::int32_t i = 0; i < Records.Count(); ++i) {
        TOwned<JRV_EditResult> Item = New<JRV_EditResult>();
        if (const auto* Record = dynamic_cast<const JRV_Object*>(Records.GetObjectItem(i)))
            Item->GUID = Record->GUID;
        Results.Results->Add(std::move(Item));
    }
}

void InitializeResults_ForDelete(const _StringList& GUIDs, JRV_EditResultList& Results) {
    for (std::int32_t i = 0; i < GUIDs.Count(); ++i) {
        TOwned<JRV_EditResult> Item = New<JRV_EditResult>();
        Item->GUID = GUIDs.GetItems(i);
        Results.Results->Add(std::move(Item));
    }
}

void DoGetObjects(TActionRequest& Request, std::string_view Filter, TClass Class, const JRV_ObjectAdapter* Adapter,
                  std::int32_t PageSize, std::int32_t Offset, std::span<const Variant> ParamValues,
                  std::span<const std::string> ParamNames, JRV_GetResult& Result, _JRV_ObjectList& Objects) {
    Result.Clear();
    try {
        const TObjectPage Page = Adapter ? Request.Connection().GetObjectsOf(*Adapter, Filter, ParamValues, ParamNames,
                                                                             PageSize, Offset, Objects)
                                         : Request.Connection().GetObjects(Filter, Class, ParamValues, ParamNames,
                                                                           PageSize, Offset, Objects);
        Result.Success = true;
        Result.MoreDataAvailable = Page.MoreDataAvailable;
        Result.OutputCursor = Page.OutputCursor;
    } catch (const EDataAccessError& E) {
        // Logged where the data layer met it.
        Result.SetError(E.Message());
    } catch (const std::exception& E) {
        Result.SetError(E.what());
        LogException("Get " + std::string(Class ? Class->Name : std::string_view()), E);
    }
}

} // namespace ombrel
