#include "ManagedRuntime.h"

#include <mutex>

namespace tessaly {

namespace {

class TAbsentManagedRuntime final : public TManagedRuntimeHost {
public:
    ole::ComPtr<IDispatch> CreateSupplier(const std::string&, IDispatch*) override { return nullptr; }
};

struct THostSlot {
    std::mutex lock; // the host lock: one runtime start for every manager and thread
    std::shared_ptr<TManagedRuntimeHost> host = std::make_shared<TAbsentManagedRuntime>();
};

// Never destroyed: a manager that the host releases at its end may still ask for the runtime
// after this library's static objects are gone.
THostSlot& Slot() {
    static THostSlot* slot = new THostSlot;
    return *slot;
}

} // namespace

std::shared_ptr<TManagedRuntimeHost> SetManagedRuntimeHost(std::shared_ptr<TManagedRuntimeHost> host) {
    std::lock_guard guard(Slot().lock);
    if (!host)
        host = std::make_shared<TAbsentManagedRuntime>();
    std::swap(Slot().host, host);
    return host;
}

ole::ComPtr<IDispatch> CreateManagedSupplierObject(const std::string& assemblyFile, IDispatch* clientInterface) {
    std::lock_guard guard(Slot().lock);
    return Slot().host->CreateSupplier(assemblyFile, clientInterface);
}

} // namespace tessaly
