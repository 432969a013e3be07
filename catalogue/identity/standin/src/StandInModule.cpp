// libIdentityStandIn.so's start-up module: registers the wire name "IDS_CreateUser" and the
// service's unit stub, and once the application has started logs from the info level on and
// reads the [IdentityStandIn] settings of Ombrel.ini and the seed they name. A bad setting or seed fails the start-up with
// its file, line and reason.

#include "LibraryModules.h"

#include "StandInSeed.h"
#include "StandInService.h"
#include "StandInStore.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/XApp.h>
#include <ombrel/identity/_yrq_IdentityManagerService.h>

#include <filesystem>

namespace ombrel::standin {

namespace {

// Made at start, freed at unload. A plain pointer: a static holder with a destructor would be
// destroyed at exit before the library's unload runs FinalizeStandIn.
TIdentityStore* gvStore = nullptr;

// A positive whole number of the section, or Default when the key is absent.
std::int32_t PositiveSetting(const TIniText& Ini, const std::string& FileName, const char* Key, std::int32_t Default) {
    std::optional<std::string> Text = Ini.Read("IdentityStandIn", Key);
    if (!Text)
        return Default;
    std::int32_t Value = 0;
    if (!TryStrToInt_(*Text, Value) || Value <= 0)
        XApp().FailStartup(FileName + ": [IdentityStandIn] " + Key + " is not a positive whole number");
    return Value;
}

void StartStandIn(TXApp& App) {
    // Refused calls (unknown sessions, wrong passwords) are debug entries: one per call would
    // grow the log without bound under load.
    Logger().SetLogLevel(llInfo);
    const std::filesystem::path Root = Catalog().GetProperty_RootDirectory();
    const std::string IniName = (Root / (TXApp::GetProperty_ApplicationName() + ".ini")).string();
    const TIniText Ini = TIniText::Load(IniName);
    TStandInSettings Settings;
    Settings.PageSize = PositiveSetting(Ini, IniName, "PageSize", Settings.PageSize);
    Settings.SessionIdleSeconds = PositiveSetting(Ini, IniName, "SessionIdleSeconds", Settings.SessionIdleSeconds);
    std::filesystem::path Seed = Ini.ReadString("IdentityStandIn", "SeedFile", "users.ini");
    if (Seed.is_relative())
        Seed = Root / Seed;
    try {
        gvStore = new TIdentityStore(LoadIdentitySeed(Seed.string()), Settings);
    } catch (const ESeedError& E) {
        App.FailStartup("identity seed " + E.Message());
    }
    SetIdentityStandInStore(gvStore);
    Logger().Info("Identity stand-in serving the seed " + Seed.string());
}

void InitializeStandIn() {
    RegisterIdentityServiceTypes();
    RegisterIdentityStandInService();
    XApp().OnStart = StartStandIn;
}

void FinalizeStandIn() {
    SetIdentityStandInStore(nullptr);
    delete gvStore;
    gvStore = nullptr;
}

constexpr TLibraryModule cModules[] = {{"identity stand-in", InitializeStandIn, FinalizeStandIn}};

} // namespace

} // namespace ombrel::standin

std::span<const ombrel::TLibraryModule> LibraryModules() { return ombrel::standin::cModules; }
void LibraryMainBlock() { ombrel::RunXApp(); }
