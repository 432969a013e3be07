#pragma once
// The access-control contract that request handlers ask for permissions and user names: one
// access-control object per request context (made by the manager's CreateInstance, owned by the
// context, used by the context's thread only), and the manager that makes them, held by the
// connection manager for the life of the process (its operations may be called from any thread).
// A refusal raises EActionFailed with the text the caller answers.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>

namespace ombrel {

class JRV_Object;
class TActionRequest;
class TIniText;
class TStringList;
class _JRV_ObjectList;
class _JRV_ResultList;
template <class Item>
class TListItems;

enum TAccessControl_Mode : std::uint8_t {
    eAccessControlMode_Read = 0,
    eAccessControlMode_Create = 1,
    eAccessControlMode_Update = 2,
    eAccessControlMode_Delete = 3,
};

// A set of modes: bit (1 << mode) for each mode in it.
using TAccessControl_ModeSet = std::uint8_t;

constexpr TAccessControl_ModeSet AccessControlModes(TAccessControl_Mode Mode) {
    return static_cast<TAccessControl_ModeSet>(1u << Mode);
}

// What one request may do, for the session it validated.
class TAccessControl_Abstract : public TObject {
    OMBREL_DECLARE_CLASS(TAccessControl_Abstract, TObject)
public:
    // Empty at creation.
    const std::string& SessionHandle() const { return FSessionHandle; }
    void SetSessionHandle(std::string_view Handle) { FSessionHandle = Handle; }

    // Takes the session the request runs for; raises EActionFailed when it is refused.
    virtual void ValidateSession(std::string_view SessionHandle) = 0;
    virtual std::string GetCurrentUserGUID() = 0;
    virtual std::string GetCurrentAccountGUID() = 0;
    // Adds a GUID=name line to Names for each user of UserGUIDs it knows.
    virtual void GetFullNamesForUsers(const TStringList& UserGUIDs, TStringList& Names, bool IncludeUserName) = 0;
    // Returns when Operation may be done in Modes; raises EActionFailed with the refusal when not.
    // Parameters may be null.
    virtual void ValidateOperation(std::string_view Operation, const TStringList* Parameters,
                                   TAccessControl_ModeSet Modes) = 0;
    // Adds to Results one result per entity of Entities, in list order: each says whether that
    // entity may be used in Modes and, when not, why. Results owns them; a refused entity
    // raises nothing.
    virtual void ValidateAccessList(const TListItems<JRV_Object*>& Entities, TAccessControl_ModeSet Modes,
                                    _JRV_ResultList& Results) = 0;
    // Records that Entity was made (Mode create) or removed (Mode delete); raises EActionFailed
    // when its access list cannot be updated.
    virtual void UpdateAccessList(const JRV_Object& Entity, TAccessControl_Mode Mode) = 0;
    virtual bool IsUserInRole(std::string_view Role) = 0;

private:
    std::string FSessionHandle;
};

// Makes the access-control objects of one kind and keeps that kind's settings.
class TAccessControlManager_Abstract : public TObject {
    OMBREL_DECLARE_CLASS(TAccessControlManager_Abstract, TObject)
public:
    virtual void ExportToIni(TIniText& Ini, std::string_view Section) const = 0;
    virtual void ImportFromIni(const TIniText& Ini, std::string_view Section) = 0;
    // Returns when the access control can be used; raises EActionFailed with its client's message
    // when not.
    virtual void TestConnection() = 0;
    // A new access-control object for the request (which may be null), owned by the caller.
    virtual std::unique_ptr<TAccessControl_Abstract> CreateInstance(TActionRequest* Request) = 0;
};

} // namespace ombrel
