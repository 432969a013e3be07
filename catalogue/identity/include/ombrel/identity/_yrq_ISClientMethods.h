#pragma once
// The identity web methods: sign-in and sign-out, session information, passwords, user and
// organisation accounts, groups and spaces, each a web-method class whose run validates the
// caller's session (except ISLogin, ISResetPassword and, while self-registration is on,
// ISCreateUserAccount) and then calls the identity client. While self-registration is off,
// creating and adding user accounts is for the catalogue's administrators (ISAccessRules.h). Also their result records and the registration of the SOAP stub
// "_yrq_ISClientMethods" and the seventeen JSON methods.
//
// Ownership: a method object owns its identity client (and, when secure, shares its SessionInfo
// with the sessions cache, read-only); the
// objects its pointer fields name are its caller's (the endpoint), which makes, reads, writes and
// frees them. One method object serves one call on its request thread; only the identity
// caches are shared. Session identifiers and passwords never reach a context line.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/JSON.h>
#include <ombrel/server/WebMethod.h>
#include <ombrel/server/WebMethodDeclaration.h>
#include <ombrel/identity/_yrq_ISClient.h>

namespace ombrel {

// The outcome of a method that answers a result record.
class TISResult : public TSerializable {
    OMBREL_DECLARE_CLASS(TISResult, TSerializable)
public:
    std::uint8_t Success = 0;
    std::string Message;
};

// Adds the identifier of what was created.
class TISCreateResult : public TISResult {
    OMBREL_DECLARE_CLASS(TISCreateResult, TISResult)
public:
    std::string Id;
};

// Adds the users found; absent (null) until the method sets it, owned once set.
class TISQueryUsersResult : public TISResult {
    OMBREL_DECLARE_CLASS(TISQueryUsersResult, TISResult)
public:
    // Without the "UserAccounts" key in JSON while there are none.
    TOwned<TISUserAccounts> UserAccounts;
};

// Runs ValidateRequest before the body (WebMethod::DoExecute runs ExecuteActions first).
class TAbstractWebMethod : public WebMethod {
public:
    OMBREL_WEB_CLASS(TAbstractWebMethod, WebMethod);
    explicit TAbstractWebMethod(TCustomObjectServer& Server);
    ~TAbstractWebMethod() override;

    const char* ClassName() const override { return "TAbstractWebMethod"; }
    void ExecuteActions() override;
    virtual void ValidateRequest() {}
    // The identity client; raises when no client class is configured.
    TISClient& Client();

    std::unique_ptr<TISClient> ISClient;
};

// A method that needs a signed-in caller: SessionID is validated into SessionInfo before the
// body; a blank or refused session raises, outside any result record.
class TSecureWebMethod : public TAbstractWebMethod {
public:
    OMBREL_WEB_CLASS(TSecureWebMethod, TAbstractWebMethod);
    explicit TSecureWebMethod(TCustomObjectServer& Server);

    const char* ClassName() const override { return "TSecureWebMethod"; }
    void ValidateRequest() override;
    virtual void ValidateSession(std::string_view aSessionID);

    std::string SessionID;
    // The validated session's account, shared read-only with the sessions cache; null before.
    std::shared_ptr<const TISUserAccount> SessionInfo;
    OMBREL_WEB_FIELDS(OMBREL_HEADER(SessionID, "The caller's session, as `ISLogin` answered it."));
};

// Signs in by SessionID when it is valid (no password then), else by user name and password,
// unless the name or the caller's address is locked after repeated failures (ISLoginThrottle.h).
// A sign-in by password sets the remembered-password cookie when RememberMe is true, and clears
// it otherwise.
class ISLogin : public TAbstractWebMethod {
public:
    OMBREL_WEB_METHOD(ISLogin, TAbstractWebMethod);
    void Execute() override;

