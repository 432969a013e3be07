// The seam to a managed-code runtime that loads supplier assemblies. The one implementation
// reports the runtime as absent, so a file that is no native plug-in counts as failed; tests may
// install another.
#pragma once

#include <memory>
#include <string>

#include <ole/ole.h>

namespace tessaly {

class TManagedRuntimeHost {
public:
    virtual ~TManagedRuntimeHost() = default;
    // The supplier that the assembly's entry type creates for the host client interface (nil when
    // the host gave none); nil when the runtime or the entry type is missing.
    virtual ole::ComPtr<IDispatch> CreateSupplier(const std::string& assemblyFile, IDispatch* clientInterface) = 0;
};

// Installs a runtime host (nil restores the absent one) and answers the previous one.
std::shared_ptr<TManagedRuntimeHost> SetManagedRuntimeHost(std::shared_ptr<TManagedRuntimeHost> host);

// The supplier of a managed assembly through the installed host, created under the host lock.
ole::ComPtr<IDispatch> CreateManagedSupplierObject(const std::string& assemblyFile, IDispatch* clientInterface);

} // namespace tessaly
