#pragma once
// The client layer's SQL monitor: when one is installed and enabled, each client call of an
// enabled group sends one line to its output handler. Lines carry statement texts, database
// names and counts, never parameter values, row data or passwords. Arrays and client traces
// have no calls in this layer, so their groups never produce a line.
// Install, enable and set groups from any thread; the output handler is set before the
// monitor is installed and runs on the thread of the client call.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ombrel {

enum TIB_MonitorGroup : std::uint32_t {
    mgConnection = 1,
    mgTransaction = 2,
    mgStatement = 4,
    mgRow = 8,
    mgBlob = 16,
    mgArray = 32,
    mgClientTrace = 64,
    mgProfile = 128,
};

enum TIB_StatementGroup : std::uint32_t {
    sgAllocate = 1,
    sgPrepare = 2,
    sgDescribe = 4,
    sgStatementInfo = 8,
    sgExecute = 16,
    sgExecuteImmediate = 32,
    sgServerCursor = 64,
};

class TIB_Monitor {
public:
    virtual ~TIB_Monitor();

    bool Enabled() const { return FEnabled.load(std::memory_order_relaxed); }
    void SetEnabled(bool Value) { FEnabled.store(Value, std::memory_order_relaxed); }
    std::uint32_t MonitorGroups() const { return FMonitorGroups.load(std::memory_order_relaxed); }
    std::uint32_t StatementGroups() const { return FStatementGroups.load(std::memory_order_relaxed); }
    void SetMonitorGroups(std::uint32_t Value) { FMonitorGroups.store(Value, std::memory_order_relaxed); }
    void SetStatementGroups(std::uint32_t Value) { FStatementGroups.store(Value, std::memory_order_relaxed); }

    std::function<void(TIB_Monitor& Sender, std::string_view Text)> OnMonitorOutput;

private:
    std::atomic<bool> FEnabled{false};
    std::atomic<std::uint32_t> FMonitorGroups{0};
    std::atomic<std::uint32_t> FStatementGroups{0};
};

// The process-wide monitor the client calls report to; nullptr uninstalls. The monitor must
// outlive its installation.
void SetIBMonitor(TIB_Monitor* Monitor);
// Whether a call of Group (and, for statement calls, StatementGroup) is to be reported.
bool IBMonitoring(std::uint32_t Group, std::uint32_t StatementGroup = 0);
// Sends Text to the installed monitor's output handler.
void IBMonitorOut(std::string_view Text);

} // namespace ombrel
