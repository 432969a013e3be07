/*
 * Carries out the identity operations offered as web methods and registers them with the stub
 * manager. A method object owns one identity client. ExecuteActions validates before anything
 * else; in the secure methods that step hands the session to the client and leaves its account in
 * SessionInfo, which the Execute bodies rely on. Many bodies pass their work to GuardResult as a
 * lambda that answers whether it succeeded. Administrator checks are made from SessionInfo, either
 * during validation or inside the body.
 */
#include <ombrel/identity/_yrq_ISClientMethods.h>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/identity/ISLoginCookies.h>
#include <ombrel/identity/ISLoginThrottle.h>
#include <ombrel/identity/ISWebMethodEndpoints.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/NilValues.h>
#include <ombrel/runtime/SystemExceptions.h>
#include <ombrel/identity/_yrq_ISMD5.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TISResult, Field<&TISResult::Success>("Success"), Field<&TISResult::Message>("Message"))

OMBREL_DEFINE_CLASS(TISCreateResult, Field<&TISCreateResult::Id>("Id"))

OMBREL_DEFINE_CLASS(TISQueryUsersResult, Field<&TISQueryUsersResult::UserAccounts>("UserAccounts", ffJSONOmitNull))

// Base methods ------------------------------------------------------------------------------------

TAbstractWebMethod::TAbstractWebMethod(TCustomObjectServer& Server)
    : WebMethod(Server), ISClient(CreateISClient(nullptr)) {}

// Goes through DestroyISClient, the counterpart of the CreateISClient call in the constructor, so
// that a client made by a hook can also be taken back by one.
TAbstractWebMethod::~TAbstractWebMethod() { DestroyISClient(std::move(ISClient)); }

void TAbstractWebMethod::ExecuteActions() {
    // Has to come first: an error raised here leaves before the base class runs the actions, so a
    // refused request does no work.
    ValidateRequest();
    WebMethod::ExecuteActions();
}

TISClient& TAbstractWebMethod::Client() {
    // CreateISClient may have answered null in the constructor. The error is raised at first use,
    // so a method that needs no client can still be constructed.
    if (!ISClient)
        throw Exception("No identity client is configured");
    return *ISClient;
}

TSecureWebMethod::TSecureWebMethod(TCustomObjectServer& Server) : TAbstractWebMethod(Server) {}

void TSecureWebMethod::ValidateRequest() {
    ContextScope Scope("TSecureWebMethod.ValidateRequest()");
    TAbstractWebMethod::ValidateRequest();
    ValidateSession(SessionID);
}

void TSecureWebMethod::ValidateSession(std::string_view aSessionID) {
    ContextScope Scope("TSecureWebMethod.ValidateSession()");
    // Accepts a cached account. SessionInfo shares the read-only object of the cache, so a body
    // that wants to change it has to copy it first.
    SessionInfo = Client().ValidateSession(aSessionID, false);
}

// Method bodies -----------------------------------------------------------------------------------

namespace {

// A remembered password is an MD5 digest in hexadecimal; nothing else goes into the cookie.
bool IsDigest(std::string_view Text) {
    // An MD5 digest has 16 bytes and two digits for each, hence 32 characters. Both letter cases
    // pass, because the digest may come from the caller as well as from String_MD5Digest, which
    // writes small letters.
    return Text.size() == 32 && Text.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos;
}

} // namespace

void ISLogin::Execute() {
    ContextScope Scope("ISLogin.Execute()");
    // A given session ID is tried first; if it is accepted, no password is needed and the cookie
    // is left alone. Otherwise Username and Password decide.
    if (!SessionID.empty()) {
        ContextScope BySession("Logging in by SessionID");
        try {
            // Passing true bypasses the cache, so the service itself has to confirm the session.
            // The account is copied because the one returned is shared and read-only.
            Client().ValidateSession(SessionID, true)->CopyTo(*UserAccount);
            return;
        } catch (const std::exception&) {
            // an invalid session falls back to the password
        }
    }
    // An error from the sign-in leaves Execute at this point, so the cookie below is written only
    // after a successful one.
    ThrottledLogin(Client(), Username, Password, PasswordEncoded != 0, *UserAccount,
                   HTTPServer.Request.ClientAddress());
    // With PasswordEncoded set, Password is taken to be a digest already and is not digested
    // again. As it comes from the caller, IsDigest checks its form before it may enter the cookie.
    const std::string Digest = PasswordEncoded != 0 ? Password : String_MD5Digest(Password);
    WritePasswordDigestCookie(HTTPServer.Request, HTTPServer.Response,
                              RememberMe == 1 && IsDigest(Digest) ? Digest : std::string());
}

void ISResetPassword::Execute() {
    ContextScope Scope("ISResetPassword.Execute()");
    // Receives the address that the service returns and is then dropped; it does not become part
    // of the answer.
    std::string Email;
    // Known and unknown names are answered alike; only the log tells them apart.
    try {
        Client().UserAccounts().ResetPassword(UserName, Email);
    } catch (const std::exception& E) {
        Logger().Info(std::string("Password reset not done: ") + E.what(), ClassName());
    }
}

