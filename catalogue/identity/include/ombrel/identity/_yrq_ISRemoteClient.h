#pragma once
// TISRemoteClient: the identity client the system uses. It fills the hooks of the client model
// (_yrq_ISClient.h) by calling the identity service through its SOAP proxy, one new proxy per
// call; turns the service's faults into errors; walks paged query results (bounded: at most
// the records asked for and 1000 pages, never a repeated record locator); and maps the wire
// records onto the identity records. Passwords are sent as MD5 digests at sign-in.
//
// Ownership and threads as for TISClient: one request thread; a proxy lives for one call on
// that thread. The setter classes hold no state (one shared instance each, any thread).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/server/PeerBreaker.h>
#include <ombrel/identity/_yrq_ISClient.h>

namespace ombrel {

class TIdentityManagerServiceSoapIntf;
class TIDS_User;
class TIDS_LoginResult;
class TIDS_Account;
class TIDS_Space;
class TIDS_Parameters;
class TIDS_Assets;
class TIDS_UserFilter;
class TIDS_AccountFilter;
class TIDS_GroupFilter;
class TISRemoteClient;

// Fills identity records from wire records. A host may derive its own and answer it from
// AccountSetterclass.
class TISRemoteAccountSetter {
public:
    virtual ~TISRemoteAccountSetter() = default;
    // The user's fields; LastLoginDate is now; an empty Username becomes the e-mail address and
    // an empty FullName the first and last names; parameters replaced, groups appended.
    // SessionID, Password and PasswordExpired are left as they were.
    virtual void SetUserAccount_FromUser(TISRemoteClient& Client, TISUserAccount& Account, const TIDS_User& User) const;
    // The user, then SessionID and LastLoginDate from the result; PasswordExpired false.
    virtual void SetUserAccount_FromLoginResult(TISRemoteClient& Client, TISUserAccount& Account,
                                                const TIDS_LoginResult& Result) const;
    virtual void SetOrgAccount_FromAccount(TISRemoteClient& Client, TISOrgAccount& Account,
                                           const TIDS_Account& WireAccount) const;
};

class TISRemoteSpaceSetter {
public:
    virtual ~TISRemoteSpaceSetter() = default;
    // The space's fields; its tools appended.
    virtual void SetSpace_FromIDSSpace(TISRemoteClient& Client, TISSpace& Space, const TIDS_Space& WireSpace) const;
};

// Replaces Target's parameters by copies of the wire ones, and the other way round.
void CopyParametersFromIDS(const TIDS_Parameters& Source, TISParameters& Target);
void CopyParametersToIDS(const TISParameters& Source, TIDS_Parameters& Target);
// Appends one parameter set per wire group.
void CopyAssets(const TIDS_Assets& Source, TISAssets& Target);

class TISRemoteUserSessionsClient : public TISUserSessionsClient {
public:
    using TISUserSessionsClient::TISUserSessionsClient;

    // Faults with error code "401" or "404" are client errors (code -1, llDebug); an answer
    // without a session is "Sign in failed!".
    void DoLogin(std::string_view aUserName, std::string_view aPassword, TISUserAccount& aUserAccount,
                 bool PasswordEncoded) override;
    // Faults are ignored.
    void DoLogout() override;
    // "Failed to get session: " and the fault; a client error (code -1, llDebug) for "402".
    void DoGetSessionInfo(TISUserAccount& aUserAccount, bool DontUseCache) override;
    std::string DoGetUserIDBySession() override;
    void DoAddISEvent(std::string_view aEventKind) override;

    virtual const TISRemoteAccountSetter& AccountSetterclass() const;

protected:
    TISRemoteClient& Remote() const;
};

class TISRemoteUserAccountsClient : public TISUserAccountsClient {
public:
    using TISUserAccountsClient::TISUserAccountsClient;

    void DoGetUserAccount(TISUserAccount& UserAccount, bool DontUseCache) override;
    void DoGetOrgAccount(TISOrgAccount& OrgAccount, bool DontUseCache) override;
    void DoQueryFullUserDetails(std::string_view UserID, TISUserAccount& UserAccount) override;
    // An empty list gives an empty collection without a service call.
    TOwned<TISUserAccounts> DoQueryUsers(const TStringList& Guids) override;
    TOwned<TISOrgAccounts> DoQueryOrganisations(const TStringList& Guids) override;

