// Points and rectangles as the platform's interfaces pass them: 32-bit signed coordinates.
// Threads and ownership: plain values, copied by whoever passes them.
#pragma once

#include <cstdint>

namespace supplier {

struct TPoint {
    int32_t X;
    int32_t Y;
};

struct TRect {
    int32_t Left;
    int32_t Top;
    int32_t Right;
    int32_t Bottom;
};

} // namespace supplier