    std::string Username, Password;
    std::uint8_t PasswordEncoded = 0;
    std::string SessionID;
    // Only true (1) remembers: an absent JSON key reads as the nil Boolean, which does not.
    std::uint8_t RememberMe = 0;
    TISUserAccount* UserAccount = nullptr;
    OMBREL_WEB_FIELDS(
        OMBREL_IN(Username, "The user's sign-in name."),
        OMBREL_IN(Password, "The password, or its MD5 digest in hexadecimal when `PasswordEncoded`."),
        OMBREL_IN(PasswordEncoded, "Whether `Password` is the MD5 digest of the password rather than the password.")
            .DefaultIs("over JSON an absent key counts as true (a digest); over SOAP false"),
        OMBREL_IN(SessionID, "A session to sign in by instead of the password; an invalid one falls back to it.")
            .DefaultIs("none: sign in by password"),
        OMBREL_IN(RememberMe, "1: the password's digest is kept in a cookie for the next sign-in; else the cookie is "
                              "cleared.")
            .DefaultIs("not remembered"),
        OMBREL_OUT(UserAccount, "The signed-in user's account, with the new session in `SessionID`."));
};

// Answers nothing, whether the name is known or not; a refusal goes to the log only.
class ISResetPassword : public TAbstractWebMethod {
public:
    OMBREL_WEB_METHOD(ISResetPassword, TAbstractWebMethod);
    void Execute() override;

    std::string UserName;
    OMBREL_WEB_FIELDS(
        OMBREL_IN(UserName, "The user whose password the identity service resets; unknown names are answered alike."));
};

// Ends the session and clears the remembered-password cookie.
class ISLogout : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISLogout, TSecureWebMethod);
    void Execute() override;
};

class ISUpdatePassword : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISUpdatePassword, TSecureWebMethod);
    void Execute() override;

    std::string Password;
    OMBREL_WEB_FIELDS(OMBREL_IN(Password, "The signed-in user's new password."));
};

// Validates with the caller's DontUseCache and answers the session's account.
class ISGetSessionInfo : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISGetSessionInfo, TSecureWebMethod);
    void ValidateSession(std::string_view aSessionID) override;
    void Execute() override;

    std::uint8_t DontUseCache = 0;
    // The reply: the validated account itself, or a copy of its TISUserAccount fields when it is
    // of a derived class.
    const TISUserAccount* UserAccount = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(DontUseCache,
                                "Whether the session is checked with the identity service rather than the cache.")
                          .DefaultIs("over JSON an absent key counts as true; over SOAP false"),
                      OMBREL_OUT(UserAccount, "The account of the session."));

private:
    TOwned<TISUserAccount> FCopy;
};

class ISDeleteUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISDeleteUserAccount, TSecureWebMethod);
    void Execute() override;

    std::string UserID;
    TISResult* DeleteResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(UserID, "The user to delete."),
                      OMBREL_OUT(DeleteResult,
                                 "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

class ISLogoutUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISLogoutUserAccount, TSecureWebMethod);
    void Execute() override;

    std::string UserID;
    TISResult* LogoutResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(UserID, "The user whose sessions end."),
                      OMBREL_OUT(LogoutResult,
                                 "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

class ISGetUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISGetUserAccount, TSecureWebMethod);
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISResult* UserResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_OUT(UserAccount, "The signed-in user's account."),
                      OMBREL_OUT(UserResult, "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

// Open to anyone while self-registration is on; otherwise SessionID must be an administrator's.
class ISCreateUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISCreateUserAccount, TSecureWebMethod);
    static constexpr TCallers cCallers = TCallers::Administrators;
    static constexpr std::string_view cCallersNote =
        "anyone, without a session, while `[Security] SelfRegistration` is true";
    void ValidateRequest() override;
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISCreateResult* CreateResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(UserAccount, "The account to create."),
                      OMBREL_OUT(CreateResult,
                                 "Whether the call succeeded, why not (`Message`), and the `Id` of what it created."));
};

