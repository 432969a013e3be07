// The platform library's typed interfaces over dispatch objects: one proxy per (IID, dispatch
// object) pair, kept with a reference until it is removed, and the factories other modules
// registered for interfaces the library does not make itself.
#pragma once

#include <string>

#include <ole/ole.h>
#include <supplier/SdkEntryPoints.h>

namespace kvnsdk {

// The typed interface for the pair (a new reference), or nil when nobody can make one.
ole::ComPtr<IUnknown> GetHardInterface(const IID& iid, IDispatch* dispatch);
// Drops the library's reference to the proxy of the pair; registered factories are asked to drop
// theirs when the library made none.
void RemoveHardInterface(const IID& iid, IDispatch* dispatch);
void RegisterFactory(supplier::TCreateAdapterCallback create, supplier::TRemoveAdapterCallback remove,
                     supplier::TAdapterNameCallback name);
// The service name a registered factory gives the IID; false when none does.
bool ResolveName(const IID& iid, BSTR* name);

} // namespace kvnsdk
