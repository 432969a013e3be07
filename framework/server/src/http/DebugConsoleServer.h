// The handler of "cls=dbg": hands the posted text to the development host's debug channel and
// answers with headers only, while the application's configuration switches the console on
// (Catalog().DebugConsole); otherwise it answers 404 and hands nothing on.
#pragma once

#include <ombrel/server/HttpServer.h>

namespace ombrel {

class TDebugConsoleServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "TDebugConsoleServer"; }
    bool ValidateRequest() override;
    void Execute() override;
};

} // namespace ombrel
