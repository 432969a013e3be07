#include "SoapServerMain.h"

#include <ombrel/CAT_Adapters.h>
#include <ombrel/CAT_RequestHandlers.h>
#include <ombrel/_jrv_ConnectionManager.h>

namespace ombrel {

void InitializeSoapServer() {
    RegisterAllAdapters();
    RegisterAllRequestHandlers();
    GetConnectionManager().TestConnection();
}

} // namespace ombrel
