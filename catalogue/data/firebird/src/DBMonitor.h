#pragma once
// The data layer's SQL monitor: a client-layer monitor whose lines go to the development host
// through DebugOut, each as "SQL~$!@$^" and the text (YarquenMontorProc). One process-wide
// instance, created disabled by SQLDBMonitor (the data layer's start calls it) and freed by
// FreeSQLDBMonitor at its end; both at start-up and shut-down only. ApplySQLDBMonitorSettings
// runs on the debug-event thread; the monitor's flags are atomic.

#include <string>
#include <string_view>
#include <vector>

#include "IBOMonitor.h"

namespace ombrel {

class TDBMonitor : public TIB_Monitor {
public:
    TDBMonitor();
};

// Sends "SQL~$!@$^" followed by Text through DebugOut.
void YarquenMontorProc(TIB_Monitor& Sender, std::string_view Text);

// The monitor, created and installed on first use.
TDBMonitor& SQLDBMonitor();
// Uninstalls and frees the monitor when it exists.
void FreeSQLDBMonitor();

// The groups the option lines turn on. An option is on when the first line that begins with
// its name (letter case ignored) contains "TRUE" (letter case ignored); later lines are not
// consulted, so "StatementInfo=True" before "Statement=False" turns the statement group on.
void SQLMonitorGroupsFromOptions(const std::vector<std::string>& Options, std::uint32_t& MonitorGroups,
                                 std::uint32_t& StatementGroups);

// Disables the monitor, stores both group sets, then enables it again when Enabled; does
// nothing when no monitor exists.
void ApplySQLDBMonitorSettings(bool Enabled, const std::vector<std::string>& Options);

} // namespace ombrel