    void ResetPassword(std::string_view aUserName, std::string& aEmail) override;
    void ChangePassword(std::string_view aNewPassword) override;
    void ActivateUserAccount(std::string_view aUserID, std::string_view aNewPassword, std::string_view aCustomMessage,
                             std::string_view aProfilePicture) override;
    // The service first; the caches are touched only once it accepted the change.
    void UpdateUserAccount(TISUserAccount& UserAccount) override;
    std::string CreateUserAccount(TISUserAccount& UserAccount) override;
    bool AddUserAccount(TISUserAccount& UserAccount, std::string& aUserId) override;
    void DeactivateUserAccount(std::string_view UserID) override;
    void DeleteUserAccount(std::string_view UserID) override;
    void LogoutUserAccount(std::string_view UserID) override;
    // Always a collection (empty when the text names no search field and is not "*").
    TOwned<TISUserAccounts> QueryUsers(std::string_view Query, std::string_view AccountID, std::int32_t MaxCount,
                                       std::uint8_t Exact) override;
    using TISUserAccountsClient::QueryUsers;
    TOwned<TISAssets> QueryGroups(const TStringList& aGroupGUIDs) override;
    TOwned<TISAssets> QueryGroups(std::string_view OrganisationGUID) override;
    std::int32_t GainReputationPoints(std::string_view AccountID, std::int32_t Points) override;
    std::int32_t SpendReputationPoints(std::string_view AccountID, std::int32_t Points) override;
    std::int32_t GainReputationPointsForUser(std::string_view UserID, std::int32_t Points) override;
    std::int32_t SpendReputationPointsForUser(std::string_view UserID, std::int32_t Points) override;
    bool CreateGroup(std::string_view aGroupName, std::string& aGroupId) override;
    bool DeleteGroup(std::string_view aGroupId) override;
    bool UpdateGroup(std::string_view aGroupId, std::string_view aGroupName) override;
    bool AddUsersToGroup(std::string_view aGroupId, std::string_view aUserIds) override;
    bool RemoveUsersFromGroup(std::string_view aGroupId, std::string_view aUserIds) override;
    bool AddUserToGroups(std::string_view aUserID, std::string_view aGroupIds) override;
    bool RemoveUserFromGroups(std::string_view aUserID, std::string_view aGroupIds) override;
    // The service first; then the organisation's cached record is dropped.
    void UpdateOrgAccount(TISOrgAccount& OrgAccount) override;

    virtual const TISRemoteAccountSetter& AccountSetterclass() const;

    // Paged queries: BatchSize is the number of records wanted (0 or the nil integer: all).
    // They stop once that many arrived; a repeated record locator or more than 1000 pages is
    // "QueryUsersDetails Failed: " ("QueryAccountDetails Failed: ") and the reason.
    void DoQueryUsers(TISUserAccounts& aUsers, TIDS_UserFilter& aFilter, std::int32_t BatchSize);
    void DoQueryOrganisations(TISOrgAccounts& aOrganisations, TIDS_AccountFilter& aFilter, std::int32_t BatchSize);
    TOwned<TISAssets> DoQueryGroups(TIDS_GroupFilter& aFilter);

protected:
    TISRemoteClient& Remote() const;
};

class TISRemoteUserSpacesClient : public TISUserSpacesClient {
public:
    using TISUserSpacesClient::TISUserSpacesClient;

    // A fault answers false.
    bool DoGetUserSpaces(TISSpaces& aSpaces) override;
    bool DoGetSpace(std::string_view SpaceID, TISSpace& aSpace) override;
    bool DoGetSpaceByDomain(std::string_view Domain, TISSpace& aSpace) override;

    virtual const TISRemoteSpaceSetter& SpaceSetterClass() const;

protected:
    TISRemoteClient& Remote() const;
};

class TISRemoteClient : public TISClient {
public:
    TISRemoteClient() = default;

    std::string RequestAPIVersion = "3.0";

    TISUserAccountsClientClass UserAccountsClass() const override;
    TISUserSessionsClientClass UserSessionsClass() const override;
    TISUserSpacesClientClass UserSpacesClass() const override;
    // "Failed to check connection: " and the fault.
    void CheckConnection() override;

    // A new proxy for one call: the address cISUrl with its placeholders resolved, the API
    // version, and the names of the elements kept out of debug dumps.
    virtual std::unique_ptr<TIdentityManagerServiceSoapIntf> CreateRemoteIntf();
};

// ISClientClass of the identity module: a new TISRemoteClient.
std::unique_ptr<TISClient> NewISRemoteClient();

// Sets cISUrl and closes the service's breaker; an http address of another host than this one
// logs a warning (digests, plain passwords and session identifiers would travel unencrypted).
// Start-up only.
void SetIdentityServiceURL(std::string_view URL);

// How long identity calls wait, in milliseconds: for a connection, and for the service while
// it is silent; and how often, while it does not answer, one call probes it (the others fail
// at once with the SOAP client's connection error). A page or web method waits seconds for a
// frozen service, not minutes.
struct TIdentityServiceLimits {
    std::int32_t ConnectTimeout = 3000;
    std::int32_t ReadTimeout = 5000;
    std::int32_t ProbeInterval = 2000;
};
// Start-up only; values below 1 keep the defaults. Any thread may read them.
void SetIdentityServiceLimits(const TIdentityServiceLimits& Limits);
TIdentityServiceLimits GetIdentityServiceLimits();

// The breaker of every identity call of the process.
TPeerBreaker& IdentityServiceBreaker();

} // namespace ombrel
