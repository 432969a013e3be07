#pragma once
// Every timing and size of the background price refresh in one place: the watchdog's delay, the
// refresh threads' wake-up interval and batch size, the threads per brand, the default refresh
// interval, the hours and spacing of the history clean-up, the wait for the supplier loading, the
// age of seeded update-history rows, and the bounds of calls into supplier plug-ins. The defaults
// are the service's; tests install short ones.
//
// The process-wide settings are read by every refresh thread; install them only while no
// background thread runs (start-up, or a test between its threads).

#include <cstdint>

#include <ombrel/catalogue/CAT_RequestHandlers.h>

namespace ombrel {

struct TPriceRefreshSettings {
    // The watchdog waits this long after the start before it loads the supplier plug-ins.
    std::int32_t WatchDogDelayMilliseconds = 30000;
    // A refresh thread waits this long between two passes, also after a failed one.
    std::int32_t WakeupIntervalMilliseconds = 60000;
    // Due items fetched at once.
    std::int32_t BatchSize = 500;
    // Refresh threads run at the lowest priority (nice 19).
    bool LowestPriority = true;
    // Refresh threads started per supplier brand.
    std::int32_t ThreadsCount = 1;
    // The refresh interval of a supplier whose options give none (or none above 0).
    std::int32_t DefaultIntervalSeconds = 86400;
    // At most one history clean-up check per process in this time.
    std::int64_t CleanUpCheckMilliseconds = 3600000;
    // The clean-up runs only when the local hour lies in this range (both ends included).
    std::int32_t CleanUpFirstHour = 2;
    std::int32_t CleanUpLastHour = 4;
    // How long the web methods wait for the supplier loading, and how often they look.
    std::int32_t SupplierLoadWaitMilliseconds = 120000;
    std::int32_t SupplierLoadPollMilliseconds = 1000;
    // Update-history rows seeded for items a supplier has never priced are dated this far back.
    double SeedingAgeDays = cSeededRefreshAgeDays;
    // A live search answers without a supplier that has not answered within this time, and the
    // shut-down waits no longer than this for a refresh thread inside a plug-in.
    std::int32_t SupplierCallTimeoutMilliseconds = 5000;
    // Live searches inside one supplier at once; a further one waits for a place within its time-out.
    std::int32_t SupplierCallsPerSupplier = 32;
    // The period of the lease that lets one process per database refresh (PriceRefreshLease.h):
    // the others take over at most this long after its holder's last renewal.
    std::int32_t LeasePeriodMilliseconds = 60000;
};

// The process-wide settings (the defaults until SetPriceRefreshSettings).
const TPriceRefreshSettings& PriceRefreshSettings();
void SetPriceRefreshSettings(const TPriceRefreshSettings& Settings);

} // namespace ombrel
