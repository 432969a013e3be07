// The concrete half of the plug-in contract: a supplier whose searches go, one call at a time, to
// a search handler the concrete plug-in creates, and the result objects a search hands back.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "qzw/AbstractClasses.h"

namespace qzw {

// A declaration is enough for the unique_ptr return type below. Code that calls or destroys a
// handler must include SearchHandler.h, because the deleter of unique_ptr needs the complete
// class.
class TSupplierSearchHandler;

// A supplier brand of a plug-in. A concrete supplier names itself (FSourceName), creates its
// search handler and reacts to new options.
class TSupplier : public TAbstractSupplier {
public:
    explicit TSupplier(int32_t brandIndex);

    // The inline accessors of this class work on plain fields without a lock or a range check, so
    // callers on several threads have to take turns by their own means.
    bool GetState_Enabled() override { return FEnabled; }
    void SetState_Enabled(bool value) override { FEnabled = value; }
    // Nil means that there is no cart; a supplier that has one overrides this.
    TDispatchRef GetState_Cart() override { return nullptr; }
    TDispatchRef GetState_OptionsPage() override;
    // The empty set. It still reaches the caller as a wrapped set of one byte, not as a missing
    // result.
    uint8_t GetState_FlagSet() override { return 0; }
    void BackgroundSearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                   uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters,
                                   uint32_t handle) override;
    void BackgroundSearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                              uint32_t handle) override;
    void BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                                  uint32_t handle) override;
    void BackgroundGetCategoryParameters(TDispatchRef category, uint32_t handle) override;
    TDispatchRef SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions) override;
    TDispatchRef SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber) override;
    TDispatchRef SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                 uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters) override;
    TDispatchRef GetCategoryParameters(TDispatchRef category) override;
    int32_t GetState_OrderPosition() override { return FOrderPosition; }
    void SetState_OrderPosition(int32_t value) override { FOrderPosition = value; }
    bool GetState_IsReadOnly() override { return FIsReadOnly; }
    void SetState_IsReadOnly(bool value) override { FIsReadOnly = value; }
    std::u16string GetState_Options() override { return FOptions; }
    // Stores a new text and applies it; a non-empty text equal to the stored one changes nothing.
    void SetState_Options(const std::u16string& value) override;
    std::u16string GetState_SourceName() override { return FSourceName; }
    // Ignores the text and answers with an empty one, so a supplier with a search page has to
    // override this.
    std::u16string GetSearchUrl(const std::u16string&) override { return {}; }

protected:
    // A new handler for one search call.
    virtual std::unique_ptr<TSupplierSearchHandler> CreateSearchHandler() = 0;
    // Does nothing by default, so a supplier without options needs no override. An override must
    // bear being called again with an empty text, since SetState_Options passes over only a
    // repeated text that is not empty.
    virtual void ApplyOptions(const std::u16string&) {}

    // The inline setters do not consult this flag: Enabled and OrderPosition can still be changed
    // while it is true.
    bool FIsReadOnly = false;
    bool FEnabled = true;
    int32_t FOrderPosition = -1;
    std::u16string FOptions;
    // Returned as it stands by GetState_SourceName, so the concrete supplier has to fill it before
    // the object is handed out.
    std::u16string FSourceName;
};

// One result item without prices. The supplier name comes from the concrete item.
class TSupplierSourceRelationshipBase : public TAbstractSupplierSourceRelationship {
public:
    // A text with an attached integer: a price and its break quantity, a lead time and its quantity.
    using TTaggedText = std::pair<std::u16string, int32_t>;

