#pragma once
// The typed list of CAT_PricingDetail items. It owns its items: Add takes them over, Clear frees
// them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/CAT_DetailRecords.h>

namespace ombrel {

OMBREL_TYPED_LIST(_CAT_PricingDetailList, CAT_PricingDetail*, "CAT_PricingDetail");

} // namespace ombrel
