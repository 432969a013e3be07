/*
 * Registers the table adapters and request handlers, then tests the connections, whose outcome
 * RequireDataSource judges afterwards.
 */
#include "SoapServerMain.h"

#include <ombrel/catalogue/CAT_Adapters.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>
#include <ombrel/api/_jrv_ConnectionManager.h>

namespace ombrel {

void InitializeSoapServer() {
    RegisterAllAdapters();
    RegisterAllRequestHandlers();
    GetConnectionManager().TestConnection();
}

} // namespace ombrel
