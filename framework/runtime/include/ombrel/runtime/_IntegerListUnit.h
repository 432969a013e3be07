#pragma once
// _IntegerList: the typed list of 32-bit integers ("Integer").

#include <ombrel/runtime/TypedList.h>

namespace ombrel {
OMBREL_TYPED_LIST(_IntegerList, std::int32_t, "Integer");
} // namespace ombrel
