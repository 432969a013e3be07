#pragma once
// The identity client model: TISClient carries the session of one request, validates it (the
// sessions cache first, then the identity service) and offers three sub-clients, for sessions,
// accounts and spaces. The public operations here keep the caches; the hooks whose names begin
// with Do reach the service and here fail or do nothing (TISRemoteClient fills them).
//
// Ownership and threads: a client belongs to one web-method object and so to one request
// thread; it owns its sub-clients, which point back at it. Accounts and lists passed in stay
// the caller's; collections answered are the caller's. The process-wide settings below are set
// at start-up, before requests run. Session identifiers never reach a log or context line in
// full (MaskSessionID), and a password is never cached.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <ombrel/identity/ISRecords.h>

namespace ombrel {

// The answer to a refused sign-in.
inline constexpr std::string_view cSignInFailed = "Sign in failed!";

class TStringList;
class TISObjectCache;
class TISClient;
class TISUserAccountsClient;
class TISUserSessionsClient;
class TISUserSpacesClient;

// The base of every sub-client: it reads the session of its owner at each call.
class TAbstractISInterfaceClient {
public:
    explicit TAbstractISInterfaceClient(TISClient* aOwner) : FOwner(aOwner) {}
    virtual ~TAbstractISInterfaceClient() = default;
    TAbstractISInterfaceClient(const TAbstractISInterfaceClient&) = delete;
    TAbstractISInterfaceClient& operator=(const TAbstractISInterfaceClient&) = delete;

    const std::string& SessionId() const;
    TISClient* Owner() const { return FOwner; }

protected:
    TISClient* FOwner;
};

class TISUserSessionsClient : public TAbstractISInterfaceClient {
public:
    using TAbstractISInterfaceClient::TAbstractISInterfaceClient;

    // Here: "Sign in failed!".
    virtual void DoLogin(std::string_view aUserName, std::string_view aPassword, TISUserAccount& aUserAccount,
                         bool PasswordEncoded);
    virtual void DoLogout() {}
    // Here: "Failed to get session: " and the (masked) session identifier.
    virtual void DoGetSessionInfo(TISUserAccount& aUserAccount, bool DontUseCache);
    virtual std::string DoGetUserIDBySession() { return {}; }
    virtual void DoAddISEvent(std::string_view) {}

    // DoLogin, then the account is cached under its own session identifier.
    virtual void Login(std::string_view aUserName, std::string_view aPassword, TISUserAccount& aUserAccount,
                       bool PasswordEncoded);
    // DoLogout, then the session leaves the cache.
    virtual void Logout();
    // The session's account, shared read-only with the sessions cache: from the cache unless
    // DontUseCache, else from the service (and then cached); "Bad Session ID!" when the service
    // answers for another session.
    std::shared_ptr<const TISUserAccount> SessionAccount(bool DontUseCache);
    // SessionAccount copied into aUserAccount (left untouched on an error).
    virtual void GetSessionInfo(TISUserAccount& aUserAccount, bool DontUseCache);
    // With the cache on and DontUseCache false: the cached session's user, or empty (the
    // service is not asked on this path).
    virtual std::string GetUserIDBySession(bool DontUseCache);
};

class TISUserAccountsClient : public TAbstractISInterfaceClient {
public:
    using TAbstractISInterfaceClient::TAbstractISInterfaceClient;

    // Hooks: the first three raise "Failed to get user account", "Failed to get org account",
    // "Failed to get full user details"; the queries answer nothing.
    virtual void DoGetUserAccount(TISUserAccount& UserAccount, bool DontUseCache);
    virtual void DoGetOrgAccount(TISOrgAccount& OrgAccount, bool DontUseCache);
    virtual void DoQueryFullUserDetails(std::string_view UserID, TISUserAccount& UserAccount);
    virtual TOwned<TISUserAccounts> DoQueryUsers(const TStringList& Guids);
    virtual TOwned<TISOrgAccounts> DoQueryOrganisations(const TStringList& Guids);

