#pragma once
// The typed list of organisation accounts. The identity records create theirs with FreeOnClear, so
// clearing frees the items; one thread uses a list at a time.

#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/TypedList.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TISOrgAccountList, TISOrgAccount*, "TISOrgAccount");

} // namespace ombrel
