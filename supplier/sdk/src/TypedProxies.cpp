/*
 * Makes typed supplier interfaces that work by dispatch calls. CreateTypedProxy picks a proxy
 * class by IID; the proxy holds the dispatch object and turns the interface's methods into calls
 * by DISPID. GuardOut looks after the out location and turns exceptions into an HRESULT, and Typed
 * asks the library's cache for a proxy when a result is itself a supplier object, so nested
 * objects come back typed as well. The DISPIDs and argument orders are the ones Members.cpp reads
 * on the receiving side, so the two have to change together.
 */
#include "TypedProxies.h"

#include <string>

#include <supplier/DispCall.h>
#include <supplier/DispIds.h>
#include <supplier/DispWrappers.h>
#include <supplier/OleErrors.h>
#include <supplier/SupplierInterfaces.h>

#include "AdapterCache.h"

namespace kvnsdk {

using namespace supplier;

namespace {

// A null text becomes an empty one, because std::u16string cannot be built from a null pointer.
std::u16string Text(const char16_t* value) { return value != nullptr ? std::u16string(value) : std::u16string(); }

// A proxy method: S_OK, E_POINTER for a missing out location, E_UNEXPECTED for a failed call.
template <class F>
HRESULT Guard(F&& body) noexcept {
    // Exceptions have to be stopped by CatchAll: the function is noexcept, so one that got past it
    // would end the program.
    return CatchAll(std::forward<F>(body));
}

// Adds an out location to Guard. T follows from the out parameter, so one helper serves strings,
// numbers, flags and interface pointers.
template <class T>
HRESULT GuardOut(T* out, auto&& body) noexcept {
    if (out == nullptr)
        return E_POINTER;
    *out = T{};
    // *out was reset above and is assigned only when body returns, so a failed call leaves nil, 0
    // or false there.
    return Guard([&] { *out = body(); });
}

// The typed face of a dispatch result, made through this library's own cache.
template <class I>
I* Typed(const ole::ComPtr<IDispatch>& dispatch) {
    // An empty dispatch result is not an error: the proxy method then returns S_OK with a nil
    // pointer.
    if (!dispatch)
        return nullptr;
    // The cache keeps its own reference until RemoveHardInterface drops it, so the proxy can
    // outlive the pointer returned here.
    ole::ComPtr<IUnknown> typed = GetHardInterface(I::iid, dispatch.Get());
    I* result = nullptr;
    if (typed)
        typed->QueryInterface(I::iid, reinterpret_cast<void**>(&result));
    return result;
}

// A one-byte set as a transport set argument.
ole::ComPtr<IUnknown> SetArgument(uint8_t value) {
    // Attach takes over the new reference, so the wrapper lasts as long as the smart pointer
    // returned here, which at the call sites is until the dispatch call has ended.
    return ole::ComPtr<IUnknown>::Attach(TransportSetAsInterface(&value, 1, true));
}

// Base of the proxies: it keeps the dispatch object and adjusts QueryInterface, while the rest of
// IUnknown comes from ole::ComObject. The dispatch pointer must not be null, since it is used
// without a test.
template <class I>
class TTypedProxy : public ole::ComObject<I> {
public:
    explicit TTypedProxy(IDispatch* dispatch) : FIntf(dispatch) {}

    // IDispatch is answered with the dispatch object the proxy was made over.
    HRESULT QueryInterface(const IID& riid, void** object) override {
        // The caller gets the original object and not the proxy, so a proxy handed on through
        // dispatch travels as the object it stands for. For instance, ObjectResult in Members.cpp
        // stores the original when it asks a proxy for IDispatch. A null location falls through to
        // the base class.
        if (object != nullptr && riid == IID_IDispatch)
            return FIntf->QueryInterface(IID_IDispatch, object);
        return ole::ComObject<I>::QueryInterface(riid, object);
    }

protected:
    // Borrowed, without an added reference, so the pointer must not be kept beyond the proxy's
    // life.
    IDispatch* D() const { return FIntf.Get(); }

