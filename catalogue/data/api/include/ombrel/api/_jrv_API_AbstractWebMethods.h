#pragma once
// The bases of every catalogue web method. JRV_Method fixes the run of one call: a fresh request
// context whose database can be had, then PreProcess, the body (DoExecuteWebMethod) and
// PostProcess. A std::exception raised on that road answers "Server error." in the method's
// result, and its cause goes to the log under the method's class name; a cancelled statement, an
// unreachable database and a stopping service answer their own message. AuthenticatedMethod
// validates the caller's session with the identity client before the body; MethodWithOptions
// then hands the caller's options to the request context. The four CRUD bases carry their
// fields and answer their result; the catalogue's methods add only their bodies. Each base lists
// the fields its own run reads or answers (WebMethodDeclaration.h); a method derived from it
// publishes them after its own.
//
// Ownership: a method object owns its request context (Request) and its identity client
// (ISClient); it shares the signed-in account (Session) read-only with the sessions cache. Options, GUIDList and MethodResult belong to
// the endpoint that builds the method for one call: it makes and fills them from the request,
// attaches them here, and frees them after writing the reply.
//
// Threads: one method object per call, built, executed once and freed on the request thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/identity/ISRecords.h>
#include <ombrel/server/WebMethod.h>
#include <ombrel/server/WebMethodDeclaration.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>
#include <ombrel/api/_jrv_ActionRequests.h>

namespace ombrel {

class TISClient;
class _StringList;

// The message of a session check that has no identity client to ask (the identity module is
// not part of the library).
inline constexpr std::string_view cIdentityClientNotAvailable = "Identity client not available.";
// What a caller sees of an unexpected failure.
inline constexpr std::string_view cServerError = "Server error.";

class JRV_Method : public WebMethod {
public:
    OMBREL_WEB_CLASS(JRV_Method, WebMethod);
    // Frees the request context with its data connection and access control.
    ~JRV_Method() override;

    const char* ClassName() const override { return "JRV_Method"; }
    // ClearLog, PreProcess, then the body and PostProcess when it passed, under a context line
    // naming the method and CallerName; a std::exception on the way becomes
    // SetError(cServerError) and one log entry with the class name (EActionFailed,
    // EStatementCancelled, EDbcUnreachable and EServerStopping: SetError with their message).
    void Execute() override;
    // The signed-in caller's user name for log entries; empty when unknown.
    virtual std::string CallerName() const { return {}; }

    // Replaces any earlier request context by a new one serving this method's web request and
    // checks its connection; on failure SetError with the reason, and false.
    virtual bool PreProcess();
    virtual void PostProcess() {}
    // The method's own work; nothing here.
    virtual void DoExecuteWebMethod() {}
    // The method's result, or null (then SetError reports nothing).
    virtual JRV_Result* GetOutputResultField() { return nullptr; }

    // Success false and Message the text on the method's result, when it has one.
    void SetError(std::string_view Message);
    // Whether a call may write Count records (MaxRecordsPerRequest); when it may not, SetError
    // with "Too many records in one request: <Count> (at most <limit>)." and false, before
    // anything is written. A call whose records were left unread counts UnreadRecords.
    bool AcceptsRecordCount(std::int64_t Count);
    // How many records the call sent that its entry left unread, being over the limit; 0 when
    // it read them all.
    std::int64_t UnreadRecords = 0;

    TOwned<TActionRequest> Request;
    // The API version the client asks for.
    std::string APIVersion;
    OMBREL_WEB_FIELDS(OMBREL_HEADER(APIVersion, "The API version the client asks for; kept with the call, no answer "
                                                "depends on it."));
};

class AuthenticatedMethod : public JRV_Method {
public:
    // Makes the identity client from ISClientClass (none when no class is registered) and an
    // empty session account.
    OMBREL_WEB_CLASS(AuthenticatedMethod, JRV_Method);
    explicit AuthenticatedMethod(TCustomObjectServer& Server);
    ~AuthenticatedMethod() override;

