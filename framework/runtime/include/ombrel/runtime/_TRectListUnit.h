#pragma once
// _TRectList: the typed list of rectangles ("TRect"); its items do not serialise.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/runtime/Voziz.h>

namespace ombrel {
OMBREL_TYPED_LIST(_TRectList, TRect, "TRect");
} // namespace ombrel
