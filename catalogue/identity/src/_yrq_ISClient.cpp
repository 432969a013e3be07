/*
 * Holds the service-independent half of the identity client. A TISClient keeps the current session
 * ID and hands work to three sub-clients, for sessions, accounts and spaces, made on first use.
 * Public calls look in the session, user, organisation or space cache where that is allowed, then
 * ask a Do hook, which a derived client replaces, and store what comes back. Calls that depend on
 * a session need TakeSession to have run, because the sub-clients read the ID from their owner.
 * Changes to a user or organisation drop the cached copies, and removal counts keep answers
 * fetched before a drop from being stored after it.
 */
#include <ombrel/identity/_yrq_ISClient.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/identity/_yrq_ISCache.h>

namespace ombrel {

// Made before the library's start runs (it runs from a load-time constructor, ahead of the
// ordinary initialisers), so that a start handler's address is not overwritten afterwards.
std::string cISUrl __attribute__((init_priority(101))) = "http://identity.$domain/?cls=soap";
// These three hooks are plain globals that start out null, so a program has to set a class or a
// creating procedure before CreateISClient can answer with a client.
TISClientClass ISClientClass = nullptr;
TCreateISClientProc CreateISClientProc = nullptr;
TDestroyISClientProc DestroyISClientProc = nullptr;

namespace {

[[noreturn]] void RaiseBlankSession() { RaiseClientError("Access denied! Session ID cannot be blank.", -1, llDebug); }

// The account cached for the session, or null (also when the sessions cache is off).
std::shared_ptr<const TISUserAccount> CachedSessionAccount(std::string_view SessionID) {
    if (!cSessionCacheEnabled)
        return nullptr;
    return SessionsCache().Get<TISUserAccount>(SessionID);
}

} // namespace

std::unique_ptr<TISClient> CreateISClient(TObject* aSoapServer) {
    // A creating procedure wins over the class, and it alone receives aSoapServer. With neither
    // set the answer is null, which TAbstractWebMethod::Client tests for.
    if (CreateISClientProc)
        return CreateISClientProc(aSoapServer);
    if (ISClientClass)
        return ISClientClass();
    return nullptr;
}

void DestroyISClient(std::unique_ptr<TISClient> ISClient) {
    // Without a destroying procedure the client is still freed, since ISClient is an owning
    // parameter whose destructor runs when it goes. With one, ownership moves into the procedure.
    if (DestroyISClientProc)
        DestroyISClientProc(std::move(ISClient));
}

std::shared_ptr<const TISUserAccount> CachedUserAccount(TOwned<TISUserAccount> aAccount, bool KeepSession) {
    // The account is stripped while it has a single owner. Once returned it is a shared pointer to
    // const that several requests may read at once, so nothing may change it later. The password
    // goes in both cases, the session ID only when KeepSession is false.
    aAccount->Password.clear();
    if (!KeepSession)
        aAccount->SessionID.clear();
    return aAccount;
}

// Works on a copy, so the caller's account keeps its password and session ID. UserData travels
// beside the key: for sessions it is the user ID, the value that ForgetUser later passes to
// Invalidate.
void CacheUserAccount(TISObjectCache& Cache, std::string_view Key, std::string_view UserData,
                      const TISUserAccount& aAccount, bool KeepSession, std::optional<std::uint64_t> RemovalsSeen) {
    std::shared_ptr<const TISUserAccount> Account = CachedUserAccount(CopyOf(aAccount), KeepSession);
    if (RemovalsSeen)
        Cache.AddObjectUnlessRemovedSince(Key, UserData, std::move(Account), *RemovalsSeen);
    else
        Cache.AddObject(Key, UserData, std::move(Account));
}

// TAbstractISInterfaceClient ----------------------------------------------------------------------

const std::string& TAbstractISInterfaceClient::SessionId() const { return FOwner->SessionId; }

// TISUserSessionsClient ---------------------------------------------------------------------------

void TISUserSessionsClient::DoLogin(std::string_view, std::string_view, TISUserAccount&, bool) {
    // This base class has no service to sign in with, so the hook raises, and Login does not get
    // as far as its caching step.
    RaiseError(cSignInFailed);
}

void TISUserSessionsClient::DoGetSessionInfo(TISUserAccount&, bool) {
    // The session ID passes through MaskSessionID because the message of an error can end up in
    // logs and replies.
    RaiseError("Failed to get session: " + MaskSessionID(SessionId()));
}

void TISUserSessionsClient::Login(std::string_view aUserName, std::string_view aPassword, TISUserAccount& aUserAccount,
                                  bool PasswordEncoded) {
    ContextScope Scope("TISUserSessionsClient.Login");
    // DoLogin raises on failure, so only a completed sign-in is cached. The account is stored
    // under the session ID it came back with, not under SessionId(), which Login leaves as it was.
    DoLogin(aUserName, aPassword, aUserAccount, PasswordEncoded);
    if (cSessionCacheEnabled && !aUserAccount.SessionID.empty())
        CacheUserAccount(SessionsCache(), aUserAccount.SessionID, aUserAccount.UserID, aUserAccount, true);
}

void TISUserSessionsClient::Logout() {
    // The service is told first; the cached account goes afterwards, so that ValidateSession does
    // not go on answering from it.
    DoLogout();
    if (cSessionCacheEnabled)
        SessionsCache().KillObject(SessionId());
}

// Answers with a shared read-only account, which spares a copy per request; GetSessionInfo is the
// form that copies it out. DontUseCache skips the lookup only: the fresh answer is still offered
// to the cache when that is switched on.
std::shared_ptr<const TISUserAccount> TISUserSessionsClient::SessionAccount(bool DontUseCache) {
    ContextScope Scope("TISUserSessionsClient.GetSessionInfo");
    if (SessionId().empty())
        RaiseBlankSession();
    if (!DontUseCache)
        if (std::shared_ptr<const TISUserAccount> Cached = CachedSessionAccount(SessionId()))
            return Cached;
    // A user's sessions dropped while the service is asked may be dropped for what it answers.
    const std::uint64_t Seen = SessionsCache().Removals();
    // The reply goes into a new account of its own, so a failure halfway leaves nothing
    // half-filled in the cache or with the caller.
    TOwned<TISUserAccount> Answer = TISUserAccount::NewUserAccount();
    DoGetSessionInfo(*Answer, DontUseCache);
    // The identifiers stay out of the text: either may be another user's session.
    if (!StringsEqual(SessionId(), Answer->SessionID))
        RaiseError("Bad Session ID!");
    // Past the comparison above, the answer belongs to the session that asked, which is what
    // allows it to be stored under SessionId(). The session ID is kept so that copies made by
    // GetSessionInfo still carry it.
    std::shared_ptr<const TISUserAccount> Account = CachedUserAccount(std::move(Answer), true);
    if (cSessionCacheEnabled)
        SessionsCache().AddObjectUnlessRemovedSince(SessionId(), Account->UserID, Account, Seen);
    return Account;
}

void TISUserSessionsClient::GetSessionInfo(TISUserAccount& aUserAccount, bool DontUseCache) {
    SessionAccount(DontUseCache)->CopyTo(aUserAccount);
}

std::string TISUserSessionsClient::GetUserIDBySession(bool DontUseCache) {
    ContextScope Scope("TISUserSessionsClient.GetUserIDBySession");
    if (SessionId().empty())
        RaiseBlankSession();
    // With the cache off or bypassed the service is asked directly. Its answer is not cached,
    // because it is a bare ID and the sessions cache holds whole accounts.
    if (!cSessionCacheEnabled || DontUseCache)
        return DoGetUserIDBySession();
    if (std::shared_ptr<const TISUserAccount> Cached = SessionsCache().Get<TISUserAccount>(SessionId()))
        return Cached->UserID;
    return {};
}

// TISUserAccountsClient ---------------------------------------------------------------------------

void TISUserAccountsClient::DoGetUserAccount(TISUserAccount&, bool) { RaiseError("Failed to get user account"); }

void TISUserAccountsClient::DoGetOrgAccount(TISOrgAccount&, bool) { RaiseError("Failed to get org account"); }

void TISUserAccountsClient::DoQueryFullUserDetails(std::string_view, TISUserAccount&) {
    RaiseError("Failed to get full user details");
}

// Null means no answer, as opposed to an empty collection: QueryUsers passes it on and caches
// nothing.
TOwned<TISUserAccounts> TISUserAccountsClient::DoQueryUsers(const TStringList&) { return nullptr; }

TOwned<TISOrgAccounts> TISUserAccountsClient::DoQueryOrganisations(const TStringList&) { return nullptr; }

std::string TISUserAccountsClient::GetApplicationInstanceId() { return Catalog().GetProperty_NodeID(); }

void TISUserAccountsClient::ResetPassword(std::string_view, std::string& aEmail) { aEmail.clear(); }

void TISUserAccountsClient::GetUserAccount(TISUserAccount& UserAccount, bool DontUseCache) {
    DoGetUserAccount(UserAccount, DontUseCache);
}

void TISUserAccountsClient::GetOrgAccount(TISOrgAccount& OrgAccount, bool DontUseCache) {
    DoGetOrgAccount(OrgAccount, DontUseCache);
}

// Shared by the base versions of update, activate, deactivate, delete and logout. Sessions are
// keyed by session ID, so they are reached through the user ID stored with them; the user cache is
// keyed by the user ID itself.
void TISUserAccountsClient::ForgetUser(std::string_view UserID) {
    if (cSessionCacheEnabled)
        SessionsCache().Invalidate(UserID);
    if (cUserCacheEnabled)
        UserCache().KillObject(UserID);
}

// The base versions of the calls that change a user do nothing but drop cached copies. A derived
// client adds the service call and has to call the base version itself, or old accounts stay in
// the caches.
void TISUserAccountsClient::ActivateUserAccount(std::string_view aUserID, std::string_view, std::string_view,
                                                std::string_view) {
    InContext("TISUserAccountsClient.ActivateUserAccount", [&] { ForgetUser(aUserID); });
}

void TISUserAccountsClient::UpdateUserAccount(TISUserAccount& UserAccount) {
    InContext("TISUserAccountsClient.UpdateUserAccount", [&] { ForgetUser(UserAccount.UserID); });
}

// Nothing can be added without a service. The ID is emptied so that an old value of the caller's
// cannot pass for that of a new user.
bool TISUserAccountsClient::AddUserAccount(TISUserAccount&, std::string& aUserId) {
    aUserId.clear();
    return false;
}

void TISUserAccountsClient::DeactivateUserAccount(std::string_view UserID) {
    InContext("TISUserAccountsClient.DeactivateUserAccount", [&] { ForgetUser(UserID); });
}

void TISUserAccountsClient::DeleteUserAccount(std::string_view UserID) {
    InContext("TISUserAccountsClient.DeleteUserAccount", [&] { ForgetUser(UserID); });
}

void TISUserAccountsClient::LogoutUserAccount(std::string_view UserID) {
    InContext("TISUserAccountsClient.LogoutUserAccount", [&] { ForgetUser(UserID); });
}

void TISUserAccountsClient::QueryFullUserDetails(std::string_view UserID, TISUserAccount& UserAccount,
                                                 bool aCheckCache) {
    InContext("TISUserAccountsClient.QueryFullUserDetails", [&] {
        // A hit fills UserAccount and ends the work. With aCheckCache false the service is asked
        // in any case, but its answer still goes to UpdateUser, which stores it if the user cache
        // is on.
        if (aCheckCache && cUserCacheEnabled && UserCache().GetObject(UserID, UserAccount))
            return;
        // Read before the request goes out. Read afterwards, the count would already include a
        // removal made in the meantime, and an outdated record could be put back into the cache.
        const std::uint64_t Seen = UserCache().Removals();
        DoQueryFullUserDetails(UserID, UserAccount);
        FOwner->UpdateUser(UserAccount, Seen);
    });
}

TOwned<TISUserAccounts> TISUserAccountsClient::QueryUsers(const TStringList& Guids, bool DontUseCache) {
    ContextScope Scope("TISUserAccountsClient.QueryUsers");
    // The cache answers for the whole list or not at all: of three identifiers with two cached,
    // GetUsersFromCache gives null and the service is asked for all three.
    if (!DontUseCache)
        if (TOwned<TISUserAccounts> Cached = GetUsersFromCache(Guids))
            return Cached;
    const std::uint64_t Seen = UserCache().Removals();
    TOwned<TISUserAccounts> Result = DoQueryUsers(Guids);
    if (Result)
        FOwner->UpdateUsers(*Result, Seen);
    return Result;
}

TOwned<TISUserAccounts> TISUserAccountsClient::QueryUsers(std::string_view, std::string_view, std::int32_t,
                                                          std::uint8_t) {
    return nullptr;
}

TOwned<TISOrgAccounts> TISUserAccountsClient::QueryOrganisations(const TStringList& Guids) {
    ContextScope Scope("TISUserAccountsClient.QueryOrganisations");
    // There is no bypass flag here: with the organisation cache on, a fully cached list is
    // answered without asking the service.
    if (TOwned<TISOrgAccounts> Cached = GetOrganisationsFromCache(Guids))
        return Cached;
    TOwned<TISOrgAccounts> Result = DoQueryOrganisations(Guids);
    if (Result)
        FOwner->UpdateOrganisations(*Result);
    return Result;
}

TOwned<TISAssets> TISUserAccountsClient::QueryGroups(const TStringList&) { return nullptr; }

TOwned<TISAssets> TISUserAccountsClient::QueryGroups(std::string_view) { return nullptr; }

// Without a service no balance is known, so the four reputation calls hand back the points they
// were given.
std::int32_t TISUserAccountsClient::GainReputationPoints(std::string_view, std::int32_t Points) { return Points; }

std::int32_t TISUserAccountsClient::SpendReputationPoints(std::string_view, std::int32_t Points) { return Points; }

std::int32_t TISUserAccountsClient::GainReputationPointsForUser(std::string_view, std::int32_t Points) {
    return Points;
}

std::int32_t TISUserAccountsClient::SpendReputationPointsForUser(std::string_view, std::int32_t Points) {
    return Points;
}

bool TISUserAccountsClient::CreateGroup(std::string_view, std::string& aGroupId) {
    aGroupId.clear();
    return false;
}

bool TISUserAccountsClient::DeleteGroup(std::string_view) { return false; }
bool TISUserAccountsClient::UpdateGroup(std::string_view, std::string_view) { return false; }
bool TISUserAccountsClient::AddUsersToGroup(std::string_view, std::string_view) { return false; }
bool TISUserAccountsClient::RemoveUsersFromGroup(std::string_view, std::string_view) { return false; }
bool TISUserAccountsClient::AddUserToGroups(std::string_view, std::string_view) { return false; }
bool TISUserAccountsClient::RemoveUserFromGroups(std::string_view, std::string_view) { return false; }

void TISUserAccountsClient::UpdateOrgAccount(TISOrgAccount& OrgAccount) {
    InContext("TISUserAccountsClient.UpdateOrgAccount", [&] {
        if (cOrgCacheEnabled)
            OrgCache().KillObject(OrgAccount.AccountID);
    });
}

namespace {

// One record per identifier, in order, read from Cache; null as soon as one is not cached.
template <class Collection, class Record>
TOwned<Collection> AllFromCache(std::string_view Line, bool Enabled, TISObjectCache& (*Cache)(),
                                TOwned<Record> (*NewRecord)(), const TStringList& Guids) {
    return InContext(Line, [&]() -> TOwned<Collection> {
        // An empty list counts as not cached, which leaves the answer for it to the query hook.
        // Cache() is called only beyond this test, so a disabled cache is not touched.
        if (!Enabled || Guids.Count() == 0)
            return nullptr;
        TOwned<Collection> Result = New<Collection>();
        // Going by position keeps order and duplicates: identifiers A, B, A give three records,
        // each an object of its own.
        for (std::int32_t i = 0; i < Guids.Count(); ++i) {
            TOwned<Record> Item = NewRecord();
            // Leaving here frees Result with the records gathered so far, so a caller cannot
            // receive a partial list.
            if (!Cache().GetObject(Guids.Strings(i), *Item))
                return nullptr;
            Result->Add(std::move(Item));
        }
        return Result;
    });
}

// A function pointer has to match its return type exactly, so these wrappers give both caches the
// one signature that AllFromCache takes.
TISObjectCache& UserCacheBase() { return UserCache(); }
TISObjectCache& OrgCacheBase() { return OrgCache(); }

} // namespace

TOwned<TISUserAccounts> TISUserAccountsClient::GetUsersFromCache(const TStringList& Guids) {
    return AllFromCache<TISUserAccounts>("TISUserAccountsClient.GetUsersFromCache", cUserCacheEnabled, UserCacheBase,
                                         TISUserAccount::NewUserAccount, Guids);
}

TOwned<TISOrgAccounts> TISUserAccountsClient::GetOrganisationsFromCache(const TStringList& Guids) {
    return AllFromCache<TISOrgAccounts>("TISUserAccountsClient.GetOrganisationsFromCache", cOrgCacheEnabled,
                                        OrgCacheBase, TISOrgAccount::NewOrgAccount, Guids);
}

// TISUserSpacesClient -----------------------------------------------------------------------------

namespace {

// The cached value under Key, else the hook's answer, cached when it is true.
template <class Record, class Hook>
bool CachedSpaces(const std::string& Key, Record& Target, Hook&& Fetch) {
    return InContext("TISUserSpacesClient.GetUserSpaces", [&] {
        // Target is filled by the cache on a hit and by Fetch otherwise, so both paths leave the
        // result in the same object. An answer of false is not stored, and the next call asks
        // again.
        if (cSpaceCacheEnabled && SpaceCache().GetObject(Key, Target))
            return true;
        const bool Found = Fetch();
        if (Found && cSpaceCacheEnabled)
            SpaceCache().AddObject(Key, {}, Target);
        return Found;
    });
}

} // namespace

bool TISUserSpacesClient::GetUserSpaces(TISSpaces& aSpaces) {
    // The prefix keeps three lookups apart within one cache: session 42, space 42 and domain 42
    // become Session42, Space42 and Domain42. This list is therefore cached per session, not per
    // user.
    return CachedSpaces("Session" + SessionId(), aSpaces, [&] { return DoGetUserSpaces(aSpaces); });
}

bool TISUserSpacesClient::GetSpace(std::string_view SpaceID, TISSpace& aSpace) {
    return CachedSpaces("Space" + std::string(SpaceID), aSpace, [&] { return DoGetSpace(SpaceID, aSpace); });
}

bool TISUserSpacesClient::GetSpaceByDomain(std::string_view Domain, TISSpace& aSpace) {
    return CachedSpaces("Domain" + std::string(Domain), aSpace, [&] { return DoGetSpaceByDomain(Domain, aSpace); });
}

// TISClient ---------------------------------------------------------------------------------------

TISClient::~TISClient() = default;

// The caches are reached through free functions and do not belong to this client, so clearing them
// also affects other clients that use them.
void TISClient::InvalidateCache() {
    if (cSessionCacheEnabled)
        SessionsCache().Clear();
    if (cUserCacheEnabled)
        UserCache().Clear();
    if (cOrgCacheEnabled)
        OrgCache().Clear();
    if (cSpaceCacheEnabled)
        SpaceCache().Clear();
}

TISUserAccountsClientClass TISClient::UserAccountsClass() const {
    // Answers with a function that makes the sub-client, not with the object; UserAccounts() calls
    // it with this. A derived client brings in its own sub-client by answering with another
    // function.
    return MakeSubClient<TISUserAccountsClient, TISUserAccountsClient>;
}

TISUserSessionsClientClass TISClient::UserSessionsClass() const {
    return MakeSubClient<TISUserSessionsClient, TISUserSessionsClient>;
}

TISUserSpacesClientClass TISClient::UserSpacesClass() const {
    return MakeSubClient<TISUserSpacesClient, TISUserSpacesClient>;
}

void TISClient::ValidateRequest(std::string_view SessionID, bool DontUseCache, TISUserAccount& aUser) {
    ValidateSession(SessionID, DontUseCache, aUser);
}

// Sets the session for later calls through this client, since the sub-clients read SessionId from
// their owner; one client thus serves one session at a time. A blank ID is refused before the old
// one is overwritten.
void TISClient::TakeSession(std::string_view SessionID) {
    if (SessionID.empty())
        RaiseBlankSession();
    SessionId.assign(SessionID);
}

std::shared_ptr<const TISUserAccount> TISClient::ValidateSession(std::string_view SessionID, bool DontUseCache) {
    TakeSession(SessionID);
    // A cached session is answered without making the sessions sub-client for it.
    if (!DontUseCache)
        if (std::shared_ptr<const TISUserAccount> Cached = CachedSessionAccount(SessionId))
            return Cached;
    // When the cache is allowed, SessionAccount looks there once more before it asks the service,
    // so an entry added by another request in between is used.
    return UserSessions().SessionAccount(DontUseCache);
}

// This form fills an account of the caller's and goes through the sessions sub-client even when
// the session is cached.
void TISClient::ValidateSession(std::string_view SessionID, bool DontUseCache, TISUserAccount& aUser) {
    TakeSession(SessionID);
    UserSessions().GetSessionInfo(aUser, DontUseCache);
}

void TISClient::UpdateUser(const TISUserAccount& UserAccount, std::optional<std::uint64_t> RemovalsSeen) {
    // Stored without the session ID: a user record is looked up by user ID, and the session of
    // whoever fetched it must not reach the next reader.
    if (cUserCacheEnabled)
        CacheUserAccount(UserCache(), UserAccount.UserID, {}, UserAccount, false, RemovalsSeen);
}

void TISClient::UpdateOrganisation(const TISOrgAccount& OrgAccount) {
    if (cOrgCacheEnabled)
        OrgCache().AddObject(OrgAccount.AccountID, {}, OrgAccount);
}

void TISClient::UpdateUsers(TISUserAccounts& UserAccounts, std::optional<std::uint64_t> RemovalsSeen) {
    if (cUserCacheEnabled)
        UserCache().AddUsers(*UserAccounts.Users, RemovalsSeen);
}

void TISClient::UpdateOrganisations(TISOrgAccounts& OrgAccounts) {
    if (cOrgCacheEnabled)
        OrgCache().AddObjects(*OrgAccounts.Organisations);
}

// Made on first use and not in the constructor, because a virtual call from a base constructor
// does not reach a derived class, so a derived UserAccountsClass would be missed. Later calls
// return the same object, which the client owns, so references to it must not outlive the client.
TISUserAccountsClient& TISClient::UserAccounts() {
    if (!FUserAccounts)
        FUserAccounts = UserAccountsClass()(this);
    return *FUserAccounts;
}

TISUserSessionsClient& TISClient::UserSessions() {
    if (!FUserSessions)
        FUserSessions = UserSessionsClass()(this);
    return *FUserSessions;
}

TISUserSpacesClient& TISClient::UserSpaces() {
    if (!FUserSpaces)
        FUserSpaces = UserSpacesClass()(this);
    return *FUserSpaces;
}

} // namespace ombrel
