// The integer-constant registry: a locked list created on the first registration.

#include "IntegerConsts.h"

#include <mutex>
#include <string>
#include <vector>

namespace ombrel {
namespace {

struct TIntConst {
    std::string IntegerType;
    TIdentToInt IdentToIntFn;
};

struct Registry {
    std::mutex Lock;
    std::vector<TIntConst> Entries;
};

Registry& IntConsts() {
    // Built on first use, so registrations made during static initialisation find a live list.
    static Registry R;
    return R;
}

} // namespace

void RegisterIntegerConst(std::string_view AIntegerType, TIdentToInt AIdentToInt) {
    Registry& R = IntConsts();
    // Held while the entry functions run too, so none of them may call back into this registry:
    // the mutex is not recursive.
    std::lock_guard Guard(R.Lock);
    R.Entries.push_back({std::string(AIntegerType), AIdentToInt});
}

bool IdentToInt(std::string_view AIntegerType, std::string_view Ident, std::int32_t& Int) {
    Registry& R = IntConsts();
    std::lock_guard Guard(R.Lock);
    // An entry of the right type that does not know Ident passes the search on to later ones.
    for (const auto& E : R.Entries)
        if (E.IntegerType == AIntegerType && E.IdentToIntFn(Ident, Int))
            return true;
    return false;
}

} // namespace ombrel
