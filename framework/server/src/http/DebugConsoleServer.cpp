#include "DebugConsoleServer.h"

#include <ombrel/runtime/XMLTextSerializer.h>

namespace ombrel {

void TDebugConsoleServer::Execute() {
    DebugOutExt(Request.GetAsText());
    Response.HeadersOnly = true;
}

} // namespace ombrel
