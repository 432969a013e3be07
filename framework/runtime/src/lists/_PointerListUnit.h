#pragma once
// _PointerList: the typed list of untyped pointers ("Pointer"); its items do not serialise.

#include <ombrel/runtime/TypedList.h>

namespace ombrel {
OMBREL_TYPED_LIST(_PointerList, void*, "Pointer");
} // namespace ombrel
