/*
 * Runs a web method from start to finish: Execute prepares a request, runs the body and the
 * closing step, and turns exceptions into an error on the method's result. PreProcess is built in
 * layers, each calling its base first: the base one creates Request and checks the connection, the
 * authenticated one validates the session and sets the access control, and the last one imports
 * the options. A layer that returns false has already called SetError, and the body is then
 * skipped.
 */
#include <ombrel/api/_jrv_API_AbstractWebMethods.h>

#include <algorithm>

#include <ombrel/runtime/ContextStack.h>
#include <ombrel/runtime/StatementWatch.h>
#include <ombrel/server/ServerSettings.h>
#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/data/_Config.h>
#include <ombrel/identity/ISAccessRules.h>
#include <ombrel/api/ActionFailed.h>
#include <ombrel/api/SessionAccessControl.h>
#include <ombrel/api/_jrv_Utilities.h>
#include <ombrel/identity/_yrq_ISClient.h>

namespace ombrel {

// JRV_Method ------------------------------------------------------------------------------------

JRV_Method::~JRV_Method() = default;

void JRV_Method::Execute() {
    ClearLog();
    try {
        // PreProcess runs before the scope below is opened, because CallerName reads the Session
        // it fills in.
        if (!PreProcess())
            return;
        // Log entries of the body name the method and its caller.
        ContextScope Call(std::string(ClassName()) + "(User=" + std::string(ContextArg(CallerName())) + ")");
        DoExecuteWebMethod();
        PostProcess();
    } catch (const EActionFailed& E) {
        SetError(E.Message());
    } catch (const EStatementCancelled& E) {
        SetError(E.Message());
    } catch (const EDbcUnreachable& E) {
        SetError(E.what());
    } catch (const EServerStopping& E) {
        SetError(E.what());
    } catch (const std::exception& E) {
        // The broad handler stands last, since the first match takes the exception. The caller
        // gets only the general text, while the details go to the log.
        SetError(cServerError);
        LogException(ClassName(), E);
    }
}

bool JRV_Method::PreProcess() {
    Request.reset();
    Request = New<TActionRequest>();
    Request->SetHttpRequest(&HTTPServer.Request);
    std::string Error;
    if (Request->CheckConnection(Error))
        return true;
    SetError(Error);
    return false;
}

void JRV_Method::SetError(std::string_view Message) {
    // A method without a result field drops the message.
    if (JRV_Result* Result = GetOutputResultField())
        Result->SetError(Message);
}

bool JRV_Method::AcceptsRecordCount(std::int64_t Count) {
    // The larger of the two counts decides: with a limit of 100, a Count of 40 and 150 unread
    // records, the call is refused and the message names 150. A count equal to the limit passes.
    Count = std::max(Count, UnreadRecords);
    const std::int32_t Limit = MaxRecordsPerRequest();
    if (Count <= Limit)
        return true;
    SetError("Too many records in one request: " + std::to_string(Count) + " (at most " + std::to_string(Limit) + ").");
    return false;
}

// AuthenticatedMethod ---------------------------------------------------------------------------

AuthenticatedMethod::AuthenticatedMethod(TCustomObjectServer& Server)
    : JRV_Method(Server), ISClient(ISClientClass ? ISClientClass() : nullptr) {}

AuthenticatedMethod::~AuthenticatedMethod() = default;

std::string AuthenticatedMethod::CallerName() const { return Session ? Session->Username : std::string(); }

bool AuthenticatedMethod::PreProcess() {
    if (!JRV_Method::PreProcess())
        return false;
    // ISClient is null when no ISClientClass was set at construction.
    if (!ISClient) {
        SetError(cIdentityClientNotAvailable);
        return false;
    }
    try {
        Session = ISClient->ValidateSession(SessionID, false);
    } catch (const std::exception& E) {
        SetError(E.what());
        return false;
    }
    if (AdministratorsOnly() && !IsCatalogueAdministrator(*Session)) {
        SetError(cAdministratorsOnly);
        return false;
    }
    // The rows this call writes record the signed-in user as their writer.
    Request->SetAccessControl(std::make_unique<TAccessControl_SessionUser>(
        Session->UserID, Session->AccountID, Session->FullName.empty() ? Session->Username : Session->FullName));
    return true;
}

// MethodWithOptions -----------------------------------------------------------------------------

bool MethodWithOptions::PreProcess() {
    if (!AuthenticatedMethod::PreProcess())
        return false;
    // Request exists only once the base step has succeeded, so the options are imported last.
    Request->Options().ImportFromStrings(Options);
    return true;
}

} // namespace ombrel
