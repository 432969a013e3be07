#pragma once
// The typed list of the identity service's spaces of a user. It owns its items: Add takes them
// over, Clear frees them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_SpaceList, TIDS_Space*, "TIDS_Space");

} // namespace ombrel
