#pragma once
// The typed list of tools of a space. It owns its items: Add takes them over, Clear frees them; one
// thread uses a list at a time.

#include <ombrel/identity/ISRecords.h>
#include <ombrel/runtime/TypedList.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TISToolList, TISTool*, "TISTool");

} // namespace ombrel
