#pragma once
// The typed list of JRV_Result items.

#include <ombrel/TypedList.h>
#include <ombrel/_jrv_API_AbstractObjects.h>

namespace ombrel {

OMBREL_TYPED_LIST(_JRV_ResultList, JRV_Result*, "JRV_Result");

} // namespace ombrel
