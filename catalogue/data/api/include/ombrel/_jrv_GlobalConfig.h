#pragma once
// TGlobalConfig: the process's one configuration object, owning the registries of the API
// layer. GlobalConfig() makes it on first use (thread-safe); the API layer's shut-down frees it
// (FreeGlobalConfig) once no request runs. The registries are filled at start-up and only read
// afterwards.

#include <ombrel/ClassDescriptor.h>
#include <ombrel/_jrv_CommandManager.h>
#include <ombrel/_jrv_RequestHandlerManager.h>

namespace ombrel {

class TGlobalConfig : public TObject {
public:
    TGlobalConfig();
    ~TGlobalConfig() override;

    TRequestHandlerManager& RequestHandlerManager() { return *FRequestHandlerManager; }
    TCommandManager& CommandManager() { return *FCommandManager; }

private:
    TOwned<TRequestHandlerManager> FRequestHandlerManager;
    TOwned<TCommandManager> FCommandManager;
};

// The process's configuration, made with its registries on the first call.
TGlobalConfig& GlobalConfig();
// Frees the configuration and everything it owns; the next GlobalConfig() makes a new one.
// Called by the API layer's shut-down, when no request runs.
void FreeGlobalConfig();

// The configuration's command registry.
TCommandManager& GetCommandManager();

} // namespace ombrel
