#pragma once
// The typed list of JRV_NestedResult items.

#include <ombrel/TypedList.h>
#include <ombrel/_jrv_API_AbstractObjects.h>

namespace ombrel {

OMBREL_TYPED_LIST(_JRV_NestedResultList, JRV_NestedResult*, "JRV_NestedResult");

} // namespace ombrel
