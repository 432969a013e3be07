#pragma once
// The health check a load balancer polls: GET /?cls=health answers 200 "OK" while the catalogue
// can serve at once, that is while its database answers a query and its supplier plug-ins have
// loaded; otherwise 503 with the reason: "Stopping" once the host has begun to stop, "Database
// unavailable" while the database does not answer (the log says when that starts and ends, with
// the database's reason), "Supplier plug-ins still loading" from the start until the plug-ins
// have loaded (the supplier lists wait for them meanwhile). It reads no table row and needs no
// session.
//
// Threads: one handler per request, on its request thread; the last outcome, for the log, is one
// process-wide atomic.

#include <ombrel/server/HttpServer.h>

namespace ombrel {

class THealthCheckServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "THealthCheckServer"; }
    void Execute() override;
};

// The module's start-up step: the handler of the request kind "health".
void Initialize_HealthCheck();

} // namespace ombrel
