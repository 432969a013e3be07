/*
 * Finds the plug-in that serves a host and URL, and runs the start-up or shutdown step over the
 * whole plug-in table, doing nothing when there is no table.
 */
#include <ombrel/server/Catalog.h>

#include "XAppPlugins.h"

namespace ombrel {

namespace {

// Runs Step on a copy of the list, in order.
void ForEachPlugIn(const std::unique_ptr<TXAppPlugins>& Table, void (TXAppPlugIn::*Step)()) {
    if (!Table)
        return;
    std::vector<TXAppPlugIn*> List;
    Table->GetPlugins(List);
    for (auto* PlugIn : List)
        (PlugIn->*Step)();
}

} // namespace

TXAppPlugIn* TCatalog::GetPluginXApp(std::string_view HostHeader, std::string_view Url) const {
    if (!HasPlugins || !XAppPlugIns)
        return nullptr;
    // Looks the host up without its port: "localhost:8080" becomes "localhost". With no colon the
    // whole header is used.
    return XAppPlugIns->GetPluginByHost(HostHeader.substr(0, HostHeader.find(':')), Url);
}

void TCatalog::LoadPlugInXApps() { ForEachPlugIn(XAppPlugIns, &TXAppPlugIn::StartUp); }

void TCatalog::UnloadPlugInXApps() { ForEachPlugIn(XAppPlugIns, &TXAppPlugIn::ShutDown); }

} // namespace ombrel