    // Held for the proxy's whole life. No member values are stored beside it, so a repeated read
    // makes a new dispatch call.
    ole::ComPtr<IDispatch> FIntf;
};

// The calling side of InvokeParameter, with the same three ids and no arguments.
class TItemParameterProxy final : public TTypedProxy<IItemParameter> {
public:
    using TTypedProxy::TTypedProxy;
    HRESULT GetName(BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Parameter_GetState_Name); });
    }
    HRESULT GetValue(BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Parameter_GetState_Value); });
    }
    HRESULT GetUnit(BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Parameter_GetState_Unit); });
    }
};

// TextOf and IntegerOf cover the getters without arguments; those that take an index, a quantity
// or a name use the dispatch helpers directly in order to pass it along.
class TSourceRelationshipProxy final : public TTypedProxy<ISupplierSourceRelationship> {
public:
    using TTypedProxy::TTypedProxy;
    HRESULT GetSupplierName(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_SupplierName); }
    HRESULT GetSupplierSource(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_SupplierSource); }
    HRESULT GetSupplierPartNumber(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_SupplierPartNumber); }
    HRESULT GetManufacturerName(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_ManufacturerName); }
    HRESULT GetManufacturerPartNumber(BSTR* v) override {
        return TextOf(v, DISPID_Item_GetState_ManufacturerPartNumber);
    }
    HRESULT GetRoHS(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_RoHS); }
    HRESULT GetSupportingDocumentsIdsCount(int32_t* v) override {
        return IntegerOf(v, DISPID_Item_GetState_SupportingDocumentsIdsCount);
    }
    HRESULT GetSupportingDocumentIdAt(int32_t index, BSTR* v) override {
        // The index goes out as the single argument InvokeItem expects. It is not checked here, so
        // a bad index is left to the object behind the proxy.
        return GuardOut(v, [&] { return DispText(D(), DISPID_Item_GetState_SupportingDocumentIdAt, index); });
    }
    HRESULT GetDescription(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_Description); }
    HRESULT GetCategory(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_Category); }
    HRESULT GetUnitPriceCount(int32_t* v) override { return IntegerOf(v, DISPID_Item_GetState_UnitPriceCount); }
    HRESULT GetUnitPrice(int32_t index, BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Item_GetState_UnitPrice, index); });
    }
    HRESULT GetBreakQuantity(int32_t index, int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_Item_GetState_BreakQuantity, index); });
    }
    HRESULT GetUnitPriceForQuantity(int32_t quantity, BSTR* v) override {
        // The argument is a quantity, not an index into the prices as in GetUnitPrice, so the same
        // number means different things to the two calls.
        return GuardOut(v, [&] { return DispText(D(), DISPID_Item_GetState_UnitPriceForQuantity, quantity); });
    }
    HRESULT GetQuantityInStock(int32_t* v) override { return IntegerOf(v, DISPID_Item_GetState_QuantityInStock); }
    HRESULT GetParametersCount(int32_t* v) override { return IntegerOf(v, DISPID_Item_GetState_ParametersCount); }
    HRESULT GetParameterAt(int32_t index, IItemParameter** v) override {
        // The dispatch result is a bare object, so Typed finds or makes the IItemParameter proxy
        // over it before it is handed out.
        return GuardOut(
            v, [&] { return Typed<IItemParameter>(DispObject(D(), DISPID_Item_GetState_ParameterAt, index)); });
    }
    HRESULT GetParameterByName(const char16_t* name, IItemParameter** v) override {
        return GuardOut(v, [&] {
            // Text turns a null name into an empty one, so the receiver still gets the one text
            // argument it expects.
            return Typed<IItemParameter>(DispObject(D(), DISPID_Item_GetState_ParameterByName, Text(name)));
        });
    }
    HRESULT GetProductPhotoURL(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_ProductPhotoURL); }
    HRESULT GetCurrency(BSTR* v) override { return TextOf(v, DISPID_Item_GetState_Currency); }
    HRESULT GetAvailabilityCount(int32_t* v) override { return IntegerOf(v, DISPID_Item_GetState_AvailabilityCount); }
    HRESULT GetAvailabilityQuantity(int32_t index, int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_Item_GetState_AvailabilityQuantity, index); });
    }
    HRESULT GetAvailabilityLeadTime(int32_t index, BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Item_GetState_AvailabilityLeadTime, index); });
    }

