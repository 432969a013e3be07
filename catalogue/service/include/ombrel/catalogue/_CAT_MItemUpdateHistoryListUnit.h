#pragma once
// The typed list of CAT_MItemUpdateHistory items. It frees its items on Clear only with FreeOnClear
// (the records that own nested lists set it); one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/CAT_Records.h>

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_MItemUpdateHistoryList, CAT_MItemUpdateHistory*, "CAT_MItemUpdateHistory");

} // namespace ombrel
