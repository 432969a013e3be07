// The adapter family: one adapter class per typed platform interface, each member one late-bound
// call with a fixed DISPID on the wrapped dispatch object (the classes are generated from
// PlatformInterfaces.txt; the members below the table's "hand" marks are written here). Members of
// ITextDocument and IInterfaceList answer a failure's own code with its text in the thread's
// error information; all others answer E_UNEXPECTED.
#pragma once

#include "KVNDispAdaptersGenerated.h"

namespace tessaly {

// Start-up only: registers every adapter's name, then every adapter class, in table order.
void RegisterKVNDispAdapters();
// Start-up only: registers the factory callbacks with the platform SDK library, which loads it;
// nothing happens without one.
void RegisterAdaptersFactory();

// The HRESULT of a text-document member whose buffer cannot hold the line and its NUL.
constexpr HRESULT HRESULT_InsufficientBuffer = static_cast<HRESULT>(0x8007007Au);

} // namespace tessaly
