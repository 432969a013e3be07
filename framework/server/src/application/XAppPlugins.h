// Other framework applications hosted by this one: libraries that export the same entry points
// as this library, each loaded as its own copy (local symbols) and answering the requests of
// its host name or URL folder. The table is filled once from the INI file and read by every
// request under a shared lock.
#pragma once

#include <ombrel/server/Catalog.h>

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

using TXAppEntryProc = uint32_t (*)(void* Context);
using TXAppPluginConfProc = void (*)(char* Buffer);
using TXAppShutdownProc = void (*)();

// Whether Url lies in Folder: after one leading "/" is removed from each, Url begins with
// Folder (without regard to case) and ends there or goes on with "/" or "?".
bool URLLiesInFolder(std::string_view Url, std::string_view Folder);

class TXAppPlugIn {
public:
    TXAppPlugIn(std::string_view AName, std::string_view AVirtualFolder, std::string_view AHost,
                std::string_view AAddr);
    TXAppPlugIn(const TXAppPlugIn&) = delete;
    TXAppPlugIn& operator=(const TXAppPlugIn&) = delete;

    // Loads the library when the file exists, looks up its entry points and calls its
    // "StartupProc" when it has one; a missing or failing library stays unloaded, silently.
    void StartUp();
    // Calls "ShutdownProc" when present and unloads the library.
    void ShutDown();

    const std::string& Name() const { return FName; }
    const std::string& VirtualFolder() const { return FVirtualFolder; }
    const std::string& Addr() const { return FAddr; }
    const std::string& Host() const { return FHost; }
    void* DLLHandle() const { return FDLLHandle; }
    TXAppEntryProc EntryProc() const { return FEntryProc; }
    TXAppPluginConfProc PluginConfProc() const { return FPluginConfProc; }
    TXAppShutdownProc ShutdownProc() const { return FShutdownProc; }
    void* Tag = nullptr;

private:
    std::string FName, FVirtualFolder, FAddr, FHost;
    void* FDLLHandle = nullptr;
    TXAppEntryProc FEntryProc = nullptr;
    TXAppPluginConfProc FPluginConfProc = nullptr;
    TXAppShutdownProc FShutdownProc = nullptr;
};

class TXAppPlugins {
public:
    // Appends the plug-in and indexes it under its host name unless that name is indexed.
    void Add(std::unique_ptr<TXAppPlugIn> PlugIn);
    // The plug-ins in order.
    void GetPlugins(std::vector<TXAppPlugIn*>& List) const;
    // The plug-in of the host name (without regard to case), else the first whose non-empty
    // virtual folder holds Url, else null.
    TXAppPlugIn* GetPluginByHost(std::string_view HostName, std::string_view Url) const;
    // Adds the hosted applications of section "XAppPlugins": each line's value names a section
    // with "Name", "Path", "Host" and "VirtualFolder"; entries without a name, a path, or both
    // host and folder are skipped. The number added.
    int AddFromIni(const TIniText& Ini);

private:
    mutable std::shared_mutex FSynchronizer;
    std::vector<std::unique_ptr<TXAppPlugIn>> FPlugins;
    TCatalogIndex<TXAppPlugIn> FPluginsByHost;
};

} // namespace ombrel