    // The application catalogue's node identifier.
    virtual std::string GetApplicationInstanceId();
    virtual void ResetPassword(std::string_view aUserName, std::string& aEmail);
    virtual void ChangePassword(std::string_view) {}
    virtual void GetUserAccount(TISUserAccount& UserAccount, bool DontUseCache);
    virtual void GetOrgAccount(TISOrgAccount& OrgAccount, bool DontUseCache);
    // These four drop the user's cached sessions and record.
    virtual void ActivateUserAccount(std::string_view aUserID, std::string_view aNewPassword,
                                     std::string_view aCustomMessage, std::string_view aProfilePicture);
    // Drops the user's cached sessions and record; a caller changing the service calls it
    // after the service accepted the change, so nothing of the new account (its password
    // included) is cached before that.
    virtual void UpdateUserAccount(TISUserAccount& UserAccount);
    virtual std::string CreateUserAccount(TISUserAccount&) { return {}; }
    virtual bool AddUserAccount(TISUserAccount& UserAccount, std::string& aUserId);
    virtual void DeactivateUserAccount(std::string_view UserID);
    virtual void DeleteUserAccount(std::string_view UserID);
    virtual void LogoutUserAccount(std::string_view UserID);
    // From the user cache when aCheckCache and cached; otherwise from the service, then cached.
    virtual void QueryFullUserDetails(std::string_view UserID, TISUserAccount& UserAccount, bool aCheckCache);
    // All from the cache (unless DontUseCache), else all from the service, then cached.
    virtual TOwned<TISUserAccounts> QueryUsers(const TStringList& Guids, bool DontUseCache);
    // Here: an empty collection. Exact is a Boolean byte: NilBoolean leaves the choice to the
    // service.
    virtual TOwned<TISUserAccounts> QueryUsers(std::string_view Query, std::string_view AccountID,
                                               std::int32_t MaxCount, std::uint8_t Exact);
    virtual TOwned<TISOrgAccounts> QueryOrganisations(const TStringList& Guids);
    virtual TOwned<TISAssets> QueryGroups(const TStringList& aGroupGUIDs);
    virtual TOwned<TISAssets> QueryGroups(std::string_view OrganisationGUID);
    // Here: Points unchanged.
    virtual std::int32_t GainReputationPoints(std::string_view AccountID, std::int32_t Points);
    virtual std::int32_t SpendReputationPoints(std::string_view AccountID, std::int32_t Points);
    virtual std::int32_t GainReputationPointsForUser(std::string_view UserID, std::int32_t Points);
    virtual std::int32_t SpendReputationPointsForUser(std::string_view UserID, std::int32_t Points);
    // Here: false, with an empty identifier.
    virtual bool CreateGroup(std::string_view aGroupName, std::string& aGroupId);
    virtual bool DeleteGroup(std::string_view aGroupId);
    virtual bool UpdateGroup(std::string_view aGroupId, std::string_view aGroupName);
    virtual bool AddUsersToGroup(std::string_view aGroupId, std::string_view aUserIds);
    virtual bool RemoveUsersFromGroup(std::string_view aGroupId, std::string_view aUserIds);
    virtual bool AddUserToGroups(std::string_view aUserID, std::string_view aGroupIds);
    virtual bool RemoveUserFromGroups(std::string_view aUserID, std::string_view aGroupIds);
    // Drops the organisation's cached record (by AccountID); called after the service
    // accepted the change.
    virtual void UpdateOrgAccount(TISOrgAccount& OrgAccount);

    // All or nothing: one account per identifier, in order, or null when one is not cached
    // (or the cache is off, or Guids is empty).
    TOwned<TISUserAccounts> GetUsersFromCache(const TStringList& Guids);
    TOwned<TISOrgAccounts> GetOrganisationsFromCache(const TStringList& Guids);

protected:
    // Drops the user's cached sessions and record (each when its cache is on).
    void ForgetUser(std::string_view UserID);
};

class TISUserSpacesClient : public TAbstractISInterfaceClient {
public:
    using TAbstractISInterfaceClient::TAbstractISInterfaceClient;

    // Hooks: here false.
    virtual bool DoGetUserSpaces(TISSpaces&) { return false; }
    virtual bool DoGetSpace(std::string_view, TISSpace&) { return false; }
    virtual bool DoGetSpaceByDomain(std::string_view, TISSpace&) { return false; }

    // From the space cache ("Session", "Space" or "Domain" followed by the session, space or
    // domain), else from the hook and, when it answers true, cached.
    virtual bool GetUserSpaces(TISSpaces& aSpaces);
    virtual bool GetSpace(std::string_view SpaceID, TISSpace& aSpace);
    virtual bool GetSpaceByDomain(std::string_view Domain, TISSpace& aSpace);
};

using TISUserAccountsClientClass = std::unique_ptr<TISUserAccountsClient> (*)(TISClient* aOwner);
using TISUserSessionsClientClass = std::unique_ptr<TISUserSessionsClient> (*)(TISClient* aOwner);
using TISUserSpacesClientClass = std::unique_ptr<TISUserSpacesClient> (*)(TISClient* aOwner);

// The class reference of a sub-client class: a factory taking the owner.
template <class Base, class Derived>
std::unique_ptr<Base> MakeSubClient(TISClient* aOwner) {
    return std::make_unique<Derived>(aOwner);
}

class TISClient {
public:
    TISClient() = default;
    virtual ~TISClient();
    TISClient(const TISClient&) = delete;
    TISClient& operator=(const TISClient&) = delete;

