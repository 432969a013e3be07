#pragma once
// The typed list of CAT_BatchedSItem items. It frees its items on Clear only with FreeOnClear
// (the records that own nested lists set it); one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include "CAT_BatchedRecords.h"

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_BatchedSItemList, CAT_BatchedSItem*, "CAT_BatchedSItem");

} // namespace ombrel
