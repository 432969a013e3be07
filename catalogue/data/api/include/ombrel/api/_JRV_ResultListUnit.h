#pragma once
// The typed list of JRV_Result items. It owns its items: Add takes them over, Clear frees them; one
// thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/api/_jrv_API_AbstractObjects.h>

namespace ombrel {

OMBREL_TYPED_LIST(_JRV_ResultList, JRV_Result*, "JRV_Result");

} // namespace ombrel
