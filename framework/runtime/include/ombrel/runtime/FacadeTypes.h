#pragma once
// Value types shared by the runtime facade and its callers.
// Threads and ownership: plain values, copied and owned by whoever holds them; no shared state.

#include <cstdint>

namespace ombrel {

// Days since 30 December 1899; the fraction is the time of day.
using TDateTime = double;

// Fixed-point money value: ten-thousandths in a signed 64-bit integer.
struct Currency {
    std::int64_t Scaled = 0;

    static constexpr std::int64_t Scale = 10000;
    constexpr double ToDouble() const { return static_cast<double>(Scaled) / Scale; }
    friend constexpr bool operator==(Currency, Currency) = default;
};

enum class TRunMode { rmMaster, rmWorker, rmService, rmApacheCmd, rmDebug, rmPlugIn, rmUnknown };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter, taJustify };

} // namespace ombrel
