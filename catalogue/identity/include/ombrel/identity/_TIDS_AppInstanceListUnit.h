#pragma once
// The typed list of the identity service's application instances of a query page. The wire types
// that hold one create it with FreeOnClear, so it owns its items; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_AppInstanceList, TIDS_AppInstance*, "TIDS_AppInstance");

} // namespace ombrel
