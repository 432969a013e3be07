#pragma once
// The typed list of the identity service's spaces of a user. The wire types
// that hold one create it with FreeOnClear, so it owns its items; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_SpaceList, TIDS_Space*, "TIDS_Space");

} // namespace ombrel
