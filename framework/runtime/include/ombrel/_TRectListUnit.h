#pragma once
// _TRectList: the typed list of rectangles ("TRect"); its items do not serialise.

#include <cstdint>

#include <ombrel/TypedList.h>

namespace ombrel {

// A rectangle by its edges.
struct TRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;
};

OMBREL_TYPED_LIST(_TRectList, TRect, "TRect");
} // namespace ombrel
