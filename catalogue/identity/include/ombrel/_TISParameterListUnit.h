#pragma once
// The typed list of parameters of a parameter set. The identity records create theirs with FreeOnClear, so
// clearing frees the items; one thread uses a list at a time.

#include <ombrel/ISRecords.h>
#include <ombrel/TypedList.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TISParameterList, TISParameter*, "TISParameter");

} // namespace ombrel
