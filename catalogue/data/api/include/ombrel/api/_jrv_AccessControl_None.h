#pragma once
// The permissive access control: every session, operation and entity is allowed, no user is
// known and no one has a role. What this system configures; sign-in is checked by the web
// methods against the identity service instead. Threads as for the contract.

#include <ombrel/api/_jrv_AccessControl_Abstract.h>

namespace ombrel {

class TAccessControl_None : public TAccessControl_Abstract {
    OMBREL_DECLARE_CLASS(TAccessControl_None, TAccessControl_Abstract)
public:
    // Keeps the handle.
    void ValidateSession(std::string_view SessionHandle) override { SetSessionHandle(SessionHandle); }
    std::string GetCurrentUserGUID() override { return {}; }
    std::string GetCurrentAccountGUID() override { return {}; }
    void GetFullNamesForUsers(const TStringList&, TStringList&, bool) override {}
    void ValidateOperation(std::string_view, const TStringList*, TAccessControl_ModeSet) override {}
    // Adds no result: no entity is refused.
    void ValidateAccessList(const TListItems<JRV_Object*>&, TAccessControl_ModeSet, _JRV_ResultList&) override {}
    void UpdateAccessList(const JRV_Object&, TAccessControl_Mode) override {}
    bool IsUserInRole(std::string_view) override { return false; }
};

class TAccessControlManager_None : public TAccessControlManager_Abstract {
    OMBREL_DECLARE_CLASS(TAccessControlManager_None, TAccessControlManager_Abstract)
public:
    // Writes "AccessControlType" = "None".
    void ExportToIni(TIniText& Ini, std::string_view Section) const override;
    // Reads nothing.
    void ImportFromIni(const TIniText&, std::string_view) override {}
    void TestConnection() override {}
    // A new TAccessControl_None; the request is not used.
    std::unique_ptr<TAccessControl_Abstract> CreateInstance(TActionRequest* Request) override;
};

} // namespace ombrel
