// The abstract classes of the plug-in side of the supplier contract: each decodes Invoke for its
// dispatch interface by fixed DISPID and calls the virtual member of the concrete class. Type
// information and name lookup are not served (E_NOTIMPL); an unlisted DISPID answers E_NOTIMPL;
// a member that raises makes Invoke answer DISP_E_EXCEPTION with the message in EXCEPINFO.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <ole/ole.h>
#include <supplier/DispAdapter.h>

#include <supplier/InvokeArgs.h>

namespace qzw {

using TDispatchRef = ole::ComPtr<IDispatch>;
using supplier::TInvokeArgs;
using supplier::TInvokeResult;

// Base of every plug-in object: IDispatch and IDispAdapter.
class TAbstractSupportService : public ole::ComObject<IDispatch, supplier::IDispAdapter> {
public:
    // None of these three writes its out parameters, so a caller must go by the HRESULT and not by
    // a count or ids it passed in.
    HRESULT GetTypeInfoCount(uint32_t* count) override;
    HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID lcid, DISPID* ids) override;
    // Final, so that all plug-in objects share one place where exceptions become HRESULTs. A
    // subclass adds members by overriding InvokeMember, which gets the arguments and the result
    // already wrapped.
    HRESULT Invoke(DISPID member, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, uint32_t* argErr) final;
    // The same question can come through Invoke with DISPID_SupportsInterface. Both ways end in
    // AcceptsInterfaceName, so overriding that one method keeps the two answers equal.
    HRESULT SupportsInterface(const char16_t* name, uint8_t* result) final;

    // This object's IDispatch with a new reference.
    TDispatchRef AsDispatch() { return TDispatchRef(static_cast<IDispatch*>(this)); }

protected:
    // Performs member `id`; false when the class and its ancestors do not list it.
    virtual bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result);
    // Whether the class or one of its ancestors accepts the interface name (ASCII case ignored).
    virtual bool AcceptsInterfaceName(std::u16string_view name) const;
};

// ASCII case-insensitive comparison of interface and supplier names.
bool SameText(std::u16string_view a, std::u16string_view b);

// A list addressed by a signed 32-bit position. Items come in as IUnknown but go out as IDispatch,
// so an implementation has to obtain the second interface from what it stored.
class TAbstractInterfaceList : public TAbstractSupportService {
public:
    virtual TDispatchRef Get(int32_t index) = 0;
    virtual int32_t GetCapacity() = 0;
    virtual int32_t GetCount() = 0;
    // The item arrives as a ComPtr by value: the callee holds its own reference and can move it
    // into storage without counting again.
    virtual void Put(int32_t index, ole::ComPtr<IUnknown> item) = 0;
    virtual void SetCapacity(int32_t value) = 0;
    virtual void SetCount(int32_t value) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int32_t index) = 0;
    virtual void Exchange(int32_t index1, int32_t index2) = 0;
    virtual TDispatchRef First() = 0;
    virtual int32_t IndexOf(ole::ComPtr<IUnknown> item) = 0;
    virtual int32_t Add(ole::ComPtr<IUnknown> item) = 0;
    virtual void Insert(int32_t index, ole::ComPtr<IUnknown> item) = 0;
    virtual TDispatchRef Last() = 0;
    virtual int32_t Remove(ole::ComPtr<IUnknown> item) = 0;
    // Lock and Unlock arrive as two separate Invoke calls and nothing in this contract pairs them.
    // The caller has to send one Unlock for each Lock, also when the work in between failed.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

