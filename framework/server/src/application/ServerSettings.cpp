/*
 * Gives access to the server's settings, works out the run mode, builds the cache and resource
 * folder paths and keeps the reason of a failed start. The settings object comes from the
 * installed source, or from one plain shared object when there is none.
 */
#include <ombrel/server/ServerSettings.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/runtime/Voziz.h>

#include <atomic>

namespace ombrel {

namespace {

std::atomic<TServerSettingsSource> gvSettingsSource{nullptr};

} // namespace

TServerSettings& ServerSettings() {
    // The source is read once into a local, so a change by another thread cannot fall between the
    // test and the call.
    if (TServerSettingsSource Source = gvSettingsSource.load())
        return Source();
    static TServerSettings Plain;
    return Plain;
}

void SetServerSettingsSource(TServerSettingsSource Source) { gvSettingsSource = Source; }

std::string_view RunModeName(TRunMode Mode) {
    switch (Mode) {
    case TRunMode::rmMaster:
        return "Master";
    case TRunMode::rmWorker:
        return "Worker";
    case TRunMode::rmService:
        return "Service";
    case TRunMode::rmApacheCmd:
        return "ApacheCmd";
    case TRunMode::rmDebug:
        return "Debug";
    case TRunMode::rmPlugIn:
        return "Plugin";
    default:
        return "Unknown";
    }
}

TRunMode RunModeFromEnvironment() {
    std::string Name = GetEnvironmentVariable("OMBREL_SERVER_MODE");
    if (Name.empty())
        return TRunMode::rmMaster;
    // Plug-in mode is not accepted here, so "Plugin" gives rmUnknown; case does not matter, so
    // "worker" gives rmWorker.
    for (TRunMode Mode :
         {TRunMode::rmMaster, TRunMode::rmWorker, TRunMode::rmService, TRunMode::rmApacheCmd, TRunMode::rmDebug})
        if (AnsiCompareText(Name, RunModeName(Mode)) == 0)
            return Mode;
    return TRunMode::rmUnknown;
}

TRunMode TServerSettings::GetProperty_ServerMode() {
    // A mode set before the first call is kept. Concurrent first callers wait until the choice is
    // made, and an unknown name in the environment is not looked up again.
    std::call_once(FServerModeOnce, [this] {
        if (fServerMode != TRunMode::rmUnknown)
            return;
        fServerMode = Catalog().XAppType != xtStandAlone ? TRunMode::rmPlugIn : RunModeFromEnvironment();
    });
    return fServerMode;
}

std::string TServerSettings::GetYarquenCacheFolder() {
    // A folder set beforehand is used as it stands and must bring its own trailing delimiter. With
    // the root "/srv/app" and the application "Shop" the result is "/srv/app/_ShopCache".
    if (CacheFolder.empty())
        CacheFolder = IncludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory());
    return CacheFolder + "_" + TCatalog::GetProperty_ApplicationName() + "Cache";
}

std::string TServerSettings::GetYarquenResourceFolder() const {
    return IncludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory()) + "_" +
           TCatalog::GetProperty_ApplicationName() + "Resources";
}

std::string TServerSettings::YarquenServerCacheFolder() {
    return GetYarquenCacheFolder() + PathDelim + Catalog().XAppGUID + PathDelim;
}

std::string TServerSettings::StartupFailure() const {
    std::lock_guard Lock(FFailureLock);
    return FStartupFailure;
}

void TServerSettings::RecordStartupFailure(std::string_view Message) {
    Logger().Fatal(Message);
    {
        std::lock_guard Lock(FFailureLock);
        // Only the first failure is kept, as later ones are often its consequences; they still
        // reach the log.
        if (FStartupFailure.empty())
            FStartupFailure = std::string(Message);
    }
    // The flag goes up last, when the reason can already be fetched.
    FStartupFailed = true;
}

void TServerSettings::FailStartup(std::string_view Message) {
    RecordStartupFailure(Message);
    throw EXAppStartupFailure(std::string(Message));
}

} // namespace ombrel
