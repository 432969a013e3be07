#pragma once
// The design host's translation manager, as its export ClientAPI_GetTranslationManager gives it:
// methods follow IUnknown's in the order declared, each answering an HRESULT. The object belongs
// to the host; callers hold references. Form reading uses it on the GUI thread only.

#include <cstdint>

#include "ole/bstr.h"
#include "ole/unknown.h"

namespace tessaly {

// {5E1B2C70-4D0A-4C61-9E7B-0A3F6D2C1A04}
constexpr IID IID_ITranslationManager{0x5E1B2C70, 0x4D0A, 0x4C61, {0x9E, 0x7B, 0x0A, 0x3F, 0x6D, 0x2C, 0x1A, 0x04}};

struct ITranslationManager : IUnknown {
    static constexpr const IID& iid = IID_ITranslationManager;
    // Looks `key` up in `context`: `found` non-zero and `text` a new BSTR (the caller frees it)
    // when the host knows a translation, else `found` 0 and `text` left nil.
    virtual HRESULT Translate(const char16_t* context, const char16_t* key, BSTR* text, int32_t* found) = 0;
    // Names the form being read; empty when its read ends.
    virtual HRESULT SetContext(const char16_t* context) = 0;
    // `active` non-zero when translation is switched on.
    virtual HRESULT GetActive(int32_t* active) = 0;

protected:
    ~ITranslationManager() = default;
};

// The host's translation manager, taken by its slots; nil when the host has none.
ole::ComPtr<ITranslationManager> GetHostTranslationManager();

} // namespace tessaly
