/*
 * Keeps one process-wide pointer to the installed monitor, which client calls can test with
 * IBMonitoring before they send a line through IBMonitorOut.
 */
#include "IBOMonitor.h"

namespace ombrel {

namespace {
std::atomic<TIB_Monitor*> GMonitor{nullptr};
}

TIB_Monitor::~TIB_Monitor() {
    TIB_Monitor* Self = this;
    // Clears the pointer only while it still names this monitor, so one installed later stays.
    GMonitor.compare_exchange_strong(Self, nullptr);
}

void SetIBMonitor(TIB_Monitor* Monitor) { GMonitor.store(Monitor); }

bool IBMonitoring(std::uint32_t Group, std::uint32_t StatementGroup) {
    const TIB_Monitor* M = GMonitor.load(std::memory_order_acquire);
    if (M == nullptr || !M->Enabled() || (M->MonitorGroups() & Group) == 0)
        return false;
    return StatementGroup == 0 || (M->StatementGroups() & StatementGroup) != 0;
}

void IBMonitorOut(std::string_view Text) {
    TIB_Monitor* M = GMonitor.load(std::memory_order_acquire);
    if (M != nullptr && M->OnMonitorOutput)
        M->OnMonitorOutput(*M, Text);
}

} // namespace ombrel
