#include <ombrel/api/_jrv_GlobalConfig.h>

#include <atomic>
#include <mutex>

namespace ombrel {

namespace {
std::mutex gv_GlobalConfigLock;
std::atomic<TGlobalConfig*> gv_GlobalConfig{nullptr};
} // namespace

TGlobalConfig::TGlobalConfig()
    : FConnectionManager(std::make_unique<TConnectionManager>(BuiltInDataProviderKinds())),
      FAdapterManager(std::make_unique<TObjectAdapterManager>()), FRequestHandlerManager(new TRequestHandlerManager()),
      FCommandManager(new TCommandManager()) {}

TGlobalConfig::~TGlobalConfig() = default;

TGlobalConfig& GlobalConfig() {
    if (TGlobalConfig* Config = gv_GlobalConfig.load(std::memory_order_acquire))
        return *Config;
    std::lock_guard Lock(gv_GlobalConfigLock);
    TGlobalConfig* Config = gv_GlobalConfig.load(std::memory_order_relaxed);
    if (!Config) {
        Config = new TGlobalConfig();
        gv_GlobalConfig.store(Config, std::memory_order_release);
    }
    return *Config;
}

void FreeGlobalConfig() {
    std::lock_guard Lock(gv_GlobalConfigLock);
    Free(gv_GlobalConfig.exchange(nullptr, std::memory_order_acq_rel));
}

TCommandManager& GetCommandManager() { return GlobalConfig().CommandManager(); }

TRequestHandlerManager& GetRequestHandlerManager() { return GlobalConfig().RequestHandlerManager(); }

TConnectionManager& GetConnectionManager() { return GlobalConfig().ConnectionManager(); }

TObjectAdapterManager& GetAdapterManager() { return GlobalConfig().AdapterManager(); }

} // namespace ombrel
