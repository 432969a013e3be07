#pragma once
// The typed list of the identity service's organisation accounts of a query page. The wire types
// that hold one create it with FreeOnClear, so it owns its items; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_AccountList, TIDS_Account*, "TIDS_Account");

} // namespace ombrel
