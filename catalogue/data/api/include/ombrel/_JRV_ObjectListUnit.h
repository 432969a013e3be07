#pragma once
// The typed list of JRV_Object items.

#include <ombrel/TypedList.h>
#include <ombrel/_jrv_API_AbstractObjects.h>

namespace ombrel {

OMBREL_TYPED_LIST(_JRV_ObjectList, JRV_Object*, "JRV_Object");

} // namespace ombrel
