// Typed faces over a plug-in's dispatch objects: each method calls the object's Invoke with the
// member's fixed DISPID. A proxy answers QueryInterface for IDispatch with the object it was made
// over; a failed call answers E_UNEXPECTED.
#pragma once

#include <ole/ole.h>

namespace kvnsdk {

// A new proxy for `iid` over `dispatch`, or nil when the library makes none for that interface.
ole::ComPtr<IUnknown> CreateTypedProxy(const IID& iid, IDispatch* dispatch);

} // namespace kvnsdk