// While self-registration is off, SessionID must be an administrator's.
class ISAddUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISAddUserAccount, TSecureWebMethod);
    static constexpr TCallers cCallers = TCallers::Administrators;
    static constexpr std::string_view cCallersNote = "any signed-in user while `[Security] SelfRegistration` is true";
    void ValidateRequest() override;
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISCreateResult* AddResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(UserAccount, "The account to add."),
                      OMBREL_OUT(AddResult,
                                 "Whether the call succeeded, why not (`Message`), and the `Id` of what it created."));
};

// The catalogue's administrators send the account's AccountID as given; anyone else's update
// carries the organisation of the own session, so no one moves a user into another one.
class ISUpdateUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISUpdateUserAccount, TSecureWebMethod);
    static constexpr std::string_view cCallersNote =
        "another organisation (`AccountID`): administrators only, anyone else's update keeps the own";
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISResult* UpdateResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(UserAccount, "The account as it is to be."),
                      OMBREL_OUT(UpdateResult,
                                 "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

// The catalogue's administrators search every user; anyone else the users of the own
// organisation only (another AccountId is refused with cAdministratorsOnly).
class ISQueryUserAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISQueryUserAccount, TSecureWebMethod);
    static constexpr std::string_view cCallersNote = "another organisation's users (`AccountId`): administrators only";
    void Execute() override;

    std::string Query;
    std::uint8_t Exact = 0;
    std::string AccountId;
    TISQueryUsersResult* QueryResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(Query, "The text the users are searched for."),
                      OMBREL_IN(Exact, "Whether a user must match `Query` as a whole."),
                      OMBREL_IN(AccountId, "The organisation whose users are searched.").DefaultIs("the caller's own"),
                      OMBREL_OUT(QueryResult, "Whether the search succeeded, why not, and the users found "
                                              "(`UserAccounts`)."));
};

class ISCreateGroup : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISCreateGroup, TSecureWebMethod);
    void Execute() override;

    std::string GroupName;
    TISCreateResult* CreateResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(GroupName, "The name of the new group."),
                      OMBREL_OUT(CreateResult,
                                 "Whether the call succeeded, why not (`Message`), and the `Id` of what it created."));
};

class ISDeleteGroup : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISDeleteGroup, TSecureWebMethod);
    void Execute() override;

    std::string GroupId;
    TISResult* DeleteResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(GroupId, "The group to delete."),
                      OMBREL_OUT(DeleteResult,
                                 "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

class ISGetOrgAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISGetOrgAccount, TSecureWebMethod);
    void Execute() override;

    TISOrgAccount* OrgAccount = nullptr;
    TISResult* OrgResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_OUT(OrgAccount, "The signed-in user's organisation."),
                      OMBREL_OUT(OrgResult, "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

class ISUpdateOrgAccount : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISUpdateOrgAccount, TSecureWebMethod);
    void Execute() override;

    TISOrgAccount* OrgAccount = nullptr;
    TISResult* UpdateResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(OrgAccount, "The organisation as it is to be."),
                      OMBREL_OUT(UpdateResult,
                                 "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

class ISGetUserSpaces : public TSecureWebMethod {
public:
    OMBREL_WEB_METHOD(ISGetUserSpaces, TSecureWebMethod);
    void Execute() override;

    TISSpaces* Spaces = nullptr;
    TISResult* GetResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_OUT(Spaces, "The signed-in user's spaces."),
                      OMBREL_OUT(GetResult, "Whether the call succeeded (`Success`) and, when not, why (`Message`)."));
};

// The guard of a method with a result record: Success := what Body answers, or false with the
// error's message when Body raises; the error goes no further.
template <class Body>
void GuardResult(TISResult& Result, Body&& B) {
    try {
        Result.Success = B() ? 1 : 0;
    } catch (const std::exception& E) {
        Result.Success = 0;
        Result.Message = E.what();
    }
}

// Registers the stub "_yrq_ISClientMethods" (ISLogin_ ... ISGetUserSpaces_) and the seventeen
// JSON methods, once (a second call adds nothing).
void RegisterISClientMethods();

} // namespace ombrel
