/*
 * Turns client-layer trace text into debug output and maps textual option lines onto the monitor's
 * two bit masks. One heap instance, reached through GSQLDBMonitor, is made by the first
 * SQLDBMonitor call and handed to SetIBMonitor; its constructor points the output callback at
 * YarquenMontorProc. Settings come separately: ApplySQLDBMonitorSettings parses the lines and
 * stores the masks in that instance, so SQLDBMonitor has to run before settings can take effect.
 */
#include "DBMonitor.h"

#include <utility>

#include <ombrel/runtime/DebugChannel.h>

namespace ombrel {

namespace {

// A plain pointer: the library's end may run after its static objects are destroyed.
TDBMonitor* GSQLDBMonitor = nullptr;

const std::pair<const char*, std::uint32_t> cMonitorOptions[] = {{"Connection", mgConnection},
                                                                 {"Transaction", mgTransaction},
                                                                 {"Statement", mgStatement},
                                                                 {"Row", mgRow},
                                                                 {"Blob", mgBlob},
                                                                 {"Array", mgArray},
                                                                 {"ClientTrace", mgClientTrace},
                                                                 {"Profile", mgProfile}};

const std::pair<const char*, std::uint32_t> cStatementOptions[] = {
    {"Allocate", sgAllocate},           {"Prepare", sgPrepare}, {"Describe", sgDescribe},
    {"StatementInfo", sgStatementInfo}, {"Execute", sgExecute}, {"ExecuteImmediate", sgExecuteImmediate},
    {"ServerCursor", sgServerCursor}};

// Only ASCII a to z change, whatever the locale; other bytes, those of UTF-8 included, pass
// through.
std::string Upper(std::string_view S) {
    std::string R(S);
    for (char& C : R)
        if (C >= 'a' && C <= 'z')
            C = static_cast<char>(C - 'a' + 'A');
    return R;
}

bool OptionOn(const std::vector<std::string>& Options, std::string_view Name) {
    const std::string Key = Upper(Name);
    for (const std::string& Line : Options) {
        const std::string L = Upper(Line);
        if (L.starts_with(Key))
            return L.find("TRUE") != std::string::npos;
    }
    return false;
}

} // namespace

TDBMonitor::TDBMonitor() { OnMonitorOutput = YarquenMontorProc; }

void YarquenMontorProc(TIB_Monitor&, std::string_view Text) { DebugOut("SQL~$!@$^" + std::string(Text)); }

TDBMonitor& SQLDBMonitor() {
    if (GSQLDBMonitor == nullptr) {
        GSQLDBMonitor = new TDBMonitor();
        SetIBMonitor(GSQLDBMonitor);
    }
    return *GSQLDBMonitor;
}

void FreeSQLDBMonitor() {
    // The client layer lets go of the pointer before the object is deleted, and the null left
    // behind makes a later settings call return early.
    SetIBMonitor(nullptr);
    delete GSQLDBMonitor;
    GSQLDBMonitor = nullptr;
}

void SQLMonitorGroupsFromOptions(const std::vector<std::string>& Options, std::uint32_t& MonitorGroups,
                                 std::uint32_t& StatementGroups) {
    // Both results are cleared first, so groups absent from Options end up off instead of keeping
    // the caller's old bits.
    MonitorGroups = StatementGroups = 0;
    for (const auto& [Name, Bit] : cMonitorOptions)
        if (OptionOn(Options, Name))
            MonitorGroups |= Bit;
    for (const auto& [Name, Bit] : cStatementOptions)
        if (OptionOn(Options, Name))
            StatementGroups |= Bit;
}

void ApplySQLDBMonitorSettings(bool Enabled, const std::vector<std::string>& Options) {
    if (GSQLDBMonitor == nullptr)
        return;
    std::uint32_t Monitor = 0, Statement = 0;
    SQLMonitorGroupsFromOptions(Options, Monitor, Statement);
    // The masks are stored one after the other, so the monitor is off while only one of them is
    // new.
    GSQLDBMonitor->SetEnabled(false);
    GSQLDBMonitor->SetMonitorGroups(Monitor);
    GSQLDBMonitor->SetStatementGroups(Statement);
    GSQLDBMonitor->SetEnabled(Enabled);
}

} // namespace ombrel
