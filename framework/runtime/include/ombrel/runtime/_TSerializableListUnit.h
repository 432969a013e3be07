#pragma once
// _TSerializableList: the typed list of serialisable objects ("TSerializable").

#include <ombrel/runtime/TypedList.h>

namespace ombrel {
OMBREL_TYPED_LIST(_TSerializableList, TSerializable*, "TSerializable");
} // namespace ombrel
