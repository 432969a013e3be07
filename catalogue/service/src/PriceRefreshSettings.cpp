/*
 * Keeps one process-wide settings object, built at first use; readers hold a reference, so a later
 * set shows through it.
 */
#include <ombrel/catalogue/PriceRefreshSettings.h>

namespace ombrel {

namespace {

TPriceRefreshSettings& Installed() {
    static TPriceRefreshSettings Settings;
    return Settings;
}

} // namespace

const TPriceRefreshSettings& PriceRefreshSettings() { return Installed(); }

void SetPriceRefreshSettings(const TPriceRefreshSettings& Settings) { Installed() = Settings; }

} // namespace ombrel
