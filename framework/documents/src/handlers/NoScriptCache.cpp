// The default page's script-less root form, shared by all request threads for 30 minutes.

#include "PageServer.h"

#include <ombrel/runtime/Clock.h>

namespace ombrel {

namespace {

// 30 minutes in days.
constexpr TDateTime cNoScriptLifeTime = 1.0 / 48;

} // namespace

void TNoScriptCache::SetContent(std::string_view Text) {
    std::lock_guard Lock(FCritSection);
    FContent.assign(Text);
    FLastUpdated = CurrentTime();
    FStored = true;
}

bool TNoScriptCache::GetContent(std::string& Text) {
    std::lock_guard Lock(FCritSection);
    if (!FStored || CurrentTime() - FLastUpdated >= cNoScriptLifeTime)
        return false;
    Text = FContent;
    return true;
}

void TNoScriptCache::SetClock(TClock Clock) {
    std::lock_guard Lock(FCritSection);
    FClock = std::move(Clock);
}

TDateTime TNoScriptCache::CurrentTime() const {
    // The monotonic counter in days: a step of the wall clock neither keeps nor drops the form.
    return FClock ? FClock() : static_cast<double>(MonotonicMilliseconds()) / 86400000.0;
}

TNoScriptCache& NoScriptCache() {
    static TNoScriptCache Cache;
    return Cache;
}

} // namespace ombrel
