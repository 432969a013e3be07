#pragma once
// The typed list of parameter sets of an assets list (one per group). It owns its items: Add takes
// them over, Clear frees them; one thread uses a list at a time.

#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/TypedList.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TISParametersList, TISParameters*, "TISParameters");

} // namespace ombrel
