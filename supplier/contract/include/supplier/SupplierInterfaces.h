// The typed faces of a plug-in's supplier objects, as the supplier system calls them. The platform
// SDK library makes them over the plug-in's dispatch objects; each method reaches the dispatch
// member of the same name by its fixed DISPID. Every method answers an HRESULT; texts come back
// as BSTRs the caller owns, objects with a reference the caller owns.
// Threads: the interfaces take no lock; a caller uses an object from one thread at a time unless
// the object's implementation says more, and only the reference counts may be changed from any
// thread.
#pragma once

#include <cstdint>

#include <ole/ole.h>

namespace supplier {

// {42851483-F361-48B1-94E7-E206CC672F66}
constexpr IID IID_ISupplier{0x42851483, 0xF361, 0x48B1, {0x94, 0xE7, 0xE2, 0x06, 0xCC, 0x67, 0x2F, 0x66}};
// {AA500CCE-6367-4369-8D68-092541CE8F02}
constexpr IID IID_ISupplierSearchResults{0xAA500CCE, 0x6367, 0x4369, {0x8D, 0x68, 0x09, 0x25, 0x41, 0xCE, 0x8F, 0x02}};
// {C127246C-2348-4F30-AE94-88E180FA43CD}
constexpr IID IID_ISupplierSourceRelationship{
    0xC127246C, 0x2348, 0x4F30, {0xAE, 0x94, 0x88, 0xE1, 0x80, 0xFA, 0x43, 0xCD}};
// {CC971B47-C3D3-4868-AFB6-9EF5DA650C04}
constexpr IID IID_IItemParameter{0xCC971B47, 0xC3D3, 0x4868, {0xAF, 0xB6, 0x9E, 0xF5, 0xDA, 0x65, 0x0C, 0x04}};
// {285DEA8A-B865-11D1-AAA7-00C04FB17A72}
constexpr IID IID_IInterfaceList{0x285DEA8A, 0xB865, 0x11D1, {0xAA, 0xA7, 0x00, 0xC0, 0x4F, 0xB1, 0x7A, 0x72}};
// {0E5732AF-C889-40A2-8A49-E48C111E4356}
constexpr IID IID_ISupplierSearchError{0x0E5732AF, 0xC889, 0x40A2, {0x8A, 0x49, 0xE4, 0x8C, 0x11, 0x1E, 0x43, 0x56}};
// {26E70BB1-E21F-44DE-9A2D-9E3720915065}
constexpr IID IID_ISupplierSearchStatistics{
    0x26E70BB1, 0xE21F, 0x44DE, {0x9A, 0x2D, 0x9E, 0x37, 0x20, 0x91, 0x50, 0x65}};

// One-byte sets passed on to the suppliers unchanged (bit n = member of ordinal n).
using TSkipOptionSet = uint8_t;
using TSupplierSearchFilters = uint8_t;
// A window handle; 0 for none.
using TWindowHandle = int64_t;

// Callers reach these methods by vtable position, so their order is part of the contract: IUnknown
// fills slots 0 to 2, then GetName is 3, GetValue 4 and GetUnit 5. Inserting or moving a method,
// here or in the interfaces below, shifts the later slots and makes code built against the old
// order run the wrong method.
struct IItemParameter : IUnknown {
    // Ties the type to its IID, so generic code can ask for the interface by naming the type
    // alone.
    static constexpr const IID& iid = IID_IItemParameter;
    virtual HRESULT GetName(BSTR* value) = 0;
    // The value is text even when it stands for a number; a caller that computes with it has to
    // parse it.
    virtual HRESULT GetValue(BSTR* value) = 0;
    virtual HRESULT GetUnit(BSTR* value) = 0;

protected:
    // Protected so that nobody can delete an object through an interface pointer; it goes away
    // through Release. Declared without virtual, it adds no vtable slot of its own.
    ~IItemParameter() = default;
};

// Lists inside an item are flattened into a count method and methods that take an index, so
// reading them in full takes one call for the count and more for each entry. Quantities are 32-bit
// integers, while prices and lead times are text.
struct ISupplierSourceRelationship : IUnknown {
    static constexpr const IID& iid = IID_ISupplierSourceRelationship;
    virtual HRESULT GetSupplierName(BSTR* value) = 0;
    virtual HRESULT GetSupplierSource(BSTR* value) = 0;
    virtual HRESULT GetSupplierPartNumber(BSTR* value) = 0;
    virtual HRESULT GetManufacturerName(BSTR* value) = 0;
    virtual HRESULT GetManufacturerPartNumber(BSTR* value) = 0;
    virtual HRESULT GetRoHS(BSTR* value) = 0;
    virtual HRESULT GetSupportingDocumentsIdsCount(int32_t* count) = 0;
    virtual HRESULT GetSupportingDocumentIdAt(int32_t index, BSTR* value) = 0;
    virtual HRESULT GetDescription(BSTR* value) = 0;
    virtual HRESULT GetCategory(BSTR* value) = 0;
    virtual HRESULT GetUnitPriceCount(int32_t* count) = 0;
    virtual HRESULT GetUnitPrice(int32_t index, BSTR* value) = 0;
    virtual HRESULT GetBreakQuantity(int32_t index, int32_t* quantity) = 0;
    virtual HRESULT GetUnitPriceForQuantity(int32_t quantity, BSTR* value) = 0;
    virtual HRESULT GetQuantityInStock(int32_t* quantity) = 0;
    virtual HRESULT GetParametersCount(int32_t* count) = 0;
    virtual HRESULT GetParameterAt(int32_t index, IItemParameter** parameter) = 0;
    // The name is borrowed for the call and carries no length, so it ends at its first zero
    // character.
    virtual HRESULT GetParameterByName(const char16_t* name, IItemParameter** parameter) = 0;
    virtual HRESULT GetProductPhotoURL(BSTR* value) = 0;
    virtual HRESULT GetCurrency(BSTR* value) = 0;
    virtual HRESULT GetAvailabilityCount(int32_t* count) = 0;
    virtual HRESULT GetAvailabilityQuantity(int32_t index, int32_t* quantity) = 0;
    virtual HRESULT GetAvailabilityLeadTime(int32_t index, BSTR* value) = 0;

protected:
    ~ISupplierSourceRelationship() = default;
};

// The platform's list of interface references.
struct IInterfaceList : IUnknown {
    static constexpr const IID& iid = IID_IInterfaceList;
    // This and the sixteen methods after it take slots 3 to 19. ISupplierSearchResults inherits
    // them, so a method added to the list would move that interface's own methods as well.
    virtual HRESULT Get(int32_t index, IUnknown** item) = 0;
    virtual HRESULT GetCapacity(int32_t* capacity) = 0;
    virtual HRESULT GetCount(int32_t* count) = 0;
    virtual HRESULT Put(int32_t index, IUnknown* item) = 0;
    virtual HRESULT SetCapacity(int32_t capacity) = 0;
    virtual HRESULT SetCount(int32_t count) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT Delete(int32_t index) = 0;
    virtual HRESULT Exchange(int32_t index1, int32_t index2) = 0;
    virtual HRESULT First(IUnknown** item) = 0;
    virtual HRESULT IndexOf(IUnknown* item, int32_t* index) = 0;
    // The HRESULT takes up the return value, so the position comes back through index, as it does
    // for IndexOf and Remove.
    virtual HRESULT Add(IUnknown* item, int32_t* index) = 0;
    virtual HRESULT Insert(int32_t index, IUnknown* item) = 0;
    virtual HRESULT Last(IUnknown** item) = 0;
    virtual HRESULT Remove(IUnknown* item, int32_t* index) = 0;
    // Nothing here unlocks by itself at the end of a scope, so a caller that locks has to reach
    // Unlock on its error paths too.
    virtual HRESULT Lock() = 0;
    virtual HRESULT Unlock() = 0;

protected:
    ~IInterfaceList() = default;
};

// Deriving from the list lets one pointer serve both for walking the entries and for reading them
// as results. The five methods added here take slots 20 to 24.
struct ISupplierSearchResults : IInterfaceList {
    // Hides the iid inherited from IInterfaceList. Without this line the type would report the
    // list's IID, and a query by type would ask for the wrong interface.
    static constexpr const IID& iid = IID_ISupplierSearchResults;
    // nil when entry `index` is no result item.
    virtual HRESULT GetSourceRelationship(int32_t index, ISupplierSourceRelationship** item) = 0;
    // The error and the statistics are handed over as IDispatch, not as a typed face; their
    // members are called by the DISPID_Error and DISPID_Statistics numbers.
    virtual HRESULT GetSearchError(IDispatch** error) = 0;
    virtual HRESULT GetSearchStatistics(IDispatch** statistics) = 0;
    virtual HRESULT SetSearchError(IDispatch* error) = 0;
    virtual HRESULT SetSearchStatistics(IDispatch* statistics) = 0;

protected:
    ~ISupplierSearchResults() = default;
};

// Each search comes in two forms: the background methods take a window handle and have no out
// parameter, so their HRESULT carries no search result, while the other forms return what they
// found through the last parameter.
struct ISupplier : IUnknown {
    static constexpr const IID& iid = IID_ISupplier;
    virtual HRESULT GetSourceName(BSTR* value) = 0;
    // A C++ bool, not the 16-bit VARIANT_BOOL of the dispatch side, so the two pointer types must
    // not be exchanged.
    virtual HRESULT GetEnabled(bool* value) = 0;
    virtual HRESULT SetEnabled(bool value) = 0;
    virtual HRESULT GetOptions(BSTR* value) = 0;
    virtual HRESULT SetOptions(const char16_t* value) = 0;
    virtual HRESULT GetIsReadOnly(bool* value) = 0;
    virtual HRESULT SetIsReadOnly(bool value) = 0;
    virtual HRESULT GetCart(IDispatch** cart) = 0;
    virtual HRESULT GetOptionsPage(IDispatch** page) = 0;
    virtual HRESULT GetFlagSet(uint8_t* flags) = 0;
    // The handle is 64 bits wide here, but TInvokeArgs::Handle keeps the low 32 bits: 0x100000010
    // would arrive as 0x10.
    virtual HRESULT BackgroundSearchByKeyword(const char16_t* keywords, int32_t recordCount, int32_t startRecord,
                                              TSupplierSearchFilters filters, IDispatch* category,
                                              IDispatch* parametricFilters, TWindowHandle handle) = 0;
    // The options are a bit set, not an ordinal: members 0 and 2 together are passed as 5. One
    // byte leaves room for ordinals 0 to 7.
    virtual HRESULT BackgroundSearchBySupplierPartNumber(const char16_t* supplierPartNumber, TSkipOptionSet skipOptions,
                                                         TWindowHandle handle) = 0;
    virtual HRESULT BackgroundSearchByManufacturerPartNumber(const char16_t* manufacturerPartNumber,
                                                             TWindowHandle handle) = 0;
    virtual HRESULT BackgroundGetCategoryParameters(IDispatch* category, TWindowHandle handle) = 0;
    // Yields a single item, whereas the manufacturer part number and keyword searches yield a
    // result list.
    virtual HRESULT SearchBySupplierPartNumber(const char16_t* supplierPartNumber, TSkipOptionSet skipOptions,
                                               ISupplierSourceRelationship** item) = 0;
    virtual HRESULT SearchByManufacturerPartNumber(const char16_t* manufacturerPartNumber,
                                                   ISupplierSearchResults** results) = 0;
    // The first six parameters match those of BackgroundSearchByKeyword in order and type; only
    // the last differs, a result list in place of the handle.
    virtual HRESULT SearchByKeyword(const char16_t* keywords, int32_t recordCount, int32_t startRecord,
                                    TSupplierSearchFilters filters, IDispatch* category, IDispatch* parametricFilters,
                                    ISupplierSearchResults** results) = 0;
    virtual HRESULT GetCategoryParameters(IDispatch* category, IDispatch** parameters) = 0;
    virtual HRESULT GetOrderPosition(int32_t* position) = 0;
    virtual HRESULT SetOrderPosition(int32_t position) = 0;
    virtual HRESULT GetSearchUrl(const char16_t* text, BSTR* url) = 0;

protected:
    ~ISupplier() = default;
};

} // namespace supplier
