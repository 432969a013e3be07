#pragma once
// The runtime's one clock: the UTC and local times and a monotonic millisecond counter. Elapsed times
// (slow queries, idle and ping intervals) are taken from the counter, never from the local time,
// which may jump. Tests install sources of their own to move time without waiting; install
// and restore them while no other thread reads the clock. Reading is thread-safe.

#include <cstdint>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

// Milliseconds on a counter that never goes back (the system's steady clock by default).
std::int64_t MonotonicMilliseconds();
// The local date and time (Now by default).
TDateTime LocalNow();
// UTCNow (FacadeDates.h) reads the installed UTC source; SystemUTCNow is the system's own.
TDateTime SystemUTCNow();

using TMillisecondCounter = std::int64_t (*)();
using TLocalTimeSource = TDateTime (*)();
using TUTCTimeSource = TDateTime (*)();
// Replace a source; null restores the system's. Returns the source installed before.
TMillisecondCounter SetMillisecondCounter(TMillisecondCounter Counter);
TLocalTimeSource SetLocalTimeSource(TLocalTimeSource Source);
TUTCTimeSource SetUTCTimeSource(TUTCTimeSource Source);

} // namespace ombrel