void ISLogout::Execute() {
    ContextScope Scope("ISLogOut.Execute()");
    Client().UserSessions().Logout();
    WritePasswordDigestCookie(HTTPServer.Request, HTTPServer.Response, {});
}

void ISUpdatePassword::Execute() {
    ContextScope Scope("ISUpdatePassword.Execute()");
    Client().UserAccounts().ChangePassword(Password);
}

void ISGetSessionInfo::ValidateSession(std::string_view aSessionID) {
    // Replaces the check of TSecureWebMethod so that the caller can ask for a fresh account: a
    // DontUseCache other than 0 bypasses the cache.
    SessionInfo = Client().ValidateSession(aSessionID, DontUseCache != 0);
}

void ISGetSessionInfo::Execute() {
    ContextScope Scope("ISGetSessionInfo.Execute()");
    // The shared account is written as it is; one of a derived class answers with its base
    // fields only, as a copy into a TISUserAccount gives them.
    if (SessionInfo->ClassType() == TISUserAccount::StaticClass()) {
        // UserAccount only borrows the object, which SessionInfo keeps alive, so SessionInfo must
        // not be reset before the answer is written.
        UserAccount = SessionInfo.get();
        return;
    }
    // The copy is kept in a member and not in a local, since UserAccount still points to it after
    // Execute returns.
    FCopy = New<TISUserAccount>();
    SessionInfo->CopyTo(*FCopy);
    UserAccount = FCopy.get();
}

void ISDeleteUserAccount::Execute() {
    ContextScope Scope("ISDeleteUserAccount.Execute()");
    // DeleteUserAccount returns nothing and raises on failure, so reaching the end of the lambda
    // is the success. The other bodies that end in a plain true work alike.
    GuardResult(*DeleteResult, [&] {
        Client().UserAccounts().DeleteUserAccount(UserID);
        return true;
    });
}

void ISLogoutUserAccount::Execute() {
    ContextScope Scope("ISLogoutUserAccount.Execute()");
    GuardResult(*LogoutResult, [&] {
        Client().UserAccounts().LogoutUserAccount(UserID);
        return true;
    });
}

void ISGetUserAccount::Execute() {
    ContextScope Scope("ISGetUserAccount.Execute()");
    GuardResult(*UserResult, [&] {
        // Filled apart and copied only after the call came back, so an error halfway leaves
        // UserAccount untouched.
        TOwned<TISUserAccount> Scratch = TISUserAccount::NewUserAccount();
        Client().UserAccounts().GetUserAccount(*Scratch, false);
        Scratch->CopyTo(*UserAccount);
        return true;
    });
}

void ISCreateUserAccount::ValidateRequest() {
    // With self-registration on, no session is asked for and SessionInfo stays unset, so Execute
    // must not use it.
    if (cSelfRegistration)
        return TAbstractWebMethod::ValidateRequest();
    TSecureWebMethod::ValidateRequest();
    RequireCatalogueAdministrator(*SessionInfo);
}

void ISCreateUserAccount::Execute() {
    ContextScope Scope("ISCreateUserAccount.Execute()");
    GuardResult(*CreateResult, [&] {
        CreateResult->Id = Client().UserAccounts().CreateUserAccount(*UserAccount);
        return true;
    });
}

void ISAddUserAccount::ValidateRequest() {
    TSecureWebMethod::ValidateRequest();
    // A session is needed here in either setting; self-registration lifts only the administrator
    // check, whereas ISCreateUserAccount drops both.
    if (!cSelfRegistration)
        RequireCatalogueAdministrator(*SessionInfo);
}

void ISAddUserAccount::Execute() {
    ContextScope Scope("ISCreateUserAccount.Execute()");
    // The new ID is written straight into AddResult, and the answer of AddUserAccount decides the
    // success.
    GuardResult(*AddResult, [&] { return Client().UserAccounts().AddUserAccount(*UserAccount, AddResult->Id); });
}

void ISUpdateUserAccount::Execute() {
    ContextScope Scope("ISUpdateUserAccount.Execute()");
    GuardResult(*UpdateResult, [&] {
        // Anyone but an administrator has the organisation replaced by the own one before the
        // update: a request naming B2 from a user of A1 is sent on with A1.
        if (!IsCatalogueAdministrator(*SessionInfo))
            UserAccount->AccountID = SessionInfo->AccountID;
        Client().UserAccounts().UpdateUserAccount(*UserAccount);
        return true;
    });
}

namespace {

// The users of Users whose organisation is AccountID, as copies.
TOwned<TISUserAccounts> UsersOf(const TISUserAccounts& Users, const std::string& AccountID) {
    TOwned<TISUserAccounts> Kept = Users.NewUserAccounts();
    for (std::int32_t i = 0; i < Users.Count(); ++i)
        if (Users.Items(i)->AccountID == AccountID) {
            // Copied because Users keeps owning its records; moving one pointer into both
            // collections would free it twice.
            TOwned<TISUserAccount> User = TISUserAccount::NewUserAccount();
            Users.Items(i)->CopyTo(*User);
            Kept->Add(std::move(User));
        }
    return Kept;
}

} // namespace

