// A supplier brand of the stub plug-in: its items and behaviour come from the options text it is
// given (see StubOptions.h); each text replaces the whole configuration.
#pragma once

#include <string>

#include <ole/ole.h>

namespace stub {

// A new supplier object named brandName, enabled and without items.
ole::ComPtr<IDispatch> NewStubSupplier(std::u16string brandName);

} // namespace stub