    const char* ClassName() const override { return "AuthenticatedMethod"; }
    // JRV_Method::PreProcess, then the session check of SessionID (the sessions cache allowed),
    // which fills Session; a refusal becomes SetError with the client's message, and false.
    // Without an identity client the check fails with cIdentityClientNotAvailable. A method for
    // administrators then refuses any other caller with cAdministratorsOnly.
    bool PreProcess() override;
    // The user name of the validated session.
    std::string CallerName() const override;
    // Whether only the catalogue's administrators may call the method (ISAccessRules.h). A class
    // for administrators sets cForAdministrators: the catalogue's entries serve it as one that
    // answers it here, and the reference of the web methods reads it.
    static constexpr bool cForAdministrators = false;
    virtual bool AdministratorsOnly() const { return cForAdministrators; }

    std::string SessionID;
    // The validated session's account, shared read-only with the sessions cache; null before.
    std::shared_ptr<const TISUserAccount> Session;
    std::unique_ptr<TISClient> ISClient;
    OMBREL_WEB_FIELDS(OMBREL_HEADER(SessionID, "The session `ISLogin` answered (`UserAccount.SessionID`)."));
};

class MethodWithOptions : public AuthenticatedMethod {
public:
    OMBREL_WEB_CLASS(MethodWithOptions, AuthenticatedMethod);
    const char* ClassName() const override { return "MethodWithOptions"; }
    // AuthenticatedMethod::PreProcess; when it passed, the request context imports Options.
    bool PreProcess() override;

    // The caller's option lines ("name=value"); not owned, may be null.
    const _StringList* Options = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(Options, "Option lines `name=value` for the call; `ExcludeUsers=true` leaves the "
                                         "user names out of the records answered.")
                          .DefaultIs("none")
                          .OverLimit(TFieldLimit::Held));
};

class AbstractGetMethod : public MethodWithOptions {
public:
    OMBREL_WEB_CLASS(AbstractGetMethod, MethodWithOptions);
    const char* ClassName() const override { return "AbstractGetMethod"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }

    // The caller's SQL condition and the offset of the page wanted.
    std::string Filter;
    std::string InputCursor;
    JRV_GetResult* MethodResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_OUT(MethodResult, "Whether the get succeeded, its error text, and where the next page "
                                               "starts (`OutputCursor`, while `MoreDataAvailable`)."));
    // The paging of a get, which the methods that read it (or must accept it) list among their own.
    static constexpr auto PageFields() {
        return WebDeclaration::Table(
            OMBREL_IN(Filter, "An SQL condition on the record's fields choosing the records.").DefaultIs("all records"),
            OMBREL_IN(InputCursor, "Where the page starts: the `OutputCursor` of the page before.")
                .DefaultIs("the first page"));
    }
};

class AbstractAddMethod : public MethodWithOptions {
public:
    OMBREL_WEB_CLASS(AbstractAddMethod, MethodWithOptions);
    const char* ClassName() const override { return "AbstractAddMethod"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }

    JRV_EditResultList* MethodResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_OUT(MethodResult, "Whether the call succeeded, its error text, and one result per "
                                               "record with the GUID it was stored under."));
};

class AbstractUpdateMethod : public MethodWithOptions {
public:
    OMBREL_WEB_CLASS(AbstractUpdateMethod, MethodWithOptions);
    const char* ClassName() const override { return "AbstractUpdateMethod"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }

    JRV_EditResultList* MethodResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_OUT(MethodResult, "Whether the call succeeded, its error text, and one result per "
                                               "record with its GUID."));
};

class AbstractDeleteMethod : public MethodWithOptions {
public:
    OMBREL_WEB_CLASS(AbstractDeleteMethod, MethodWithOptions);
    const char* ClassName() const override { return "AbstractDeleteMethod"; }
    JRV_Result* GetOutputResultField() override { return MethodResult; }

    // The GUIDs of the entities to delete; not owned.
    const _StringList* GUIDList = nullptr;
    JRV_EditResultList* MethodResult = nullptr;
    OMBREL_WEB_FIELDS(OMBREL_IN(GUIDList, "The GUIDs of the records to delete.").OverLimit(TFieldLimit::Counted),
                      OMBREL_OUT(MethodResult, "Whether the call succeeded, its error text, and one result per GUID."));
};

} // namespace ombrel
