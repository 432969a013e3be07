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
    explicit TSecureWebMethod(TCustomObjectServer& Server);

    const char* ClassName() const override { return "TSecureWebMethod"; }
    void ValidateRequest() override;
    virtual void ValidateSession(std::string_view aSessionID);

    std::string SessionID;
    // The validated session's account, shared read-only with the sessions cache; null before.
    std::shared_ptr<const TISUserAccount> SessionInfo;
};

// Signs in by SessionID when it is valid (no password then), else by user name and password,
// unless the name or the caller's address is locked after repeated failures (ISLoginThrottle.h).
// A sign-in by password sets the remembered-password cookie when RememberMe is true, and clears
// it otherwise.
class ISLogin : public TAbstractWebMethod {
public:
    using TAbstractWebMethod::TAbstractWebMethod;
    const char* ClassName() const override { return "ISLogin"; }
    void Execute() override;

    std::string Username, Password;
    std::uint8_t PasswordEncoded = 0;
    std::string SessionID;
    // Only true (1) remembers: an absent JSON key reads as the nil Boolean, which does not.
    std::uint8_t RememberMe = 0;
    TISUserAccount* UserAccount = nullptr;
};

// Answers nothing, whether the name is known or not; a refusal goes to the log only.
class ISResetPassword : public TAbstractWebMethod {
public:
    using TAbstractWebMethod::TAbstractWebMethod;
    const char* ClassName() const override { return "ISResetPassword"; }
    void Execute() override;

    std::string UserName;
};

// Ends the session and clears the remembered-password cookie.
class ISLogout : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISLogout"; }
    void Execute() override;
};

class ISUpdatePassword : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISUpdatePassword"; }
    void Execute() override;

    std::string Password;
};

// Validates with the caller's DontUseCache and answers the session's account.
class ISGetSessionInfo : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISGetSessionInfo"; }
    void ValidateSession(std::string_view aSessionID) override;
    void Execute() override;

    std::uint8_t DontUseCache = 0;
    // The reply: the validated account itself, or a copy of its TISUserAccount fields when it is
    // of a derived class.
    const TISUserAccount* UserAccount = nullptr;

private:
    TOwned<TISUserAccount> FCopy;
};

class ISDeleteUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISDeleteUserAccount"; }
    void Execute() override;

    std::string UserID;
    TISResult* DeleteResult = nullptr;
};

class ISLogoutUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISLogoutUserAccount"; }
    void Execute() override;

    std::string UserID;
    TISResult* LogoutResult = nullptr;
};

class ISGetUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISGetUserAccount"; }
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISResult* UserResult = nullptr;
};

// Open to anyone while self-registration is on; otherwise SessionID must be an administrator's.
class ISCreateUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISCreateUserAccount"; }
    static constexpr TCallers cCallers = TCallers::Administrators;
    static constexpr std::string_view cCallersNote =
        "anyone, without a session, while `[Security] SelfRegistration` is true";
    void ValidateRequest() override;
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISCreateResult* CreateResult = nullptr;
};

// While self-registration is off, SessionID must be an administrator's.
class ISAddUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISAddUserAccount"; }
    static constexpr TCallers cCallers = TCallers::Administrators;
    static constexpr std::string_view cCallersNote = "any signed-in user while `[Security] SelfRegistration` is true";
    void ValidateRequest() override;
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISCreateResult* AddResult = nullptr;
};

// The catalogue's administrators send the account's AccountID as given; anyone else's update
// carries the organisation of the own session, so no one moves a user into another one.
class ISUpdateUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISUpdateUserAccount"; }
    static constexpr std::string_view cCallersNote =
        "another organisation (`AccountID`): administrators only, anyone else's update keeps the own";
    void Execute() override;

    TISUserAccount* UserAccount = nullptr;
    TISResult* UpdateResult = nullptr;
};

// The catalogue's administrators search every user; anyone else the users of the own
// organisation only (another AccountId is refused with cAdministratorsOnly).
class ISQueryUserAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISQueryUserAccount"; }
    static constexpr std::string_view cCallersNote = "another organisation's users (`AccountId`): administrators only";
    void Execute() override;

    std::string Query;
    std::uint8_t Exact = 0;
    std::string AccountId;
    TISQueryUsersResult* QueryResult = nullptr;
};

class ISCreateGroup : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISCreateGroup"; }
    void Execute() override;

    std::string GroupName;
    TISCreateResult* CreateResult = nullptr;
};

class ISDeleteGroup : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISDeleteGroup"; }
    void Execute() override;

    std::string GroupId;
    TISResult* DeleteResult = nullptr;
};

class ISGetOrgAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISGetOrgAccount"; }
    void Execute() override;

    TISOrgAccount* OrgAccount = nullptr;
    TISResult* OrgResult = nullptr;
};

class ISUpdateOrgAccount : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISUpdateOrgAccount"; }
    void Execute() override;

    TISOrgAccount* OrgAccount = nullptr;
    TISResult* UpdateResult = nullptr;
};

class ISGetUserSpaces : public TSecureWebMethod {
public:
    using TSecureWebMethod::TSecureWebMethod;
    const char* ClassName() const override { return "ISGetUserSpaces"; }
    void Execute() override;

    TISSpaces* Spaces = nullptr;
    TISResult* GetResult = nullptr;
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
