#pragma once
// The typed list of the identity service's parameters (name and value pairs). The wire types
// that hold one create it with FreeOnClear, so it owns its items; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_ParameterList, TIDS_Parameter*, "TIDS_Parameter");

} // namespace ombrel
