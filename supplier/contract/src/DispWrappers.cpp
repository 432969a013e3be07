/*
 * Moves a set between its storage bytes and another transport object, with eight 32-bit words as
 * the common form. Words and StoreWords alone translate between the two, so typed calls, Invoke,
 * import and export share one bit layout. ImportFrom and ExportTo try the other object's dispatch
 * face first, then ITransportSet, and raise if neither fits. Incoming words are gathered in full
 * before StoreWords runs, so a failed transfer leaves the stored set as it was.
 */
#include "supplier/DispWrappers.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "supplier/AsciiText.h"
#include "supplier/DispCall.h"
#include "supplier/OleErrors.h"

namespace supplier {

namespace {

constexpr LCID LocaleNeutralSub = 2048;

// Having IDispatch alone says nothing about carrying a set, so the object must also map the name
// SetData to identifier 2. GetData is not asked for.
bool IsDispatchTransport(IUnknown* other, ole::ComPtr<IDispatch>& dispatch) {
    if (FAILED(other->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch.Put()))))
        return false;
    std::u16string name = u"SetData";
    char16_t* names[] = {name.data()};
    DISPID id = DISPID_UNKNOWN;
    return dispatch->GetIDsOfNames(IID_IDispatch, names, 1, LocaleNeutralSub, &id) == S_OK &&
           id == DISPID_TransportSet_SetData;
}

bool SameName(const char16_t* a, std::u16string_view b) { return SameTextAscii(std::u16string_view(a), b); }

} // namespace

// An owned set gets 32 zeroed bytes whatever its size, and null data leaves it empty; borrowed
// data must point to at least FSize bytes. Clamping turns a size of 0 into 1 and 40 into 32, which
// keeps later copies within the 32-byte buffers.
TTransportSet::TTransportSet(void* data, int32_t size, bool owner)
    : FSize(std::clamp<int32_t>(size, 1, 32)), FOwner(owner) {
    if (owner) {
        FSet = new uint8_t[32]();
        if (data != nullptr)
            std::memcpy(FSet, data, FSize);
    } else {
        FSet = static_cast<uint8_t*>(data);
    }
}

TTransportSet::~TTransportSet() {
    if (FOwner)
        delete[] FSet;
}

// Pads the set with zeros to 32 bytes and builds each word lowest byte first, so the host's byte
// order does not matter. A two-byte set 01 80 (members 0 and 15) gives 0x8001 in word 0.
TSetWords TTransportSet::Words() const {
    uint8_t bytes[32] = {};
    std::memcpy(bytes, FSet, FSize);
    TSetWords words;
    for (size_t k = 0; k < 8; ++k)
        words[k] = uint32_t(bytes[4 * k]) | uint32_t(bytes[4 * k + 1]) << 8 | uint32_t(bytes[4 * k + 2]) << 16 |
                   uint32_t(bytes[4 * k + 3]) << 24;
    return words;
}

void TTransportSet::StoreWords(const TSetWords& words) {
    uint8_t bytes[32];
    for (size_t k = 0; k < 8; ++k)
        for (size_t b = 0; b < 4; ++b)
            bytes[4 * k + b] = uint8_t(words[k] >> (8 * b));
    // Writes FSize bytes and no more, as a borrowed variable may be that small. With FSize 1, a
    // word 0 of 0x0105 stores 05 and drops member 8.
    std::memcpy(FSet, bytes, FSize);
}

void TTransportSet::ImportFrom(IUnknown* other) {
    if (other == nullptr)
        throw std::runtime_error("Unsupported TransportSet interface");
    TSetWords words{};
    ole::ComPtr<IDispatch> dispatch;
    ole::ComPtr<ITransportSet> typed;
    if (IsDispatchTransport(other, dispatch)) {
        int32_t w[8] = {};
        DispInvoke(dispatch.Get(), DISPID_TransportSet_GetData, DispRef<int32_t>{&w[0]}, DispRef<int32_t>{&w[1]},
                   DispRef<int32_t>{&w[2]}, DispRef<int32_t>{&w[3]}, DispRef<int32_t>{&w[4]}, DispRef<int32_t>{&w[5]},
                   DispRef<int32_t>{&w[6]}, DispRef<int32_t>{&w[7]});
        // The words travel as signed integers; the cast keeps the bits, so -1 becomes 0xFFFFFFFF.
        for (size_t k = 0; k < 8; ++k)
            words[k] = static_cast<uint32_t>(w[k]);
    } else if (SUCCEEDED(other->QueryInterface(IID_ITransportSet, reinterpret_cast<void**>(typed.Put())))) {
        OleCheck(typed->GetData(words.data()));
    } else {
        throw std::runtime_error("Unsupported TransportSet interface");
    }
    StoreWords(words);
}

