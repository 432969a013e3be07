#pragma once
// The design host's options storage, as its export ClientAPI_GetOptionsManager gives it: a manager
// that hands out readers and writers of named sections of integer and text values, kept per
// server (and, for readers, per options file). Methods follow IUnknown's in the order declared;
// every one answers an HRESULT. Objects belong to the host; callers hold references. The
// expression lists use them on the GUI thread only.

#include <cstdint>

#include "ole/bstr.h"
#include "ole/unknown.h"

namespace tessaly {

// {5E1B2C70-4D0A-4C61-9E7B-0A3F6D2C1A01}
constexpr IID IID_IHostOptionsReader{0x5E1B2C70, 0x4D0A, 0x4C61, {0x9E, 0x7B, 0x0A, 0x3F, 0x6D, 0x2C, 0x1A, 0x01}};
// {5E1B2C70-4D0A-4C61-9E7B-0A3F6D2C1A02}
constexpr IID IID_IHostOptionsWriter{0x5E1B2C70, 0x4D0A, 0x4C61, {0x9E, 0x7B, 0x0A, 0x3F, 0x6D, 0x2C, 0x1A, 0x02}};
// {5E1B2C70-4D0A-4C61-9E7B-0A3F6D2C1A03}
constexpr IID IID_IHostOptionsManager{0x5E1B2C70, 0x4D0A, 0x4C61, {0x9E, 0x7B, 0x0A, 0x3F, 0x6D, 0x2C, 0x1A, 0x03}};

struct IHostOptionsReader : IUnknown {
    static constexpr const IID& iid = IID_IHostOptionsReader;
    // `value` is the stored integer, or `defaultValue` when the key is missing or not a number.
    virtual HRESULT ReadInteger(const char16_t* section, const char16_t* key, int32_t defaultValue, int32_t* value) = 0;
    // `value` receives a new BSTR (the caller frees it): the stored text or `defaultValue`.
    virtual HRESULT ReadString(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                               BSTR* value) = 0;

protected:
    ~IHostOptionsReader() = default;
};

struct IHostOptionsWriter : IUnknown {
    static constexpr const IID& iid = IID_IHostOptionsWriter;
    virtual HRESULT EraseSection(const char16_t* section) = 0;
    virtual HRESULT WriteInteger(const char16_t* section, const char16_t* key, int32_t value) = 0;
    virtual HRESULT WriteString(const char16_t* section, const char16_t* key, const char16_t* value) = 0;

protected:
    ~IHostOptionsWriter() = default;
};

struct IHostOptionsManager : IUnknown {
    static constexpr const IID& iid = IID_IHostOptionsManager;
    // A reader of the server's stored options, or of `fileName` when it is not empty.
    virtual HRESULT GetOptionsReader(const char16_t* serverName, const char16_t* fileName,
                                     IHostOptionsReader** reader) = 0;
    virtual HRESULT GetOptionsWriter(const char16_t* serverName, IHostOptionsWriter** writer) = 0;
    // `exists` is non-zero when options are stored for the server and the file.
    virtual HRESULT OptionsExist(const char16_t* serverName, const char16_t* fileName, int16_t* exists) = 0;

protected:
    ~IHostOptionsManager() = default;
};

// The host's export: gives the manager with a reference for the receiver, or nil.
using GetOptionsManagerFn = void (*)(IHostOptionsManager** out);

// The host's options manager; nil when the host does not export it or gives none.
ole::ComPtr<IHostOptionsManager> GetHostOptionsManager();

} // namespace tessaly
