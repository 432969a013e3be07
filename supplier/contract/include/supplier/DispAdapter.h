// IDispAdapter: answers which interface names an object supports (by name, without regard to
// ASCII case). Every plug-in object and every adapter of the supplier system implements it.
// Threads: the contract takes no lock, so a caller asks from the thread that uses the object.
// Ownership: the name is the caller's, borrowed for the call; the object is held by its
// reference count.
#pragma once

#include <cstdint>

#include <ole/ole.h>

namespace supplier {

// {1DEBA58E-0DF5-4081-93E9-0C1732E7DFAE}
constexpr IID IID_IDispAdapter{0x1DEBA58E, 0x0DF5, 0x4081, {0x93, 0xE9, 0x0C, 0x17, 0x32, 0xE7, 0xDF, 0xAE}};

struct IDispAdapter : IUnknown {
    static constexpr const IID& iid = IID_IDispAdapter;
    // *result: 1 when the object supports the interface called `name`, else 0.
    virtual HRESULT SupportsInterface(const char16_t* name, uint8_t* result) = 0;

protected:
    ~IDispAdapter() = default;
};

} // namespace supplier
