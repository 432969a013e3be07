// The application hook of the logger.

#include <ombrel/runtime/LogApplication.h>

namespace ombrel {

namespace {

// Built on the first call, so it exists even when another unit sets the hook during static
// initialisation.
TLogApplication& Hook() {
    static TLogApplication Application;
    return Application;
}

} // namespace

void SetLogApplication(TLogApplication Application) { Hook() = std::move(Application); }

// Tests the callback before calling it, so an unset one gives an empty name.
std::string LogApplicationName() { return Hook().ApplicationName ? Hook().ApplicationName() : std::string(); }

bool LogApplicationIsRunning() { return Hook().IsRunning && Hook().IsRunning(); }

std::string LogApplicationDirectory() { return Hook().LogDirectory ? Hook().LogDirectory() : std::string(); }

} // namespace ombrel
