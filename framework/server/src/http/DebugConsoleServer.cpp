/*
 * Passes a request's text to the debug output, provided that ValidateRequest finds the catalogue's
 * DebugConsole switch on.
 */
#include "DebugConsoleServer.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/XMLTextSerializer.h>

namespace ombrel {

bool TDebugConsoleServer::ValidateRequest() {
    if (Catalog().DebugConsole)
        return true;
    Response.StatusCode = 404;
    Response.HeadersOnly = true;
    return false;
}

void TDebugConsoleServer::Execute() {
    DebugOutExt(Request.GetAsText());
    Response.HeadersOnly = true;
}

} // namespace ombrel