private:
    // Capturing id by reference works because GuardOut runs the lambda before this method returns.
    HRESULT TextOf(BSTR* v, DISPID id) {
        return GuardOut(v, [&] { return DispText(D(), id); });
    }
    HRESULT IntegerOf(int32_t* v, DISPID id) {
        return GuardOut(v, [&] { return DispInteger(D(), id); });
    }
};

// Covers two groups of members: those of the list, sent with DISPID_List ids, and those particular
// to search results, sent with DISPID_Results ids. InvokeResults accepts both.
class TSearchResultsProxy final : public TTypedProxy<ISupplierSearchResults> {
public:
    using TTypedProxy::TTypedProxy;
    HRESULT Get(int32_t index, IUnknown** v) override {
        // A list item comes back as the bare dispatch object, because the list interface does not
        // say what type it has; GetSourceRelationship below gives a typed one. Detach hands the
        // reference to the caller, and the cast gives the lambda the type of the out parameter.
        return GuardOut(v, [&] { return static_cast<IUnknown*>(DispObject(D(), DISPID_List_Get, index).Detach()); });
    }
    HRESULT GetCapacity(int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_List_GetCapacity); });
    }
    HRESULT GetCount(int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_List_GetCount); });
    }
    HRESULT Put(int32_t index, IUnknown* item) override {
        // Only success or failure comes back, so Guard is enough. The index and the item go out as
        // arguments 0 and 1, the positions InvokeList reads.
        return Guard([&] { DispInvoke(D(), DISPID_List_Put, index, item); });
    }
    HRESULT SetCapacity(int32_t value) override {
        return Guard([&] { DispInvoke(D(), DISPID_List_SetCapacity, value); });
    }
    HRESULT SetCount(int32_t value) override {
        return Guard([&] { DispInvoke(D(), DISPID_List_SetCount, value); });
    }
    HRESULT Clear() override {
        return Guard([&] { DispInvoke(D(), DISPID_List_Clear); });
    }
    HRESULT Delete(int32_t index) override {
        return Guard([&] { DispInvoke(D(), DISPID_List_Delete, index); });
    }
    HRESULT Exchange(int32_t index1, int32_t index2) override {
        return Guard([&] { DispInvoke(D(), DISPID_List_Exchange, index1, index2); });
    }
    HRESULT First(IUnknown** v) override {
        return GuardOut(v, [&] { return static_cast<IUnknown*>(DispObject(D(), DISPID_List_First).Detach()); });
    }
    HRESULT IndexOf(IUnknown* item, int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_List_IndexOf, item); });
    }
    HRESULT Add(IUnknown* item, int32_t* v) override {
        // The typed out parameter becomes the dispatch return value, so only item is sent: the
        // receiver expects one argument, not two. IndexOf and Remove follow the same rule.
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_List_Add, item); });
    }
    HRESULT Insert(int32_t index, IUnknown* item) override {
        return Guard([&] { DispInvoke(D(), DISPID_List_Insert, index, item); });
    }
    HRESULT Last(IUnknown** v) override {
        return GuardOut(v, [&] { return static_cast<IUnknown*>(DispObject(D(), DISPID_List_Last).Detach()); });
    }
    HRESULT Remove(IUnknown* item, int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_List_Remove, item); });
    }
    // The proxy keeps no lock state, so releasing it does not send Unlock for a list that was
    // locked through it.
    HRESULT Lock() override {
        return Guard([&] { DispInvoke(D(), DISPID_List_Lock); });
    }
    HRESULT Unlock() override {
        return Guard([&] { DispInvoke(D(), DISPID_List_Unlock); });
    }
    HRESULT GetSourceRelationship(int32_t index, ISupplierSourceRelationship** v) override {
        return GuardOut(v, [&] {
            return Typed<ISupplierSourceRelationship>(DispObject(D(), DISPID_Results_GetSourceRelationship, index));
        });
    }
    HRESULT GetSearchError(IDispatch** v) override {
        // The interface asks only for an IDispatch, so no proxy is made, and Detach passes the
        // reference on to the caller.
        return GuardOut(v, [&] { return DispObject(D(), DISPID_Results_GetSearchError).Detach(); });
    }
    HRESULT GetSearchStatistics(IDispatch** v) override {
        return GuardOut(v, [&] { return DispObject(D(), DISPID_Results_GetSearchStatistics).Detach(); });
    }
    HRESULT SetSearchError(IDispatch* error) override {
        return Guard([&] { DispInvoke(D(), DISPID_Results_SetSearchError, error); });
    }
    HRESULT SetSearchStatistics(IDispatch* statistics) override {
        return Guard([&] { DispInvoke(D(), DISPID_Results_SetSearchStatistics, statistics); });
    }
};

