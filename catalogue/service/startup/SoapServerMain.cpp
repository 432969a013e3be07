#include "SoapServerMain.h"

#include <ombrel/_jrv_ConnectionManager.h>

namespace ombrel {

void InitializeSoapServer() { GetConnectionManager().TestConnection(); }

} // namespace ombrel
