#pragma once
// An access control for tests that takes the roads the permissive one never takes: it refuses
// chosen modes of operations, names a current user and other users, fails chosen entities in
// access-list checks and records the access-list updates, refusing those of chosen modes. The test keeps a pointer to the
// object it hands to a request context; one thread uses it.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <ombrel/api/_jrv_AccessControl_Abstract.h>

namespace ombrel::test {

class TTestAccessControl : public TAccessControl_Abstract {
public:
    // Operations asked with any of these modes are refused with "Access denied.".
    TAccessControl_ModeSet RefusedOperations = 0;
    // Access-list checks of these entities (by GUID) fail with "No access to <GUID>." for any
    // mode in FailedModes.
    std::set<std::string> FailedEntities;
    TAccessControl_ModeSet FailedModes = 0;
    std::string CurrentUser;
    // User GUID to full name; a look-up of names raises NamesFailure when it is not empty.
    std::map<std::string, std::string> UserNames;
    // Access-list updates of these modes are refused with "Access list of <GUID> not updated.".
    TAccessControl_ModeSet RefusedUpdates = 0;
    std::string NamesFailure;
    // "<mode>:<GUID>" per UpdateAccessList call, and the GUID lists asked for names.
    std::vector<std::string> AccessListUpdates;
    std::vector<std::string> NameRequests;

    void ValidateSession(std::string_view SessionHandle) override { SetSessionHandle(SessionHandle); }
    std::string GetCurrentUserGUID() override { return CurrentUser; }
    std::string GetCurrentAccountGUID() override { return CurrentUser; }
    void GetFullNamesForUsers(const TStringList& UserGUIDs, TStringList& Names, bool IncludeUserName) override;
    void ValidateOperation(std::string_view Operation, const TStringList* Parameters,
                           TAccessControl_ModeSet Modes) override;
    void ValidateAccessList(const TListItems<JRV_Object*>& Entities, TAccessControl_ModeSet Modes,
                            _JRV_ResultList& Results) override;
    void UpdateAccessList(const JRV_Object& Entity, TAccessControl_Mode Mode) override;
    bool IsUserInRole(std::string_view) override { return false; }
};

} // namespace ombrel::test
