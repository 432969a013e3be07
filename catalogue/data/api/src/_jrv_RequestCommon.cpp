/*
 * Shared steps for handling requests: filling in new objects, checking GUIDs and access rights,
 * writing single objects and preparing result lists. GetSingleObject and AssertObjectNotExists
 * fetch through FetchFirst, and the three single writes share WriteSingleObject; both helpers turn
 * data layer errors into EActionFailed. Access checks end in ValidateACLList, which raises on the
 * first refusal. The functions keep no state of their own and work on the connection and access
 * control that the request supplies.
 */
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
    // A request without a user GUID yields a single space, so the creator and modifier fields
    // filled from it are never empty.
    return GUID.empty() ? std::string(" ") : GUID;
}

std::string GenerateObjectGUID() {
    const std::string Text = GUIDToString(GenerateGUID());
    // GUIDToString puts braces around the text; dropping the first and last of its 38 characters
    // leaves the 36 that IsValidGUID expects.
    return Text.substr(1, Text.size() - 2);
}

// Accepts the 8-4-4-4-12 form without braces and with upper-case hexadecimal digits only, so a
// lower-case GUID is refused.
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
    // One clock reading serves both stamps, so a new object shows equal creation and modification
    // times.
    Object.LastModifiedAt = Object.CreatedAt;
    Object.CreatedByGUID = GetCurrentUserGUID(Request);
    Object.LastModifiedByGUID = Object.CreatedByGUID;
}

void InitializeNewObject(TActionRequest& Request, JRV_Object& Object, TClass Class) {
    // A GUID chosen by the caller must be well formed and not yet in use; the format is checked
    // first, before the text goes into a database filter. An empty one skips both checks and is
    // generated below.
    if (!Object.GUID.empty()) {
        AssertValidGUID(Object.GUID, Class);
        AssertObjectNotExists(Request.Connection(), GUIDFilter(Object.GUID), Class,
                              "Duplicate " + JRV_Object::Caption(Class) + " GUID.");
    }
    InitializeNewObject(Request, Object, false);
}

void ObjectUpdated(TActionRequest& Request, JRV_Object& Object) {
    Object.LastModifiedAt = UTCNow();
    Object.LastModifiedByGUID = GetCurrentUserGUID(Request);
}

void AssertValidGUID(std::string_view GUID, TClass Class) {
    if (!IsValidGUID(GUID))
        throw EActionFailed("Invalid " + JRV_Object::Caption(Class) + " GUID.");
}

namespace {

// The first entity of Class matching Filter, or null; a failed fetch raises "Failed to retrieve
// <caption>. <reason>".
TOwned<JRV_Object> FetchFirst(TDataConnection_Abstract& Connection, std::string_view Filter, TClass Class) {
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    try {
        Connection.GetObjects(Filter, Class, 1, 0, Found);
    } catch (const EDataAccessError& E) {
        throw EActionFailed("Failed to retrieve " + JRV_Object::Caption(Class) + ". " + E.Message());
    }
    // Extract hands the object over from the list, so it outlives Found.
    return Found.Count() > 0 ? Found.Extract(0) : nullptr;
}

} // namespace

void AssertObjectNotExists(TDataConnection_Abstract& Connection, std::string_view Filter, TClass Class,
                           std::string_view ErrorText) {
    if (FetchFirst(Connection, Filter, Class))
        throw EActionFailed(ErrorText.empty() ? JRV_Object::Caption(Class) + " already exists."
                                              : std::string(ErrorText));
}

TOwned<JRV_Object> GetSingleObject(TActionRequest& Request, TClass Class, std::string_view Filter) {
    TOwned<JRV_Object> First = FetchFirst(Request.Connection(), Filter, Class);
    if (!First)
        throw EActionFailed("Invalid or deleted " + JRV_Object::Caption(Class) + ".");
    return First;
}

namespace {

enum class TWrite { Add, Update, Delete };

void WriteSingleObject(TActionRequest& Request, JRV_Object& Object, TWrite Write) {
    TDataConnection_Abstract& Connection = Request.Connection();
    try {
        if (Write == TWrite::Delete) {
            // A delete needs just the GUID, while add and update pass the whole object in a
            // one-element list.
            Connection.DeleteObjects({Object.GUID}, Object.ClassType());
        } else {
            TListView<_JRV_ObjectList> One;
            One.Add(Object);
            // The connection answers per object, so entry 0 is this object's outcome; a refused
            // write raises with its message.
            const TWriteOutcome Outcome =
                (Write == TWrite::Add ? Connection.AddObjects(One, true) : Connection.UpdateObjects(One, true)).at(0);
            if (!Outcome.Success)
                throw EActionFailed(Outcome.Message);
        }
    } catch (const EDataAccessError& E) {
        // Logged where the data layer met it; its text is the write's answer.
        throw EActionFailed(E.Message());
    }
    // Access lists follow the object's lifetime: they are updated after a successful add or delete
    // and left alone by an update. A failed write has already raised, so it never gets here.
    if (Write == TWrite::Update || !Object.SupportsACL())
        return;
    Request.AccessControl().UpdateAccessList(Object, Write == TWrite::Add ? eAccessControlMode_Create
                                                                          : eAccessControlMode_Delete);
}

} // namespace

