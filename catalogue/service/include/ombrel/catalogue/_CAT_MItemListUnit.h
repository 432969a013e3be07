#pragma once
// The typed list of CAT_MItem items. It owns its items: Add takes them over, Clear frees them; one
// thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/CAT_Records.h>

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_MItemList, CAT_MItem*, "CAT_MItem");

} // namespace ombrel
