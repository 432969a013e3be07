#include <ombrel/APILayerStartup.h>

#include <ombrel/_SettingsService.h>
#include <ombrel/_jrv_AbstractObjectAdapters.h>
#include <ombrel/_jrv_ConnectionManager.h>
#include <ombrel/_jrv_GlobalConfig.h>

namespace ombrel {

namespace {

// What the global configuration holds: the request pipeline's managers, the connection manager
// and the adapter registry.
void FreeGlobalConfiguration() { FreeGlobalConfig(); }

// Later modules of the layer fill in their rows: the access-control binding comes with the ACL
// methods.
constexpr TAPILayerModule Modules[] = {
    {"_SettingsService", &RegisterSettingsService, nullptr},
    {"WinUtils", nullptr, nullptr},
    {"_S3", nullptr, nullptr},
    {"_ServerProfile", nullptr, nullptr},
    {"_jrv_Utilities", nullptr, nullptr},
    {"_jrv_GlobalConfig", nullptr, &FreeGlobalConfiguration},
    {"_jrv_AccessControlClasses", nullptr, nullptr},
};
} // namespace

std::span<const TAPILayerModule> APILayerModules() { return Modules; }

void InitializeAPILayer() {
    for (const TAPILayerModule& M : Modules)
        if (M.Initialize)
            M.Initialize();
}

void FinalizeAPILayer() {
    for (auto It = std::rbegin(Modules); It != std::rend(Modules); ++It)
        if (It->Finalize)
            It->Finalize();
}

} // namespace ombrel