    // Goes through the virtual GetState_SupplierName, which is still pure here. A concrete item
    // supplies that one method and both members then give the same text.
    std::u16string GetState_SupplierSource() override { return GetState_SupplierName(); }
    std::u16string GetState_SupplierPartNumber() override { return FSupplierPartNumber; }
    std::u16string GetState_ManufacturerName() override { return FManufacturerName; }
    std::u16string GetState_ManufacturerPartNumber() override { return FManufacturerPartNumber; }
    std::u16string GetState_RoHS() override { return FRoHS; }
    std::u16string GetState_Description() override { return FDescription; }
    std::u16string GetState_Category() override { return FCategory; }
    int32_t GetState_SupportingDocumentsIdsCount() override {
        return static_cast<int32_t>(FSupportingDocuments.size());
    }
    std::u16string GetState_SupportingDocumentIdAt(int32_t index) override;
    // A count of 0 tells a caller that there is no price index to ask for. The count and the three
    // price members below it belong together: a subclass with prices overrides all four, as
    // TSupplierSourceRelationship does, or count and index no longer agree.
    int32_t GetState_UnitPriceCount() override { return 0; }
    std::u16string GetState_UnitPrice(int32_t index) override;
    int32_t GetState_BreakQuantity(int32_t index) override;
    std::u16string GetState_UnitPriceForQuantity(int32_t) override { return {}; }
    int32_t GetState_QuantityInStock() override { return FQuantityOnHand; }
    int32_t GetState_ParametersCount() override { return static_cast<int32_t>(FParameters.size()); }
    // Entry `index` ("name=value") split at its first "=".
    TDispatchRef GetState_ParameterAt(int32_t index) override;
    TDispatchRef GetState_ParameterByName(const std::u16string& name) override;
    std::u16string GetState_ProductPhotoURL() override { return FProductPhotoURL; }
    std::u16string GetState_Currency() override { return FCurrency; }
    int32_t GetState_AvailabilityCount() override { return static_cast<int32_t>(FAvailability.size()); }
    int32_t GetState_AvailabilityQuantity(int32_t index) override;
    std::u16string GetState_AvailabilityLeadTime(int32_t index) override;

protected:
    // The concrete item fills these fields directly, and the text getters return copies of them. A
    // text that is left alone is answered as empty, except for the photo address.
    std::u16string FSupplierPartNumber;
    std::u16string FManufacturerName;
    std::u16string FManufacturerPartNumber;
    std::u16string FRoHS;
    std::u16string FDescription;
    std::u16string FCategory;
    std::vector<std::u16string> FSupportingDocuments;
    std::vector<std::u16string> FParameters; // "name=value"
    // The standard empty page, so an item without a photo still gives an address that a browser
    // can open.
    std::u16string FProductPhotoURL = u"about:blank";
    std::u16string FCurrency;
    // The text is the lead time and the integer its quantity: {u"4 weeks", 500} is one entry, with
    // the lead time "4 weeks" for 500 pieces.
    std::vector<TTaggedText> FAvailability;
    int32_t FQuantityOnHand = 0;
};

// A result item with prices.
class TSupplierSourceRelationship : public TSupplierSourceRelationshipBase {
public:
    // Counts price breaks, not distinct prices: two breaks with the same price text count as 2.
    int32_t GetState_UnitPriceCount() override { return static_cast<int32_t>(FPricing.size()); }
    std::u16string GetState_UnitPrice(int32_t index) override;
    int32_t GetState_BreakQuantity(int32_t index) override;
    // The price of the last break whose quantity is at most `quantity`; empty when none.
    std::u16string GetState_UnitPriceForQuantity(int32_t quantity) override;

protected:
    // The text is the price and the integer the break quantity. Keep the entries in ascending
    // order of quantity, because the lookup takes the last break that fits. With {"1.00", 1},
    // {"0.80", 10}, {"0.50", 100} a quantity of 50 gives "0.80" and 0 gives an empty text; with
    // the first two swapped, 50 would give "1.00".
    std::vector<TTaggedText> FPricing;
};

// Has no setters, so a parameter does not change once it is built. The unit is empty for each
// parameter, so a unit that the supplier sends has to stay part of the value text.
class TSupplierParameter : public TAbstractItemParameter {
public:
    TSupplierParameter(std::u16string name, std::u16string value) : FName(std::move(name)), FValue(std::move(value)) {}
    std::u16string GetState_Name() override { return FName; }
    std::u16string GetState_Value() override { return FValue; }
    std::u16string GetState_Unit() override { return {}; }

private:
    std::u16string FName;
    std::u16string FValue;
};

class TSupplierSearchStatistics : public TAbstractSupplierSearchStatistics {
public:
    explicit TSupplierSearchStatistics(std::u16string supplierName) : FSupplierName(std::move(supplierName)) {}
    int32_t GetState_RecordCount() override { return FRecordCount; }
    int32_t GetState_SearchResultCount() override { return FSearchResultCount; }
    std::u16string GetState_SupplierName() override { return FSupplierName; }
    // Takes over the reference without checking it: a nil or repeated category is stored and
    // counted too. Entries keep the order in which they were added.
    void AddCategory(TDispatchRef category) override { FCategories.push_back(std::move(category)); }
    int32_t GetState_CategoryCount() override { return static_cast<int32_t>(FCategories.size()); }
    TDispatchRef GetState_CategoryAt(int32_t index) override;
    TDispatchRef GetState_CategoryByName(const std::u16string& name) override;
    int32_t GetState_ElapsedTime() override { return FElapsedTime; }
    void SetState_ElapsedTime(int32_t value) override { FElapsedTime = value; }
    void SetState_RecordCount(int32_t value) override { FRecordCount = value; }
    // The counters are independent of each other and of the stored categories; whoever runs the
    // search has to set each of them.
    void SetState_SearchResultCount(int32_t value) override { FSearchResultCount = value; }

private:
    std::vector<TDispatchRef> FCategories;
    int32_t FElapsedTime = 0;
    int32_t FRecordCount = 0;
    int32_t FSearchResultCount = 0;
    std::u16string FSupplierName;
};

