// The members of the typed supplier interfaces by name and DISPID, and the execution of a
// dispatch call on an object's typed interfaces. Each SDK library serves its own part: the
// platform library the DISPIDs below 500000, the plug-in library those from 500000 up.
#pragma once

#include <ole/ole.h>

namespace kvnsdk {

enum class TDispIdRange { Platform, Plugin };

// S_OK with ids filled when every name is a member of the interface in the range, else
// DISP_E_UNKNOWNNAME.
HRESULT LookUpNames(TDispIdRange range, const IID& iid, char16_t** names, uint32_t count, DISPID* ids);

// Performs member dispId on the typed interfaces `instance` answers; DISP_E_MEMBERNOTFOUND when it
// is outside the range or the object has no typed interface with that member.
HRESULT InvokeTyped(TDispIdRange range, IUnknown* instance, DISPID dispId, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo);

} // namespace kvnsdk
