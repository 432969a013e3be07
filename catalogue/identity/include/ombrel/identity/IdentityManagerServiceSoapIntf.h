#pragma once
// TIdentityManagerServiceSoapIntf: the proxy of the identity service. A proxy serves one call
// on the thread that created it: the caller sets the address (FUrl), APIVersion and, for the
// operations whose header carries it, SessionID, calls one operation and reads the fault
// fields of the SOAP client. An operation that ends in a SOAP fault returns normally with an
// empty result; a failed exchange (no answer, or none that can be read) logs the SOAP client's
// error, which names the address, and raises cIdentityServiceUnavailable, which does not.
//
// Arguments of wire types are the caller's; results of wire types belong to the proxy and are
// freed with it (a caller may free one earlier). An argument holding its nil value is left
// out of the request; APIVersion and SessionID are header elements, and only a nil SessionID
// leaves its element out.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <ombrel/identity/IdentityOperations.h>
#include <ombrel/server/SoapClient.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

// What a caller is told when the identity service cannot be reached.
inline constexpr std::string_view cIdentityServiceUnavailable = "The identity service is not available.";

class TIdentityManagerServiceSoapIntf : public TSoapHttpClient {
public:
    std::string APIVersion;
    std::string SessionID;

    // Runs Op: writes the header and Args (the request elements in order), posts, and reads
    // the reply element into the result (its object, if any, registered with the proxy).
    TIdentityValue CallOperation(TIdentityOperationId Op, std::initializer_list<TIdentityValue> Args);

    virtual void ActivateUser(const std::string& UserID, const std::string& NewPassword,
                              const std::string& ProfilePicture);
    virtual void AddIDSEvent(const std::string& EventKind);
    virtual void AddSpace(TIDS_Space* Space);
    virtual void AddTool(TIDS_Tool* Tool);
    virtual std::string AddUser(TIDS_User* User);
    virtual void AddUsersToGroup(const std::string& GroupId, const std::string& UserIds);
    virtual void AddUserToGroups(const std::string& UserId, const std::string& GroupIds);
    virtual std::string CreateGroup(const std::string& GroupName);
    virtual std::string CreateNewUser(TIDS_CreateUser* NewUser);
    virtual void DeactivateUser(const std::string& UserID);
    virtual void DeleteGroup(const std::string& GroupId);
    virtual void DeleteUser(const std::string& UserID);
    virtual void LogoutUser(const std::string& UserID);
    virtual std::int32_t GainReputationPoints(const std::string& AccountID, std::int32_t Points);
    virtual std::int32_t GainReputationPointsForUser(const std::string& UserID, std::int32_t Points);
    virtual TIDS_Account* GetAccountInfo();
    virtual TIDS_LoginResult* GetSessionInfo();
    virtual TIDS_Space* GetSpace(const std::string& SpaceID);
    virtual TIDS_Space* GetSpaceByDomain(const std::string& Domain);
    virtual TIDS_Tool* GetTool(const std::string& ToolID);
    virtual TIDS_Tools* GetTools(const std::string& SpaceID);
    virtual std::string GetUserIDBySession();
    virtual TIDS_User* GetUserInfo();
    virtual TIDS_Spaces* GetUserSpaces();
    virtual TIDS_LoginResult* Login(const std::string& Username, const std::string& Password, std::uint8_t SecureLogin);
    virtual void Logout();
    virtual TIDS_QueryAccounts* QueryAccountDetails(TIDS_AccountFilter* Filter, std::int32_t BatchSize,
                                                    const std::string& RecordLocator);
    virtual std::string QueryApplicationInstanceOwnerAccountID(const std::string& AppInstanceID);
    virtual TIDS_QueryAppInstances* QueryApplicationInstances(std::int32_t BatchSize, const std::string& RecordLocator);
    virtual TIDS_User* QueryFullUserDetails(const std::string& UserID);
    virtual TIDS_QueryGroups* QueryGroupDetails(TIDS_GroupFilter* Filter, std::int32_t BatchSize,
                                                const std::string& RecordLocator);
    virtual TIDS_QueryGroupMemberships* QueryGroupMembershipDetails(TIDS_GroupMembershipFilter* Filter,
                                                                    std::int32_t BatchSize,
                                                                    const std::string& RecordLocator);
    virtual TIDS_QueryUsers* QueryUsersDetails(TIDS_UserFilter* Filter, std::int32_t BatchSize,
                                               const std::string& RecordLocator);
    virtual void RegisterApplicationInstance(const std::string& AppInstanceID, const std::string& AppName,
                                             const std::string& URL, const std::string& Description,
                                             const std::string& Parameters);
    virtual void RemoveSpace(const std::string& SpaceID);
    virtual void RemoveTool(const std::string& ToolID);
    virtual void RemoveUserFromGroups(const std::string& UserId, const std::string& GroupIds);
    virtual void RemoveUsersFromGroup(const std::string& GroupId, const std::string& UserIds);
    virtual std::string ResetPassword(const std::string& Username);
    virtual std::int32_t SpendReputationPoints(const std::string& AccountID, std::int32_t Points);
    virtual std::int32_t SpendReputationPointsForUser(const std::string& UserID, std::int32_t Points);
    virtual TDateTime TestConnection();
    virtual void UnregisterApplicationInstance(const std::string& AppInstanceID);
    virtual void UpdateAccount(TIDS_Account* Account);
    virtual void UpdateGroup(const std::string& GroupId, const std::string& GroupName);
    virtual void UpdatePassword(const std::string& NewPassword);
    virtual void UpdateSpace(TIDS_Space* Space);
    virtual void UpdateTool(TIDS_Tool* Tool);
    virtual void UpdateUser(TIDS_User* User);
};

} // namespace ombrel
