#include "HealthCheck.h"

#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/catalogue/_CatalogueDatabase.h>
#include <ombrel/api/_jrv_AccessControl_None.h>
#include <ombrel/api/_jrv_ActionRequests.h>
#include "_UpdateThread.h"

#include <atomic>

namespace ombrel {

namespace {

// Whether the last check found the database answering; a change is logged once.
std::atomic<bool> gHealthy{true};

// Runs a query of the catalogue's database that reads no row; raises why it does not answer.
void CheckDatabaseAnswers() {
    TActionRequest Request;
    Request.SetAccessControl(std::make_unique<TAccessControl_None>());
    std::string Error;
    if (!Request.CheckConnection(Error))
        throw Exception(Error);
    QueryResultAsInteger(Request, "SELECT COUNT(*) AS Found FROM CAT_Supplier WHERE 1 = 0", "Found");
}

// Whether the database answers a query; a change since the last check is logged, with the
// database's reason when it stopped answering.
bool DatabaseAnswers() {
    std::string Error;
    bool Healthy = true;
    try {
        CheckDatabaseAnswers();
    } catch (const std::exception& E) {
        Healthy = false;
        Error = E.what();
    }
    if (gHealthy.exchange(Healthy) != Healthy) {
        if (Healthy)
            Logger().Info("Health check: the database answers again");
        else
            Logger().Error("Health check: the database does not answer: " + Error);
    }
    return Healthy;
}

} // namespace

void THealthCheckServer::Execute() {
    Response.ContentType = "text/plain";
    Response.Allow.clear(); // polled with GET, answered to any method: no "Allow: Post"
    const char* Unready = ServerSettings().Stopping ? "Stopping"
                          : !DatabaseAnswers()      ? "Database unavailable"
                          : NeedWaitLazyLoading()   ? "Supplier plug-ins still loading"
                                                    : nullptr;
    if (!Unready) {
        Response.Content = "OK";
        return;
    }
    Response.StatusCode = 503;
    Response.Content = Unready;
}

void Initialize_HealthCheck() { RegisterHttpServerClass(rkHealthCheck, MakeHttpServer<THealthCheckServer>); }

} // namespace ombrel
