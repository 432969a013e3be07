/*
 * Holds the adapter members that need more than a plain pass-through call: interfaces and strings
 * returned by reference, a record argument, a fixed buffer, a set, and operations that are
 * refused. A member's body runs inside Guarded or GuardedRaising, so an exception from the
 * late-bound call on FIntf ends as an HRESULT instead of crossing the interface. The text-document
 * members use GuardedRaising and the others Guarded. The two functions at the end feed the
 * registration tables and hand the factory callbacks to the SDK library.
 */
#include "KVNDispAdapters.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include <supplier/DispCall.h>
#include <supplier/DispWrappers.h>
#include <supplier/OleErrors.h>
#include <tessaly/HostExports.h>

#include "AdapterCalls.h"
#include "BorderGuard.h"
#include "DispAdaptersManager.h"
#include "DispatchDllSupport.h"
#include "KVNRecordWrappers.h"

namespace tessaly {

using supplier::DispRef;

namespace {

constexpr DISPID DISPID_NavigateTo = 67;
constexpr DISPID DISPID_DrawLargeImageProportional = 321;
constexpr DISPID DISPID_GetLine = 990;
constexpr DISPID DISPID_GetTextAtCursorEx = 1013;

// The typed form of an interface the dispatch object handed out by reference.
template <class I>
I* TypedOut(IDispatch* owned) {
    // Attach adopts the reference without adding one, so it is released on return even if the
    // conversion throws. Detach then passes the typed reference to the caller.
    ole::ComPtr<IDispatch> dispatch = ole::ComPtr<IDispatch>::Attach(owned);
    return dispatch ? SdkTypedInterface<I>(dispatch.Get()).Detach() : nullptr;
}

} // namespace

HRESULT TNavigationProvider_Adapter::NavigateTo(const char16_t* a0, const char16_t* a1, const char16_t* a2,
                                                IUnknown* a3, supplier::IExternalForm** a4,
                                                supplier::IExternalForm** a5, int32_t* result) {
    // All three outputs are required, and they are cleared before the call so that a failing call
    // leaves null forms and 0.
    if (a4 == nullptr || a5 == nullptr || result == nullptr)
        return E_POINTER;
    *a4 = nullptr;
    *a5 = nullptr;
    *result = 0;
    return Guarded([&]() -> HRESULT {
        // The callee writes raw pointers here, each carrying a reference that nothing owns until
        // it is attached.
        IDispatch* first = nullptr;
        IDispatch* second = nullptr;
        bool navigated = false;
        try {
            navigated = supplier::DispBoolean(FIntf.Get(), DISPID_NavigateTo, InText(a0), InText(a1), InText(a2),
                                              DispatchForInterface(a3).Get(), DispRef<IDispatch*>{&first},
                                              DispRef<IDispatch*>{&second});
        } catch (...) {
            // A call can store one or both forms and still fail. These temporaries release what
            // was stored, and the rethrow lets Guarded choose the HRESULT.
            ole::ComPtr<IDispatch>::Attach(first);
            ole::ComPtr<IDispatch>::Attach(second);
            throw;
        }
        *a4 = TypedOut<supplier::IExternalForm>(first);
        *a5 = TypedOut<supplier::IExternalForm>(second);
        *result = navigated ? -1 : 0;
        return S_OK;
    });
}

HRESULT TServerModule_Adapter::GetClient(IUnknown** result) {
    if (result == nullptr)
        return E_POINTER;
    *result = nullptr;
    return Guarded([&]() -> HRESULT {
        *result = GetClientInterface().Detach();
        return S_OK;
    });
}

HRESULT TPreviewImage_Adapter::DrawLargeImageProportional(int32_t a0, const supplier::TRect* a1) {
    if (a1 == nullptr)
        return E_POINTER;
    return Guarded([&]() -> HRESULT {
        // The temporary wrapper lives until the end of this statement, so it outlasts the call. It
        // holds a copy, so changes the callee makes to it do not reach a1.
        supplier::DispInvoke(FIntf.Get(), DISPID_DrawLargeImageProportional, a0, RectToDispatch(*a1).Get());
        return S_OK;
    });
}

// The buffer is both input and output, and a1Size counts UTF-16 units including the NUL.
HRESULT TTextDocument_Adapter::GetLine(int32_t a0, char16_t* a1, int32_t a1Size) {
    if (a1 == nullptr || a1Size <= 0)
        return E_POINTER;
    return GuardedRaising([&]() -> HRESULT {
        const size_t size = static_cast<size_t>(a1Size);
        // The search stops at size, so a buffer without a NUL is not read past its end.
        std::u16string line(a1, std::find(a1, a1 + size, u'\0'));
        supplier::DispInvoke(FIntf.Get(), DISPID_GetLine, a0, DispRef<std::u16string>{&line});
        // With a1Size 10, a line of 9 units needs 10 and fits; one of 10 needs 11 and throws
        // before a1 is touched.
        if (line.size() + 1 > size)
            throw supplier::EOleSysError(HRESULT_InsufficientBuffer);
        std::memcpy(a1, line.data(), line.size() * sizeof(char16_t));
        a1[line.size()] = u'\0';
        return S_OK;
    });
}

HRESULT TTextDocument_Adapter::SaveToStream(IUnknown*) {
    return GuardedRaising(
        []() -> HRESULT { throw std::runtime_error("ITextDocument Adapter does not support SaveToStream"); });
}

HRESULT TTextDocument_Adapter::LoadFromStream(IUnknown*) {
    return GuardedRaising(
        []() -> HRESULT { throw std::runtime_error("ITextDocument Adapter does not support LoadFromStream"); });
}

HRESULT TTextDocument_Adapter::GetText(char16_t** a0, int32_t* a0Length) {
    // Both pointers are optional here. They are cleared first so that a caller who ignores the
    // failure finds null and length 0.
    if (a0 != nullptr)
        *a0 = nullptr;
    if (a0Length != nullptr)
        *a0Length = 0;
    return GuardedRaising(
        []() -> HRESULT { throw std::runtime_error("ITextDocument Adapter does not support GetText"); });
}

HRESULT TTextDocument_Adapter::GetTextAtCursorEx(const uint8_t* a0, BSTR* result) {
    if (result == nullptr)
        return E_POINTER;
    *result = nullptr;
    return GuardedRaising([&]() -> HRESULT {
        // A null a0 means the empty set. Otherwise a0 must point to at least delimiters.size()
        // readable bytes.
        supplier::TGenericSet delimiters{};
        if (a0 != nullptr)
            std::memcpy(delimiters.data(), a0, delimiters.size());
        ole::ComPtr<IUnknown> transport =
            ole::ComPtr<IUnknown>::Attach(supplier::TransportSetAsInterface(delimiters.data(), 32, true));
        *result = supplier::DispText(FIntf.Get(), DISPID_GetTextAtCursorEx, transport.Get());
        return S_OK;
    });
}

void RegisterKVNDispAdapters() {
    // Names and classes come from separate tables; the factory test requires them to have equal
    // length and the same IID in each row.
    for (const supplier::TAdaptedInterface& row : supplier::AdaptedInterfaces())
        RegisterAdapterName(*row.iid, row.name);
    for (const TAdapterRegistration& row : KVNAdapterRegistrations())
        RegisterAdapterClass(*row.iid, *row.adapterClass);
}

void RegisterAdaptersFactory() {
    SdkRegisterAdaptersFactory(&CreateAdapterCallback, &RemoveAdapterCallback, &AdapterNameCallback);
}

} // namespace tessaly
