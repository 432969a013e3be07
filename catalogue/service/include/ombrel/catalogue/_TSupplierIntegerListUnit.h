#pragma once
// The typed list of TSupplierInteger items. It frees its items on Clear only with FreeOnClear
// (the objects that own their items set it); one thread uses a list at a time.

#include <ombrel/runtime/TypedList.h>
#include <ombrel/catalogue/SupplierSourceClass.h>

namespace ombrel {

OMBREL_TYPED_LIST(_TSupplierIntegerList, TSupplierInteger*, "TSupplierInteger");

} // namespace ombrel