// Name, value and unit all cross the boundary as text, so a reader that needs a number has to
// parse it. The contract has no setters; the concrete class decides how the texts get in.
class TAbstractItemParameter : public TAbstractSupportService {
public:
    virtual std::u16string GetState_Name() = 0;
    virtual std::u16string GetState_Value() = 0;
    virtual std::u16string GetState_Unit() = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

// The general half of a result item. Document ids are not sent as a collection: the caller asks
// for the count and then fetches one id per call.
class TAbstractSourceRelationship : public TAbstractSupportService {
public:
    virtual std::u16string GetState_SupplierName() = 0;
    virtual std::u16string GetState_SupplierPartNumber() = 0;
    virtual std::u16string GetState_ManufacturerName() = 0;
    virtual std::u16string GetState_ManufacturerPartNumber() = 0;
    virtual std::u16string GetState_RoHS() = 0;
    virtual int32_t GetState_SupportingDocumentsIdsCount() = 0;
    // InvokeMember passes the index on unchecked, so the implementation has to deal with one
    // outside the count. The same holds for the other members that take an index.
    virtual std::u16string GetState_SupportingDocumentIdAt(int32_t index) = 0;
    virtual std::u16string GetState_SupplierSource() = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

// Adds prices, stock, parameters and availability to the general item. One object answers the
// DISPIDs and the interface names of both classes, because each override here falls back to the
// parent's.
class TAbstractSupplierSourceRelationship : public TAbstractSourceRelationship {
public:
    virtual std::u16string GetState_Description() = 0;
    virtual std::u16string GetState_Category() = 0;
    // This count bounds the index of GetState_UnitPrice and GetState_BreakQuantity, and what those
    // two return for the same index belongs together.
    virtual int32_t GetState_UnitPriceCount() = 0;
    virtual std::u16string GetState_UnitPrice(int32_t index) = 0;
    virtual int32_t GetState_BreakQuantity(int32_t index) = 0;
    // Takes an order quantity, not an index. Prices are texts, and their currency has to be asked
    // for separately with GetState_Currency.
    virtual std::u16string GetState_UnitPriceForQuantity(int32_t quantity) = 0;
    virtual int32_t GetState_QuantityInStock() = 0;
    virtual int32_t GetState_ParametersCount() = 0;
    virtual TDispatchRef GetState_ParameterAt(int32_t index) = 0;
    virtual TDispatchRef GetState_ParameterByName(const std::u16string& name) = 0;
    virtual std::u16string GetState_ProductPhotoURL() = 0;
    virtual std::u16string GetState_Currency() = 0;
    // Works like the price members: quantity and lead time of the same index form one entry.
    virtual int32_t GetState_AvailabilityCount() = 0;
    virtual int32_t GetState_AvailabilityQuantity(int32_t index) = 0;
    virtual std::u16string GetState_AvailabilityLeadTime(int32_t index) = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

// A failed search described as an object, which can be kept with a result set
// (TSupplierSearchResults::SetSearchError) instead of ending the call with a failing HRESULT.
class TAbstractSupplierSearchError : public TAbstractSupportService {
public:
    virtual std::u16string ErrorMessage() = 0;
    virtual std::u16string SupplierName() = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

// Can be filled piece by piece through the same interface it is read by. The supplier name has no
// setter, and categories can be added but not removed.
class TAbstractSupplierSearchStatistics : public TAbstractSupportService {
public:
    virtual int32_t GetState_RecordCount() = 0;
    virtual int32_t GetState_SearchResultCount() = 0;
    virtual std::u16string GetState_SupplierName() = 0;
    virtual void AddCategory(TDispatchRef category) = 0;
    virtual int32_t GetState_CategoryCount() = 0;
    virtual TDispatchRef GetState_CategoryAt(int32_t index) = 0;
    virtual TDispatchRef GetState_CategoryByName(const std::u16string& name) = 0;
    // In milliseconds, the unit of TickCount in SearchHandler.h.
    virtual int32_t GetState_ElapsedTime() = 0;
    virtual void SetState_ElapsedTime(int32_t value) = 0;
    virtual void SetState_RecordCount(int32_t value) = 0;
    virtual void SetState_SearchResultCount(int32_t value) = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

// Each kind of search exists twice: a direct form that returns an object, and a Background form
// that returns nothing and takes a window handle as an extra last argument. The other parameters
// are the same in both, so a changed signature has to be changed in its twin and in the argument
// positions that InvokeMember reads.
class TAbstractSupplier : public TAbstractSupportService {
public:
    virtual bool GetState_Enabled() = 0;
    virtual void SetState_Enabled(bool value) = 0;
    virtual TDispatchRef GetState_Cart() = 0;
    virtual TDispatchRef GetState_OptionsPage() = 0;
    // A set of flags in one byte. InvokeMember sends it out wrapped in an interface, not as an
    // integer.
    virtual uint8_t GetState_FlagSet() = 0;
    // The handle has 32 bits here, while the search handler takes a winmsg::HWND; 0 stands for no
    // window.
    virtual void BackgroundSearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                           uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters,
                                           uint32_t handle) = 0;
    virtual void BackgroundSearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                                      uint32_t handle) = 0;
    virtual void BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                                          uint32_t handle) = 0;
    virtual void BackgroundGetCategoryParameters(TDispatchRef category, uint32_t handle) = 0;
    virtual TDispatchRef SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions) = 0;
    virtual TDispatchRef SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber) = 0;
    virtual TDispatchRef SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                         uint8_t searchFilters, TDispatchRef category,
                                         TDispatchRef parametricFilters) = 0;
    virtual TDispatchRef GetCategoryParameters(TDispatchRef category) = 0;
    virtual int32_t GetState_OrderPosition() = 0;
    virtual void SetState_OrderPosition(int32_t value) = 0;
    virtual bool GetState_IsReadOnly() = 0;
    virtual void SetState_IsReadOnly(bool value) = 0;
    // The contract fixes no format for this text. Its meaning lies with the concrete supplier,
    // which receives it in TSupplier::ApplyOptions.
    virtual std::u16string GetState_Options() = 0;
    virtual void SetState_Options(const std::u16string& value) = 0;
    virtual std::u16string GetState_SourceName() = 0;
    virtual std::u16string GetSearchUrl(const std::u16string& text) = 0;

protected:
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;
};

} // namespace qzw
