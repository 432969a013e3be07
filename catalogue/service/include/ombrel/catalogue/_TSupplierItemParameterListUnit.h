#pragma once
// The typed list of TSupplierItemParameter items. It owns its items: Add takes them over, Clear
// frees them; one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/SupplierSourceClass.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TSupplierItemParameterList, TSupplierItemParameter*, "TSupplierItemParameter");

} // namespace ombrel