    // The session the client works for; set by ValidateSession.
    std::string SessionId;

    // Empties every enabled cache, for all users.
    virtual void InvalidateCache();
    virtual TISUserAccountsClientClass UserAccountsClass() const;
    virtual TISUserSessionsClientClass UserSessionsClass() const;
    virtual TISUserSpacesClientClass UserSpacesClass() const;
    virtual void CheckConnection() {}
    virtual std::string OwnerAccountId() { return {}; }
    // ValidateSession.
    virtual void ValidateRequest(std::string_view SessionID, bool DontUseCache, TISUserAccount& aUser);

    // Refuses a blank session ("Access denied! Session ID cannot be blank."), then answers the
    // session's account, shared read-only: from the sessions cache unless DontUseCache (the
    // sessions sub-client is not made for that), else through SessionAccount of the sessions
    // sub-client. What a caller that only reads the account uses.
    std::shared_ptr<const TISUserAccount> ValidateSession(std::string_view SessionID, bool DontUseCache);
    // The same checks, then aUser filled through GetSessionInfo of the sessions sub-client.
    void ValidateSession(std::string_view SessionID, bool DontUseCache, TISUserAccount& aUser);

    // Store accounts in the user and organisation caches (when on), passwords and session
    // identifiers left out. Users fetched from the service pass the user cache's removal count
    // taken before asking (RemovalsSeen): an account dropped meanwhile is not stored again.
    void UpdateUser(const TISUserAccount& UserAccount, std::optional<std::uint64_t> RemovalsSeen = std::nullopt);
    void UpdateOrganisation(const TISOrgAccount& OrgAccount);
    void UpdateUsers(TISUserAccounts& UserAccounts, std::optional<std::uint64_t> RemovalsSeen = std::nullopt);
    void UpdateOrganisations(TISOrgAccounts& OrgAccounts);

    // The sub-clients, made on first use from the class operations above.
    TISUserAccountsClient& UserAccounts();
    TISUserSessionsClient& UserSessions();
    TISUserSpacesClient& UserSpaces();

private:
    // The blank-session check and SessionId := SessionID.
    void TakeSession(std::string_view SessionID);

    std::unique_ptr<TISUserAccountsClient> FUserAccounts;
    std::unique_ptr<TISUserSessionsClient> FUserSessions;
    std::unique_ptr<TISUserSpacesClient> FUserSpaces;
};

// Hooks of CreateISClient and DestroyISClient. The server object is the web method's SOAP or
// JSON server (or null).
using TISClientClass = std::unique_ptr<TISClient> (*)();
using TCreateISClientProc = std::unique_ptr<TISClient> (*)(TObject* aSoapServer);
using TDestroyISClientProc = void (*)(std::unique_ptr<TISClient> ISClient);

// Start-up only (not synchronised).
extern std::string cISUrl;
extern TISClientClass ISClientClass;
extern TCreateISClientProc CreateISClientProc;
extern TDestroyISClientProc DestroyISClientProc;

// From CreateISClientProc when set, else a new ISClientClass, else null.
std::unique_ptr<TISClient> CreateISClient(TObject* aSoapServer);
// Hands the client to DestroyISClientProc when set, else frees it.
void DestroyISClient(std::unique_ptr<TISClient> ISClient);

// aAccount as the caches keep an account: without its password, and without its session
// identifier unless KeepSession (a user record is read by other users' requests); read-only.
std::shared_ptr<const TISUserAccount> CachedUserAccount(TOwned<TISUserAccount> aAccount, bool KeepSession);
// Caches a copy of aAccount in that form under Key with UserData; with RemovalsSeen, only while
// the cache's removal count is still that.
void CacheUserAccount(TISObjectCache& Cache, std::string_view Key, std::string_view UserData,
                      const TISUserAccount& aAccount, bool KeepSession,
                      std::optional<std::uint64_t> RemovalsSeen = std::nullopt);

} // namespace ombrel
