#pragma once
// The typed list of the identity service's organisation accounts of a query page. It owns its
// items: Add takes them over, Clear frees them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TIDS_AccountList, TIDS_Account*, "TIDS_Account");

} // namespace ombrel
