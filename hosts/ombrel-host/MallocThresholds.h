#pragma once
// The allocator thresholds the host serves with. A page of records takes and frees a few MB per
// request; by default the arenas give their free top back after each such request and map it
// again, page by page, for the next, and on a virtual machine those page faults cost more than
// writing the page. The tops are kept between requests instead (the host gives them back on its
// own schedule), and only blocks of 4 MB and more are mapped on their own.

namespace ombrel::host {

constexpr int cMallocTrimThreshold = 16 << 20;
constexpr int cMallocMmapThreshold = 4 << 20;

} // namespace ombrel::host
