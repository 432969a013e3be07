#include <ombrel/runtime/AbstractList.h>

namespace ombrel {

OMBREL_DEFINE_CLASS(TAbstractList)

TObject* TAbstractList::GetObjectItem(std::int32_t) { throw EInvalidCast(); }

std::int32_t TAbstractList::AddObjectItem(TObject*) { throw EInvalidCast(); }

void TAbstractList::FreeAll() {
    const bool Saved = FreeOnClear;
    FreeOnClear = true;
    try {
        Clear();
    } catch (...) {
        FreeOnClear = Saved;
        throw;
    }
    FreeOnClear = Saved;
}

} // namespace ombrel