void ISQueryUserAccount::Execute() {
    ContextScope Scope("ISQueryUserAccount.Execute()");
    GuardResult(*QueryResult, [&] {
        if (IsCatalogueAdministrator(*SessionInfo)) {
            QueryResult->UserAccounts = Client().UserAccounts().QueryUsers(Query, AccountId, 0, Exact);
            return true;
        }
        // Anyone else searches the users of the own organisation only, whatever the service answers.
        const std::string& Own = SessionInfo->AccountID;
        // A blank, nil or own organisation is accepted and searched as the own one. For a user of
        // A1, a request for B2 counts as asking for another and is refused.
        const bool OtherAsked = !AccountId.empty() && AccountId != NilString && AccountId != Own;
        // A user without an organisation is refused too: with Own blank, UsersOf would let through
        // the users whose AccountID is blank.
        if (Own.empty() || OtherAsked)
            RaiseClientError(cAdministratorsOnly, -1, llDebug);
        // The own organisation is applied twice, as a filter for the service and again by UsersOf
        // on what it returns.
        QueryResult->UserAccounts = UsersOf(*Client().UserAccounts().QueryUsers(Query, Own, 0, Exact), Own);
        return true;
    });
}

void ISCreateGroup::Execute() {
    ContextScope Scope("ISCreateGroup.Execute()");
    GuardResult(*CreateResult, [&] { return Client().UserAccounts().CreateGroup(GroupName, CreateResult->Id); });
}

void ISDeleteGroup::Execute() {
    ContextScope Scope("ISDeleteGroup.Execute()");
    GuardResult(*DeleteResult, [&] { return Client().UserAccounts().DeleteGroup(GroupId); });
}

void ISGetOrgAccount::Execute() {
    ContextScope Scope("ISGetOrgAccount.Execute()");
    GuardResult(*OrgResult, [&] {
        TOwned<TISOrgAccount> Scratch = TISOrgAccount::NewOrgAccount();
        Client().UserAccounts().GetOrgAccount(*Scratch, false);
        Scratch->CopyTo(*OrgAccount);
        return true;
    });
}

void ISUpdateOrgAccount::Execute() {
    ContextScope Scope("ISUpdateOrgAccount.Execute()");
    GuardResult(*UpdateResult, [&] {
        Client().UserAccounts().UpdateOrgAccount(*OrgAccount);
        return true;
    });
}

void ISGetUserSpaces::Execute() {
    ContextScope Scope("ISGetUserSpaces.Execute()");
    GuardResult(*GetResult, [&] {
        // Starts as a new collection because the remote hook appends to what it is given.
        TOwned<TISSpaces> Scratch = New<TISSpaces>();
        Client().UserSpaces().GetUserSpaces(*Scratch);
        Scratch->CopyTo(*Spaces);
        return true;
    });
}

// Endpoints ---------------------------------------------------------------------------------------

std::vector<ISEndpoint::TISWebMethod>& ISEndpoint::PublishedMethods() {
    // A local static is built on the first call, so methods can be published whichever source unit
    // is initialised first.
    static std::vector<TISWebMethod> Methods;
    return Methods;
}

void RegisterISClientMethods() {
    // Makes a second call do nothing, which keeps the methods from being published twice.
    if (StubManager().StubByName("_yrq_ISClientMethods"))
        return;
    auto Stub = std::make_unique<TUnitStub>("_yrq_ISClientMethods");
    ISEndpoint::Publish<ISLogin>(*Stub);
    ISEndpoint::Publish<ISResetPassword>(*Stub);
    ISEndpoint::Publish<ISLogout>(*Stub);
    ISEndpoint::Publish<ISUpdatePassword>(*Stub);
    ISEndpoint::Publish<ISGetSessionInfo>(*Stub);
    ISEndpoint::Publish<ISDeleteUserAccount>(*Stub);
    ISEndpoint::Publish<ISLogoutUserAccount>(*Stub);
    ISEndpoint::Publish<ISGetUserAccount>(*Stub);
    ISEndpoint::Publish<ISCreateUserAccount>(*Stub);
    ISEndpoint::Publish<ISAddUserAccount>(*Stub);
    ISEndpoint::Publish<ISUpdateUserAccount>(*Stub);
    ISEndpoint::Publish<ISQueryUserAccount>(*Stub);
    ISEndpoint::Publish<ISCreateGroup>(*Stub);
    ISEndpoint::Publish<ISDeleteGroup>(*Stub);
    ISEndpoint::Publish<ISGetOrgAccount>(*Stub);
    ISEndpoint::Publish<ISUpdateOrgAccount>(*Stub);
    ISEndpoint::Publish<ISGetUserSpaces>(*Stub);
    // Registered last, so the stub manager gets the stub only once its methods are in it. A new
    // web method has to be published above this line.
    StubManager().RegisterUnitStub(std::move(Stub));
}

} // namespace ombrel
