#include "SoapServerMain.h"

#include <ombrel/CAT_Adapters.h>
#include <ombrel/_jrv_ConnectionManager.h>

namespace ombrel {

void InitializeSoapServer() {
    RegisterAllAdapters();
    GetConnectionManager().TestConnection();
}

} // namespace ombrel
