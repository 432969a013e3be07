#include <ombrel/DebugConsoleServer.h>

#include <ombrel/XMLTextSerializer.h>

namespace ombrel {

void TDebugConsoleServer::Execute() {
    DebugOutExt(Request.GetAsText());
    Response.HeadersOnly = true;
}

} // namespace ombrel
