/*
 * Looks up the host's options-manager getter by export name at run time and returns null when the
 * host has none.
 */
#include "tessaly/HostOptions.h"

#include "tessaly/HostExports.h"

namespace tessaly {

ole::ComPtr<IHostOptionsManager> GetHostOptionsManager() {
    auto fn = reinterpret_cast<GetOptionsManagerFn>(FindHostExport("ClientAPI_GetOptionsManager"));
    if (fn == nullptr)
        return nullptr;
    IHostOptionsManager* manager = nullptr;
    fn(&manager);
    return ole::ComPtr<IHostOptionsManager>::Attach(manager);
}

} // namespace tessaly
