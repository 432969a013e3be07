#pragma once
// The typed list of the identity service's parameters (name and value pairs). It owns its items:
// Add takes them over, Clear frees them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_ParameterList, TIDS_Parameter*, "TIDS_Parameter");

} // namespace ombrel
