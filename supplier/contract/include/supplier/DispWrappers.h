// The transport set: carries a set value (up to 256 members, as eight 32-bit words) across a
// dispatch interface, by the dispatch members "GetData" (1) and "SetData" (2) or its typed face.
// Threads: a transport set has no lock; one thread at a time uses it.
// Ownership: reference counted; it owns its storage when made as owner and otherwise borrows the
// caller's set variable.
#pragma once

#include <array>
#include <cstdint>

#include <ole/ole.h>

namespace supplier {

// The largest set: 32 bytes, member n in bit n % 8 of byte n / 8.
using TGenericSet = std::array<uint8_t, 32>;
using TSetWords = std::array<uint32_t, 8>;

// {0130C08B-40A4-4EF1-8BF3-C605D284AE16}
constexpr IID IID_ITransportSet{0x0130C08B, 0x40A4, 0x4EF1, {0x8B, 0xF3, 0xC6, 0x05, 0xD2, 0x84, 0xAE, 0x16}};

struct ITransportSet : IUnknown {
    static constexpr const IID& iid = IID_ITransportSet;
    virtual HRESULT GetData(uint32_t words[8]) = 0;
    virtual HRESULT SetData(const uint32_t words[8]) = 0;

protected:
    ~ITransportSet() = default;
};

constexpr DISPID DISPID_TransportSet_GetData = 1;
constexpr DISPID DISPID_TransportSet_SetData = 2;

class TTransportSet : public ole::ComObject<IDispatch, ITransportSet> {
public:
    // With owner, keeps a zero-filled copy of `size` bytes of data; otherwise reads and writes the
    // caller's set variable, which must outlive the object. size is 1 to 32.
    TTransportSet(void* data, int32_t size, bool owner);

    // Copies the set of another transport object (dispatch or typed) into this one's storage;
    // raises "Unsupported TransportSet interface" for anything else.
    void ImportFrom(IUnknown* other);
    // Copies this set into another transport object.
    void ExportTo(IUnknown* other);

    // ITransportSet
    HRESULT GetData(uint32_t words[8]) override;
    HRESULT SetData(const uint32_t words[8]) override;

    // IDispatch
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) override;
    HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) override;

protected:
    ~TTransportSet() override;

private:
    TSetWords Words() const;
    void StoreWords(const TSetWords& words);

    uint8_t* FSet;
    int32_t FSize;
    bool FOwner;
};

// A new transport set as an IUnknown the caller owns.
IUnknown* TransportSetAsInterface(void* data, int32_t size, bool owner);

// Reads a one-byte set out of whatever transport object a caller gave (nil gives the empty set).
uint8_t ImportByteSet(IUnknown* transport);

} // namespace supplier
