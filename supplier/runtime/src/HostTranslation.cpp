/*
 * Gets the host's translation manager and downcasts it without a run-time check, so the object
 * must already implement ITranslationManager.
 */
#include "tessaly/HostTranslation.h"

#include "tessaly/HostExports.h"

namespace tessaly {

ole::ComPtr<ITranslationManager> GetHostTranslationManager() {
    IUnknown* manager = nullptr;
    ClientAPI_GetTranslationManager(manager);
    return ole::ComPtr<ITranslationManager>::Attach(static_cast<ITranslationManager*>(manager));
}

} // namespace tessaly
