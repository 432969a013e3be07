/*
 * Moves the log and cache folders below a given root and creates them; an empty root leaves the
 * current settings alone.
 */
#include <ombrel/api/_Utils.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/XApp.h>
#include <ombrel/api/_jrv_Utilities.h>

namespace ombrel {

void SetCustomLogAndCacheDirectory(std::string_view Root) {
    if (Root.empty())
        return;
    const std::string Base = AddSlash(Root, "/");
    // The application name separates the logs of applications that share a root, while the cache
    // folder is common to them.
    const std::string LogFolder = Base + "logs/" + TXApp::GetProperty_ApplicationName() + "/";
    const std::string CacheFolder = Base + "cache/";
    Catalog().SetProperty_LogDirectory(LogFolder);
    XApp().CacheFolder = CacheFolder;
    ForceDirectories(LogFolder);
    ForceDirectories(CacheFolder);
}

} // namespace ombrel
