#pragma once
// The typed list of CAT_BatchedItem items. It owns its items: Add takes them over, Clear frees
// them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include "CAT_BatchedRecords.h"

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_BatchedItemList, CAT_BatchedItem*, "CAT_BatchedItem");

} // namespace ombrel
