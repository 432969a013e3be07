/*
 * Links the catalogue to its table of hosted applications: finds the one for a request and starts
 * or stops them all.
 */
#include <ombrel/server/Catalog.h>

#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/XAppPlugins.h>

namespace ombrel {

namespace {

// Runs Step on a copy of the list, in order.
void ForEachPlugIn(const std::unique_ptr<TXAppPlugins>& Table, void (TXAppPlugIn::*Step)()) {
    if (!Table)
        return;
    // The table's lock is held only while the list is copied, so a slow library start does not
    // block requests.
    std::vector<TXAppPlugIn*> List;
    Table->GetPlugins(List);
    for (auto* PlugIn : List)
        (PlugIn->*Step)();
}

} // namespace

TXAppPlugIn* TCatalog::GetPluginXApp(THttpRequest& Request) const {
    if (!HasPlugins || !XAppPlugIns)
        return nullptr;
    std::string Host = Request.GetFieldByName("HTTP_HOST");
    // The port is cut off, so "localhost:8080" is looked up as "localhost".
    if (auto Colon = Host.find(':'); Colon != std::string::npos)
        Host.erase(Colon);
    return XAppPlugIns->GetPluginByHost(Host, Request.GetProperty_Url());
}

void TCatalog::LoadPlugInXApps() { ForEachPlugIn(XAppPlugIns, &TXAppPlugIn::StartUp); }

void TCatalog::UnloadPlugInXApps() { ForEachPlugIn(XAppPlugIns, &TXAppPlugIn::ShutDown); }

} // namespace ombrel
