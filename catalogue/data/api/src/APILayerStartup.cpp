/*
 * Starts and stops the API layer's modules from one constant table: start-up walks it forwards and
 * shutdown backwards, so a module is finalized before those listed above it.
 */
#include <ombrel/api/APILayerStartup.h>

#include <ombrel/api/_SettingsService.h>
#include <ombrel/api/_jrv_AccessControlClasses.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

namespace ombrel {

namespace {
// Order counts here: access control is initialized last and finalized first, while the global
// configuration still exists. A null pointer marks a step the module does not have.
constexpr TAPILayerModule Modules[] = {
    {"_SettingsService", &RegisterSettingsService, nullptr},
    {"WinUtils", nullptr, nullptr},
    {"_S3", nullptr, nullptr},
    {"_ServerProfile", nullptr, nullptr},
    {"_jrv_Utilities", nullptr, nullptr},
    {"_jrv_GlobalConfig", nullptr, &FreeGlobalConfig},
    {"_jrv_AccessControlClasses", &InitializeAccessControlClasses, &FinalizeAccessControlClasses},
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