void TTransportSet::ExportTo(IUnknown* other) {
    if (other == nullptr)
        throw std::runtime_error("Unsupported TransportSet interface");
    const TSetWords words = Words();
    ole::ComPtr<IDispatch> dispatch;
    ole::ComPtr<ITransportSet> typed;
    if (IsDispatchTransport(other, dispatch)) {
        int32_t w[8];
        for (size_t k = 0; k < 8; ++k)
            w[k] = static_cast<int32_t>(words[k]);
        DispInvoke(dispatch.Get(), DISPID_TransportSet_SetData, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    } else if (SUCCEEDED(other->QueryInterface(IID_ITransportSet, reinterpret_cast<void**>(typed.Put())))) {
        OleCheck(typed->SetData(words.data()));
    } else {
        throw std::runtime_error("Unsupported TransportSet interface");
    }
}

HRESULT TTransportSet::GetData(uint32_t words[8]) {
    if (words == nullptr)
        return E_POINTER;
    const TSetWords w = Words();
    std::copy(w.begin(), w.end(), words);
    return S_OK;
}

HRESULT TTransportSet::SetData(const uint32_t words[8]) {
    if (words == nullptr)
        return E_POINTER;
    TSetWords w;
    std::copy(words, words + 8, w.begin());
    StoreWords(w);
    return S_OK;
}

HRESULT TTransportSet::GetTypeInfoCount(uint32_t*) { return E_NOTIMPL; }
HRESULT TTransportSet::GetTypeInfo(uint32_t, LCID, ITypeInfo**) { return E_NOTIMPL; }

HRESULT TTransportSet::GetIDsOfNames(const IID&, char16_t** names, uint32_t count, LCID, DISPID* ids) {
    if (names == nullptr || ids == nullptr || count == 0 || names[0] == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    if (SameName(names[0], u"GetData")) {
        ids[0] = DISPID_TransportSet_GetData;
    } else if (SameName(names[0], u"SetData")) {
        ids[0] = DISPID_TransportSet_SetData;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

HRESULT TTransportSet::Invoke(DISPID member, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                              uint32_t*) {
    if (member != DISPID_TransportSet_GetData && member != DISPID_TransportSet_SetData)
        return DISP_E_MEMBERNOTFOUND;
    // Exactly eight words, the last argument first: element 7 is word 0.
    if (params == nullptr || params->cArgs != 8 || params->rgvarg == nullptr)
        return DISP_E_BADPARAMCOUNT;
    VARIANTARG* args = params->rgvarg;
    if (member == DISPID_TransportSet_GetData) {
        // All eight arguments are checked before the first is written, so a mismatch never leaves
        // the caller with half a set.
        for (size_t i = 0; i < 8; ++i) {
            VARTYPE vt = args[i].vt;
            if ((vt != (VT_I4 | VT_BYREF) && vt != (VT_UI4 | VT_BYREF)) || args[i].plVal == nullptr)
                return DISP_E_TYPEMISMATCH;
        }
        const TSetWords w = Words();
        for (size_t k = 0; k < 8; ++k)
            *args[7 - k].plVal = static_cast<int32_t>(w[k]);
        return S_OK;
    }
    TSetWords w;
    for (size_t k = 0; k < 8; ++k) {
        // Converting a copy leaves the caller's argument as it was. VariantCopyInd follows a
        // by-reference value, and the change to VT_I4 admits other kinds that convert, such as
        // VT_I2.
        VARIANT value;
        VariantInit(&value);
        HRESULT hr = VariantCopyInd(&value, &args[7 - k]);
        if (SUCCEEDED(hr))
            hr = VariantChangeType(&value, &value, 0, VT_I4);
        if (FAILED(hr)) {
            VariantClear(&value);
            return DISP_E_TYPEMISMATCH;
        }
        w[k] = static_cast<uint32_t>(value.lVal);
    }
    StoreWords(w);
    return S_OK;
}

IUnknown* TransportSetAsInterface(void* data, int32_t size, bool owner) {
    auto* set = new TTransportSet(data, size, owner);
    // Both interface bases bring their own IUnknown, so a direct conversion would be ambiguous;
    // the cast picks one.
    return static_cast<IDispatch*>(set);
}

uint8_t ImportByteSet(IUnknown* transport) {
    uint8_t value = 0;
    if (transport == nullptr)
        return value;
    auto* receiver = new TTransportSet(&value, 1, false);
    ole::ComPtr<ITransportSet> hold = ole::ComPtr<ITransportSet>::Attach(receiver);
    // Writes straight into value through the borrowed pointer, dropping members above 7. If this
    // raises, hold still releases the receiver.
    receiver->ImportFrom(transport);
    return value;
}

} // namespace supplier
