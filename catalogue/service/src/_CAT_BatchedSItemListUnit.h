#pragma once
// The typed list of CAT_BatchedSItem items. It owns its items: Add takes them over, Clear frees
// them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include "CAT_BatchedRecords.h"

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_BatchedSItemList, CAT_BatchedSItem*, "CAT_BatchedSItem");

} // namespace ombrel
