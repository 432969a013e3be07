/*
 * Keeps the table of hosted applications, loads and unloads their libraries and picks the one that
 * answers a request. AddFromIni fills the table through Add, after which StartUp and ShutDown are
 * called on the single plug-ins. The table's lock covers the list and the host index, not the
 * state inside a plug-in.
 */
#include "XAppPlugins.h"

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/SystemExt.h>

#include <dlfcn.h>
#include <mutex>

namespace ombrel {

namespace {

// dlsym gives null for a missing export, so a pointer must be tested before it is called.
template <class T>
T Symbol(void* Handle, const char* Name) {
    return reinterpret_cast<T>(dlsym(Handle, Name));
}

} // namespace

bool URLLiesInFolder(std::string_view Url, std::string_view Folder) {
    if (!Url.empty() && Url[0] == '/')
        Url.remove_prefix(1);
    if (!Folder.empty() && Folder[0] == '/')
        Folder.remove_prefix(1);
    if (Url.size() < Folder.size() || !StringsEqual(Url.substr(0, Folder.size()), Folder))
        return false;
    // The match must end at a path boundary: the folder "/shop" holds "/Shop/cart" and
    // "/shop?id=1" but not "/shopping".
    return Url.size() == Folder.size() || Url[Folder.size()] == '/' || Url[Folder.size()] == '?';
}

TXAppPlugIn::TXAppPlugIn(std::string_view AName, std::string_view AVirtualFolder, std::string_view AHost,
                         std::string_view AAddr)
    : FName(AName), FVirtualFolder(AVirtualFolder), FAddr(AAddr), FHost(AHost) {}

void TXAppPlugIn::StartUp() {
    // A second call on a loaded library does nothing, so its "StartupProc" runs once per load.
    if (FDLLHandle || !FileExists(FAddr))
        return;
    // Local symbols: the hosted library keeps its own application object and catalogue.
    FDLLHandle = dlopen(FAddr.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FDLLHandle)
        return;
    FEntryProc = Symbol<TXAppEntryProc>(FDLLHandle, "EntryProc");
    FPluginConfProc = Symbol<TXAppPluginConfProc>(FDLLHandle, "PluginConfProc");
    FShutdownProc = Symbol<TXAppShutdownProc>(FDLLHandle, "ShutdownProc");
    if (auto Startup = Symbol<void (*)()>(FDLLHandle, "StartupProc"))
        Startup();
}

void TXAppPlugIn::ShutDown() {
    if (!FDLLHandle)
        return;
    // This must come before dlclose, while the library's code is still mapped.
    if (FShutdownProc)
        FShutdownProc();
    dlclose(FDLLHandle);
    // The null handle lets a later StartUp load the library again.
    FDLLHandle = nullptr;
    FEntryProc = nullptr;
    FPluginConfProc = nullptr;
}

void TXAppPlugins::Add(std::unique_ptr<TXAppPlugIn> PlugIn) {
    std::unique_lock Lock(FSynchronizer);
    // The index takes its pointer before the move below empties PlugIn.
    FPluginsByHost.emplace(PlugIn->Host(), PlugIn.get());
    FPlugins.push_back(std::move(PlugIn));
}

void TXAppPlugins::GetPlugins(std::vector<TXAppPlugIn*>& List) const {
    std::shared_lock Lock(FSynchronizer);
    List.clear();
    for (const auto& PlugIn : FPlugins)
        List.push_back(PlugIn.get());
}

TXAppPlugIn* TXAppPlugins::GetPluginByHost(std::string_view HostName, std::string_view Url) const {
    std::shared_lock Lock(FSynchronizer);
    // A host match wins whatever the URL is; folders are tried only after it, in the order of
    // adding.
    if (auto At = FPluginsByHost.find(std::string(HostName)); At != FPluginsByHost.end())
        return At->second;
    for (const auto& PlugIn : FPlugins)
        if (!PlugIn->VirtualFolder().empty() && URLLiesInFolder(Url, PlugIn->VirtualFolder()))
            return PlugIn.get();
    return nullptr;
}

int TXAppPlugins::AddFromIni(const TIniText& Ini) {
    int Added = 0;
    // Only the value of a line counts: "1=Shop" leads to the section "Shop".
    for (const auto& Line : Ini.Section("XAppPlugins")) {
        const std::string& Section = Line.second;
        std::string Name = Ini.ReadString(Section, "Name", ""), Path = Ini.ReadString(Section, "Path", "");
        std::string Host = Ini.ReadString(Section, "Host", ""), Folder = Ini.ReadString(Section, "VirtualFolder", "");
        if (Name.empty() || Path.empty() || (Host.empty() && Folder.empty()))
            continue;
        // Add takes the exclusive lock itself, so it must not be held here.
        Add(std::make_unique<TXAppPlugIn>(Name, Folder, Host, Path));
        ++Added;
    }
    return Added;
}

} // namespace ombrel
