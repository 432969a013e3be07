#pragma once
// _StringList: the typed list of 8-bit strings ("String"); IndexOf counts case.

#include <ombrel/runtime/TypedList.h>

namespace ombrel {
OMBREL_TYPED_LIST(_StringList, std::string, "String");
} // namespace ombrel