// Texts go out as strings, with null sent as empty, option sets go wrapped by SetArgument, and
// numbers and objects go as they are. The direct searches return typed proxies, the background
// ones only a status.
class TSupplierProxy final : public TTypedProxy<ISupplier> {
public:
    using TTypedProxy::TTypedProxy;
    HRESULT GetSourceName(BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Supplier_GetState_SourceName); });
    }
    HRESULT GetEnabled(bool* v) override {
        return GuardOut(v, [&] { return DispBoolean(D(), DISPID_Supplier_GetState_Enabled); });
    }
    HRESULT SetEnabled(bool value) override {
        return Guard([&] { DispInvoke(D(), DISPID_Supplier_SetState_Enabled, value); });
    }
    HRESULT GetOptions(BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Supplier_GetState_Options); });
    }
    HRESULT SetOptions(const char16_t* value) override {
        return Guard([&] { DispInvoke(D(), DISPID_Supplier_SetState_Options, Text(value)); });
    }
    HRESULT GetIsReadOnly(bool* v) override {
        return GuardOut(v, [&] { return DispBoolean(D(), DISPID_Supplier_GetState_IsReadOnly); });
    }
    HRESULT SetIsReadOnly(bool value) override {
        return Guard([&] { DispInvoke(D(), DISPID_Supplier_SetState_IsReadOnly, value); });
    }
    HRESULT GetCart(IDispatch** v) override {
        return GuardOut(v, [&] { return DispObject(D(), DISPID_Supplier_GetState_Cart).Detach(); });
    }
    HRESULT GetOptionsPage(IDispatch** v) override {
        return GuardOut(v, [&] { return DispObject(D(), DISPID_Supplier_GetState_OptionsPage).Detach(); });
    }
    HRESULT GetFlagSet(uint8_t* v) override {
        // The reverse of SetArgument: the set comes back as an object, and ImportByteSet reads the
        // byte out of it. The temporary smart pointer keeps the object alive until that is done.
        return GuardOut(v, [&] { return ImportByteSet(DispUnknown(D(), DISPID_Supplier_GetState_FlagSet).Get()); });
    }
    HRESULT BackgroundSearchByKeyword(const char16_t* keywords, int32_t recordCount, int32_t startRecord,
                                      TSupplierSearchFilters filters, IDispatch* category, IDispatch* parametricFilters,
                                      TWindowHandle handle) override {
        return Guard([&] {
            // Positions 0 to 6 as InvokeSupplier reads them, with the filter set at 3 and the
            // handle at 6. The temporary from SetArgument lives until DispInvoke returns, so
            // passing its raw pointer is enough.
            DispInvoke(D(), DISPID_Supplier_BackgroundSearchByKeyword, Text(keywords), recordCount, startRecord,
                       SetArgument(filters).Get(), category, parametricFilters, handle);
        });
    }
    HRESULT BackgroundSearchBySupplierPartNumber(const char16_t* supplierPartNumber, TSkipOptionSet skipOptions,
                                                 TWindowHandle handle) override {
        return Guard([&] {
            // Three arguments: the text at 0, the wrapped skip options at 1 and the handle at 2.
            DispInvoke(D(), DISPID_Supplier_BackgroundSearchBySupplierPartNumber, Text(supplierPartNumber),
                       SetArgument(skipOptions).Get(), handle);
        });
    }
    HRESULT BackgroundSearchByManufacturerPartNumber(const char16_t* manufacturerPartNumber,
                                                     TWindowHandle handle) override {
        return Guard([&] {
            DispInvoke(D(), DISPID_Supplier_BackgroundSearchByManufacturerPartNumber, Text(manufacturerPartNumber),
                       handle);
        });
    }
    HRESULT BackgroundGetCategoryParameters(IDispatch* category, TWindowHandle handle) override {
        return Guard([&] { DispInvoke(D(), DISPID_Supplier_BackgroundGetCategoryParameters, category, handle); });
    }
    HRESULT SearchBySupplierPartNumber(const char16_t* supplierPartNumber, TSkipOptionSet skipOptions,
                                       ISupplierSourceRelationship** v) override {
        return GuardOut(v, [&] {
            return Typed<ISupplierSourceRelationship>(DispObject(D(), DISPID_Supplier_SearchBySupplierPartNumber,
                                                                 Text(supplierPartNumber),
                                                                 SetArgument(skipOptions).Get()));
        });
    }
    HRESULT SearchByManufacturerPartNumber(const char16_t* manufacturerPartNumber,
                                           ISupplierSearchResults** v) override {
        return GuardOut(v, [&] {
            return Typed<ISupplierSearchResults>(
                DispObject(D(), DISPID_Supplier_SearchByManufacturerPartNumber, Text(manufacturerPartNumber)));
        });
    }
    HRESULT SearchByKeyword(const char16_t* keywords, int32_t recordCount, int32_t startRecord,
                            TSupplierSearchFilters filters, IDispatch* category, IDispatch* parametricFilters,
                            ISupplierSearchResults** v) override {
        return GuardOut(v, [&] {
            // Six arguments, the background form without the handle. The answer is the results
            // object itself, which is why GuardOut is used here and Guard there.
            return Typed<ISupplierSearchResults>(DispObject(D(), DISPID_Supplier_SearchByKeyword, Text(keywords),
                                                            recordCount, startRecord, SetArgument(filters).Get(),
                                                            category, parametricFilters));
        });
    }
    HRESULT GetCategoryParameters(IDispatch* category, IDispatch** v) override {
        return GuardOut(v, [&] { return DispObject(D(), DISPID_Supplier_GetCategoryParameters, category).Detach(); });
    }
    HRESULT GetOrderPosition(int32_t* v) override {
        return GuardOut(v, [&] { return DispInteger(D(), DISPID_Supplier_GetState_OrderPosition); });
    }
    HRESULT SetOrderPosition(int32_t value) override {
        return Guard([&] { DispInvoke(D(), DISPID_Supplier_SetState_OrderPosition, value); });
    }
    HRESULT GetSearchUrl(const char16_t* text, BSTR* v) override {
        return GuardOut(v, [&] { return DispText(D(), DISPID_Supplier_GetSearchUrl, Text(text)); });
    }
};

} // namespace

// Makes a new proxy on each call and gives nil for an IID without a class here, such as that of a
// plain list. Keeping one proxy per object is left to the cache.
ole::ComPtr<IUnknown> CreateTypedProxy(const IID& iid, IDispatch* dispatch) {
    IUnknown* proxy = nullptr;
    if (iid == IID_ISupplier) {
        // The pointer is then held as IUnknown, so a caller that needs the typed interface asks
        // for it by QueryInterface, as Typed does.
        proxy = static_cast<ISupplier*>(new TSupplierProxy(dispatch));
    } else if (iid == IID_ISupplierSearchResults) {
        proxy = static_cast<ISupplierSearchResults*>(new TSearchResultsProxy(dispatch));
    } else if (iid == IID_ISupplierSourceRelationship) {
        proxy = static_cast<ISupplierSourceRelationship*>(new TSourceRelationshipProxy(dispatch));
    } else if (iid == IID_IItemParameter) {
        proxy = static_cast<IItemParameter*>(new TItemParameterProxy(dispatch));
    }
    // Attach takes over the reference a new object starts with instead of adding another; with nil
    // it gives an empty pointer.
    return ole::ComPtr<IUnknown>::Attach(proxy);
}

} // namespace kvnsdk
