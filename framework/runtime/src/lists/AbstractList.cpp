/*
 * Refuses object access on the base list: reading or adding an item throws EInvalidCast.
 */
#include <ombrel/runtime/AbstractList.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAbstractList)

TObject* TAbstractList::GetObjectItem(std::int32_t) { throw EInvalidCast(); }

std::int32_t TAbstractList::AddObjectItem(TOwned<TObject>) { throw EInvalidCast(); }

} // namespace ombrel