// Both texts are fixed at construction, so the object can be shared by several holders without one
// changing it for the others.
class TSupplierSearchError : public TAbstractSupplierSearchError {
public:
    TSupplierSearchError(std::u16string message, std::u16string supplierName)
        : FErrorMessage(std::move(message)), FSupplierName(std::move(supplierName)) {}
    std::u16string ErrorMessage() override { return FErrorMessage; }
    std::u16string SupplierName() override { return FSupplierName; }

private:
    std::u16string FErrorMessage;
    std::u16string FSupplierName;
};

// The interface list of the platform: a lockable list of interface references.
class TSDKInterfaceList : public TAbstractInterfaceList {
public:
    TDispatchRef Get(int32_t index) override;
    int32_t GetCapacity() override;
    int32_t GetCount() override;
    void Put(int32_t index, ole::ComPtr<IUnknown> item) override;
    void SetCapacity(int32_t value) override;
    void SetCount(int32_t value) override;
    void Clear() override;
    void Delete(int32_t index) override;
    void Exchange(int32_t index1, int32_t index2) override;
    TDispatchRef First() override;
    int32_t IndexOf(ole::ComPtr<IUnknown> item) override;
    int32_t Add(ole::ComPtr<IUnknown> item) override;
    void Insert(int32_t index, ole::ComPtr<IUnknown> item) override;
    TDispatchRef Last() override;
    int32_t Remove(ole::ComPtr<IUnknown> item) override;
    // The mutex is recursive: a thread that holds the list can lock it again without blocking
    // itself, and must then unlock it as many times. A std mutex has to be released by the thread
    // that locked it, so both calls must come in on the same thread.
    void Lock() override { FLock.lock(); }
    void Unlock() override { FLock.unlock(); }

protected:
    // Entry `index` as IUnknown; raises for an index outside the list.
    ole::ComPtr<IUnknown> Entry(int32_t index);

private:
    // Bridges the signed index of a dispatch call and the unsigned one of the vector. A plain cast
    // would turn -1 into the largest size_t.
    size_t Checked(int32_t index, size_t size) const;

    std::recursive_mutex FLock;
    // Holds one reference for each entry that is not nil and gives it up when the entry is
    // overwritten or erased, or when the list is destroyed.
    std::vector<ole::ComPtr<IUnknown>> FInterfaceList;
};

// The result set of a search.
class TSupplierSearchResults : public TSDKInterfaceList {
public:
    // Entry `index` when it is a result item, else nil.
    virtual TDispatchRef GetSourceRelationship(int32_t index);
    // Nil until an error has been set. The error is held beside the list entries, so it does not
    // add to the number of items.
    virtual TDispatchRef GetSearchError() { return FSearchError; }
    virtual TDispatchRef GetSearchStatistics() { return FSearchStatistics; }
    // Replaces the earlier error and releases the reference to it; passing nil clears the error.
    virtual void SetSearchError(TDispatchRef error) { FSearchError = std::move(error); }
    virtual void SetSearchStatistics(TDispatchRef statistics) { FSearchStatistics = std::move(statistics); }

protected:
    // Overridden because the five members above are not among the ids that
    // TAbstractInterfaceList::InvokeMember knows.
    bool InvokeMember(DISPID id, const TInvokeArgs& args, TInvokeResult& result) override;
    bool AcceptsInterfaceName(std::u16string_view name) const override;

private:
    TDispatchRef FSearchError;
    TDispatchRef FSearchStatistics;
};

// Creates a plug-in object with its first reference (every ComObject starts at one).
template <class T, class... A>
ole::ComPtr<T> MakeObject(A&&... args) {
    // Attach takes over the reference that the new object already has. A ComPtr that added its
    // own, as in AsDispatch, would leave the count at 2 with one owner, and the object would never
    // be freed.
    return ole::ComPtr<T>::Attach(new T(std::forward<A>(args)...));
}

} // namespace qzw
