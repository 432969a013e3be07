#pragma once
// The typed list of CAT_SItemDetail items. It owns its items: Add takes them over, Clear frees
// them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/CAT_DetailRecords.h>

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_SItemDetailList, CAT_SItemDetail*, "CAT_SItemDetail");

} // namespace ombrel
