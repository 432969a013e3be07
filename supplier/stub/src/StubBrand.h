// A supplier brand of the stub plug-in: its items and behaviour come from the options text it is
// given (see StubOptions.h); each text replaces the whole configuration. With the environment
// variable OMBREL_STUB_SEARCH_LOG naming a file, every search appends the line
// "<process id> <brand> <mpn|spn|keyword|parameters> <text>" to it (tests count searches there).
#pragma once

#include <string>

#include <ole/ole.h>

namespace stub {

// A new supplier object named brandName, enabled and without items.
ole::ComPtr<IDispatch> NewStubSupplier(std::u16string brandName);

} // namespace stub
