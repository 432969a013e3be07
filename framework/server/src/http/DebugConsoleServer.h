// The handler of "cls=dbg": hands the posted text to the development host's debug channel and
// answers with headers only.
#pragma once

#include <ombrel/server/HttpServer.h>

namespace ombrel {

class TDebugConsoleServer : public THttpServer {
public:
    using THttpServer::THttpServer;
    const char* ClassName() const override { return "TDebugConsoleServer"; }
    void Execute() override;
};

} // namespace ombrel
