#pragma once
// A host translation manager that keeps its translations in memory, as the test host gives it
// out: texts by context and key, the contexts it was told in order, an activity flag, and a
// failure every call answers when FailWith is set to one. Test thread only.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tessaly/HostTranslation.h"

namespace fakehost {

class TMemoryTranslations : public ole::ComObject<tessaly::ITranslationManager> {
public:
    HRESULT Translate(const char16_t* context, const char16_t* key, BSTR* text, int32_t* found) override;
    HRESULT SetContext(const char16_t* context) override;
    HRESULT GetActive(int32_t* active) override;

    std::map<std::pair<std::u16string, std::u16string>, std::u16string> Texts; // by context, key
    std::vector<std::u16string> Contexts;
    int32_t Active = 1;
    HRESULT FailWith = S_OK;
};

} // namespace fakehost
