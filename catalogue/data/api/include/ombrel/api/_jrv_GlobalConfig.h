#pragma once
// TGlobalConfig: the process's one configuration object. It owns the connection manager, the
// adapter registry, the request-handler registry and the command registry; the accessors
// GetConnectionManager(), GetAdapterManager(), GetRequestHandlerManager() and
// GetCommandManager() reach them through it. GlobalConfig() makes it on first use (any thread);
// the API layer's shut-down frees it (FreeGlobalConfig) once no request runs. The registries
// are filled at start-up and only read afterwards.

#include <memory>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/api/_jrv_API_AbstractObjectAdapters.h>
#include <ombrel/api/_jrv_CommandManager.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_RequestHandlerManager.h>

namespace ombrel {

class TGlobalConfig : public TObject {
public:
    TGlobalConfig();
    // Frees the registries, then the connection manager.
    ~TGlobalConfig() override;

    TConnectionManager& ConnectionManager() { return *FConnectionManager; }
    TObjectAdapterManager& AdapterManager() { return *FAdapterManager; }
    TRequestHandlerManager& RequestHandlerManager() { return *FRequestHandlerManager; }
    TCommandManager& CommandManager() { return *FCommandManager; }

private:
    std::unique_ptr<TConnectionManager> FConnectionManager;
    std::unique_ptr<TObjectAdapterManager> FAdapterManager;
    TOwned<TRequestHandlerManager> FRequestHandlerManager;
    TOwned<TCommandManager> FCommandManager;
};

// The process's configuration, made with its managers on the first call.
TGlobalConfig& GlobalConfig();
// Frees the configuration and everything it owns; the next GlobalConfig() makes a new one.
// Called by the API layer's shut-down, when no request runs.
void FreeGlobalConfig();

// The configuration's command registry.
TCommandManager& GetCommandManager();

} // namespace ombrel