void AddSingleObject(TActionRequest& Request, JRV_Object& Object) { WriteSingleObject(Request, Object, TWrite::Add); }

void UpdateSingleObject(TActionRequest& Request, JRV_Object& Object) {
    WriteSingleObject(Request, Object, TWrite::Update);
}

void DeleteSingleObject(TActionRequest& Request, JRV_Object& Object) {
    WriteSingleObject(Request, Object, TWrite::Delete);
}

void ValidateACLList(TActionRequest& Request, TClass Class, const TListItems<JRV_Object*>& Objects,
                     TAccessControl_Mode Mode) {
    if (!JRV_Object::SupportsACL(Class))
        return;
    _JRV_ResultList Checks(JRV_Result::StaticClass());
    Request.AccessControl().ValidateAccessList(Objects, AccessControlModes(Mode), Checks);
    for (std::int32_t i = 0; i < Checks.Count(); ++i) {
        const JRV_Result* Check = Checks.GetItems(i);
        // Null entries are passed over; the first failed check raises with its own message and the
        // rest are not looked at.
        if (Check && !Check->Success)
            throw EActionFailed(Check->Message);
    }
}

void ValidateACL(TActionRequest& Request, TClass Class, std::string_view ObjectGUID, TAccessControl_Mode Mode) {
    if (!Class || !JRV_Object::SupportsACL(Class) || ObjectGUID.empty())
        return;
    _JRV_ObjectList Found(JRV_Object::StaticClass());
    try {
        Request.Connection().GetObjects(GUIDFilter(ObjectGUID), Class, 1, 0, Found);
    } catch (const EDataAccessError&) {
        return;
    }
    if (Found.Count() == 0)
        return;
    // ValidateACLList checks the whole list, so it is cut back to the first object found.
    while (Found.Count() > 1)
        Found.Delete(Found.Count() - 1);
    ValidateACLList(Request, Class, Found, Mode);
}

void ValidateACL(TActionRequest& Request, TClass Class, JRV_Object& Object, TAccessControl_Mode Mode) {
    if (!Object.SupportsACL())
        return;
    TListView<_JRV_ObjectList> One;
    One.Add(Object);
    ValidateACLList(Request, Class, One, Mode);
}

void InitializeResults_ForAdd(const TAbstractList& Records, JRV_EditResultList& Results) {
    // One new result goes in per record, so that in a list that starts empty result i belongs to
    // record i.
    for (std::int32_t i = 0; i < Records.Count(); ++i)
        Results.Results->Add(New<JRV_EditResult>());
}

void InitializeResults_ForUpdate(TAbstractList& Records, JRV_EditResultList& Results) {
    for (std::int32_t i = 0; i < Records.Count(); ++i) {
        TOwned<JRV_EditResult> Item = New<JRV_EditResult>();
        // A record that is null or no JRV_Object still gets a result, only without a GUID copied
        // into it, which keeps the positions aligned.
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

TObjectPage DoGetObjects(TActionRequest& Request, std::string_view Filter, TClass Class,
                         const JRV_ObjectAdapter* Adapter, std::int32_t PageSize, std::int32_t Offset,
                         std::span<const Variant> ParamValues, std::span<const std::string> ParamNames,
                         _JRV_ObjectList& Objects) {
    try {
        // An adapter, when given, decides the source, and Class then serves only to name the read
        // in the log.
        return Adapter
                   ? Request.Connection().GetObjectsOf(*Adapter, Filter, ParamValues, ParamNames, PageSize, Offset,
                                                       Objects)
                   : Request.Connection().GetObjects(Filter, Class, ParamValues, ParamNames, PageSize, Offset, Objects);
    } catch (const EDataAccessError&) {
        // Logged where the data layer met it.
        throw;
    } catch (const std::exception& E) {
        // Class may be null here, in which case the log entry carries just "Get ".
        LogException("Get " + std::string(Class ? Class->Name : std::string_view()), E);
        throw EActionFailed(E.what());
    }
}

} // namespace ombrel
