/*
 * Keeps one shared configuration object that owns the connection, adapter, request handler and
 * command managers; the manager accessors all go through GlobalConfig(), so they work on the same
 * set.
 */
#include <ombrel/api/_jrv_GlobalConfig.h>

#include <ombrel/runtime/LibraryInstance.h>

namespace ombrel {

namespace {
// Constant initialization has the holder ready before dynamic initializers run, so static
// constructors elsewhere may already reach it.
constinit TLibraryInstance<TGlobalConfig, TFreeObject> gv_GlobalConfig;
} // namespace

TGlobalConfig::TGlobalConfig()
    : FConnectionManager(std::make_unique<TConnectionManager>(BuiltInDataProviderKinds())),
      FAdapterManager(std::make_unique<TObjectAdapterManager>()), FRequestHandlerManager(new TRequestHandlerManager()),
      FCommandManager(new TCommandManager()) {}

TGlobalConfig::~TGlobalConfig() = default;

TGlobalConfig& GlobalConfig() { return gv_GlobalConfig.Get(); }

void FreeGlobalConfig() { gv_GlobalConfig.Take(); }

TCommandManager& GetCommandManager() { return GlobalConfig().CommandManager(); }

TRequestHandlerManager& GetRequestHandlerManager() { return GlobalConfig().RequestHandlerManager(); }

TConnectionManager& GetConnectionManager() { return GlobalConfig().ConnectionManager(); }

TObjectAdapterManager& GetAdapterManager() { return GlobalConfig().AdapterManager(); }

} // namespace ombrel
