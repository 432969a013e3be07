/*
 * Answers translation calls from public maps and lists that the test fills and inspects.
 */
#include "MemoryTranslations.h"

namespace fakehost {

// An unknown text is still a success, with found 0 and a null text; a set failure leaves both
// outputs untouched.
HRESULT TMemoryTranslations::Translate(const char16_t* context, const char16_t* key, BSTR* text, int32_t* found) {
    if (FAILED(FailWith))
        return FailWith;
    auto It = Texts.find({context, key});
    *found = It != Texts.end() ? 1 : 0;
    *text = It != Texts.end() ? ole::AllocBstr(It->second) : nullptr;
    return S_OK;
}

HRESULT TMemoryTranslations::SetContext(const char16_t* context) {
    if (FAILED(FailWith))
        return FailWith;
    Contexts.emplace_back(context);
    return S_OK;
}

HRESULT TMemoryTranslations::GetActive(int32_t* active) {
    if (FAILED(FailWith))
        return FailWith;
    *active = Active;
    return S_OK;
}

} // namespace fakehost
