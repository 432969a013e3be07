#pragma once
// The typed list of CAT_SItemDetail items. It frees its items on Clear only with FreeOnClear
// (the records that own nested lists set it); one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/CAT_DetailRecords.h>

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_SItemDetailList, CAT_SItemDetail*, "CAT_SItemDetail");

} // namespace ombrel
