#pragma once
// The allocator settings the host serves with.
//
// Arenas: threads allocating in one arena at once wait for each other on its lock, and a request
// allocates at every step, so a few arenas shared by all request threads hold the requests up
// (4 arenas for 6 cores cost the MariaDB road a fifth of its requests), while one per thread keeps
// each thread's peak as free memory between the host's trims. Two per usable core keep both low.
//
// Thresholds: a page of records takes and frees a few MB per request; by default the arenas give
// their free top back after each such request and map it again, page by page, for the next, and
// on a virtual machine those page faults cost more than writing the page. The tops are kept
// between requests instead (the host gives them back on its own schedule), and only blocks of
// 4 MB and more are mapped on their own.

#include <sched.h>

#include <algorithm>
#include <thread>

namespace ombrel::host {

// The arenas the host keeps at most: two per core the process may run on (per online core when
// the affinity mask cannot be read).
inline int MallocArenas() {
    cpu_set_t Set;
    CPU_ZERO(&Set);
    const int Cores = sched_getaffinity(0, sizeof Set, &Set) == 0 ? CPU_COUNT(&Set) : 0;
    return 2 * (Cores > 0 ? Cores : std::max(1, static_cast<int>(std::thread::hardware_concurrency())));
}

constexpr int cMallocTrimThreshold = 16 << 20;
constexpr int cMallocMmapThreshold = 4 << 20;

} // namespace ombrel::host
