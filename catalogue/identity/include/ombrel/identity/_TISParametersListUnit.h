#pragma once
// The typed list of parameter sets of an assets list (one per group). The identity records create theirs with FreeOnClear, so
// clearing frees the items; one thread uses a list at a time.

#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/TypedList.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TISParametersList, TISParameters*, "TISParameters");

} // namespace ombrel
