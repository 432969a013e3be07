/*
 * Implements the supplier object that callers reach by dispatch ids, along with the items,
 * statistics and lists it answers with. Each search creates a handler for that one call; the
 * Background variants pass the window handle on, while the others pass 0 and return what the
 * handler stored in its out parameter. Results are collected in an interface list whose operations
 * each hold FLock, and some of them call others while holding it, so the lock must allow its owner
 * to enter again. The result set extends that list with source relationships, a search error and
 * statistics, and routes ids it does not know to the list.
 */
#include "qzw/Supplier.h"

#include <algorithm>
#include <stdexcept>

#include <supplier/DispAdapter.h>
#include <supplier/DispCall.h>
#include <supplier/DispIds.h>

#include "qzw/SearchHandler.h"

namespace qzw {

using namespace supplier;

namespace {

// Being noreturn, this lets functions that return a value consist of this call alone, as the base
// price getters do.
[[noreturn]] void IndexError(int32_t index) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

// Answers a reference into the list, so it is good only while the list is unchanged. Both ends are
// checked: with three entries, 0 to 2 pass, while -1 and 3 throw.
template <class T>
const T& At(const std::vector<T>& list, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        IndexError(index);
    return list[static_cast<size_t>(index)];
}

} // namespace

// --- TSupplier ---

TSupplier::TSupplier(int32_t) {}

// The base has no page to give and throws rather than answering null, so a caller by Invoke gets
// an exception result.
TDispatchRef TSupplier::GetState_OptionsPage() { throw std::logic_error("The supplier has no options page"); }

// A repeated text is ignored unless it is empty; an empty text is applied every time. The sequence
// a=1, a=1, empty, empty, b=2 therefore reaches ApplyOptions four times. The text is stored first,
// so ApplyOptions already finds the new value in FOptions.
void TSupplier::SetState_Options(const std::u16string& value) {
    if (value == FOptions && !value.empty())
        return;
    FOptions = value;
    ApplyOptions(value);
}

// No thread is started here. The handler is a temporary destroyed at the end of the statement, so
// a search must not leave work behind that still uses it.
void TSupplier::BackgroundSearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                          uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters,
                                          uint32_t handle) {
    CreateSearchHandler()->BackgroundSearchByKeyword(keywords, recordCount, startRecord, searchFilters,
                                                     std::move(category), std::move(parametricFilters), handle);
}

void TSupplier::BackgroundSearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions,
                                                     uint32_t handle) {
    CreateSearchHandler()->BackgroundSearchBySupplierPartNumber(supplierPartNumber, skipOptions, handle);
}

void TSupplier::BackgroundSearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber,
                                                         uint32_t handle) {
    CreateSearchHandler()->BackgroundSearchByManufacturerPartNumber(manufacturerPartNumber, handle);
}

void TSupplier::BackgroundGetCategoryParameters(TDispatchRef category, uint32_t handle) {
    CreateSearchHandler()->BackgroundGetCategoryParameters(std::move(category), handle);
}

// Handle 0 means no window, so nothing is posted and the item comes back through the out
// parameter. It stays null when the handler sets nothing, and an exception from the search passes
// through to the caller.
TDispatchRef TSupplier::SearchBySupplierPartNumber(const std::u16string& supplierPartNumber, uint8_t skipOptions) {
    TDispatchRef item;
    CreateSearchHandler()->SearchBySupplierPartNumber(supplierPartNumber, skipOptions, item, 0);
    return item;
}

TDispatchRef TSupplier::SearchByManufacturerPartNumber(const std::u16string& manufacturerPartNumber) {
    TDispatchRef results;
    CreateSearchHandler()->SearchByManufacturerPartNumber(manufacturerPartNumber, 0, results);
    return results;
}

TDispatchRef TSupplier::SearchByKeyword(const std::u16string& keywords, int32_t recordCount, int32_t startRecord,
                                        uint8_t searchFilters, TDispatchRef category, TDispatchRef parametricFilters) {
    TDispatchRef results;
    CreateSearchHandler()->SearchByKeyword(keywords, recordCount, startRecord, searchFilters, std::move(category),
                                           std::move(parametricFilters), 0, results);
    return results;
}

// The category is moved on to the handler, which becomes the holder of this reference.
TDispatchRef TSupplier::GetCategoryParameters(TDispatchRef category) {
    TDispatchRef parameters;
    CreateSearchHandler()->GetCategoryParameters(std::move(category), 0, parameters);
    return parameters;
}

// --- result items ---

std::u16string TSupplierSourceRelationshipBase::GetState_SupportingDocumentIdAt(int32_t index) {
    return At(FSupportingDocuments, index);
}

// The base has no price table, so every index is out of range. TSupplierSourceRelationship
// overrides both getters with its FPricing list.
std::u16string TSupplierSourceRelationshipBase::GetState_UnitPrice(int32_t index) { IndexError(index); }
int32_t TSupplierSourceRelationshipBase::GetState_BreakQuantity(int32_t index) { IndexError(index); }

// Parameters are stored as name=value text and turned into a new object at each call. Only the
// first equals sign splits: "a=b=c" gives the name "a" and the value "b=c".
TDispatchRef TSupplierSourceRelationshipBase::GetState_ParameterAt(int32_t index) {
    const std::u16string& entry = At(FParameters, index);
    size_t eq = entry.find(u'=');
    // Without an equals sign eq is npos, so the whole entry becomes the name and the value is left
    // empty.
    std::u16string name = entry.substr(0, eq);
    std::u16string value = eq == std::u16string::npos ? std::u16string() : entry.substr(eq + 1);
    return MakeObject<TSupplierParameter>(std::move(name), std::move(value))->AsDispatch();
}

// The first entry whose name matches wins, ignoring case, and no match gives null rather than an
// exception. The comparison works on views, so an object is built only for the hit.
TDispatchRef TSupplierSourceRelationshipBase::GetState_ParameterByName(const std::u16string& name) {
    for (size_t i = 0; i < FParameters.size(); ++i) {
        std::u16string_view entry = FParameters[i];
        if (SameText(entry.substr(0, entry.find(u'=')), name))
            return GetState_ParameterAt(static_cast<int32_t>(i));
    }
    return nullptr;
}

// An availability entry is a pair with the lead time first and the quantity second. The price
// breaks are laid out alike, with the price text first and the break quantity second.
int32_t TSupplierSourceRelationshipBase::GetState_AvailabilityQuantity(int32_t index) {
    return At(FAvailability, index).second;
}

std::u16string TSupplierSourceRelationshipBase::GetState_AvailabilityLeadTime(int32_t index) {
    return At(FAvailability, index).first;
}

std::u16string TSupplierSourceRelationship::GetState_UnitPrice(int32_t index) { return At(FPricing, index).first; }

int32_t TSupplierSourceRelationship::GetState_BreakQuantity(int32_t index) { return At(FPricing, index).second; }

// Walks from the last break down and takes the first one the quantity reaches, so FPricing must be
// sorted by ascending break quantity. With breaks 1, 10 and 100, a quantity of 5 passes over 100
// and 10 and gets the price for 1. A quantity below the lowest break gets an empty text.
std::u16string TSupplierSourceRelationship::GetState_UnitPriceForQuantity(int32_t quantity) {
    for (auto it = FPricing.rbegin(); it != FPricing.rend(); ++it)
        if (it->second <= quantity)
            return it->first;
    return {};
}

// --- statistics ---

TDispatchRef TSupplierSearchStatistics::GetState_CategoryAt(int32_t index) { return At(FCategories, index); }

TDispatchRef TSupplierSearchStatistics::GetState_CategoryByName(const std::u16string& name) {
    for (const auto& category : FCategories) {
        if (!category)
            continue;
        // The category's name member is found by name; a category that answers no names is passed over.
        std::u16string member = u"GetState_Name";
        // GetIDsOfNames takes pointers to writable characters, hence the local string instead of a
        // literal.
        char16_t* names[] = {member.data()};
        DISPID id = DISPID_UNKNOWN;
        if (category->GetIDsOfNames(IID_NULL, names, 1, 0, &id) != S_OK)
            continue;
        // The text comes back as a BSTR that the caller owns; attaching it frees it at the end of
        // each round.
        ole::Bstr categoryName = ole::Bstr::Attach(DispText(category.Get(), id));
        if (SameText(categoryName.View(), name))
            return category;
    }
    return nullptr;
}

// --- interface list ---

size_t TSDKInterfaceList::Checked(int32_t index, size_t size) const {
    // The size is passed in so that Insert can allow one position more. The caller must hold FLock
    // from reading the size until it has used the index, or the check may no longer hold.
    if (index < 0 || static_cast<size_t>(index) >= size)
        IndexError(index);
    return static_cast<size_t>(index);
}

// Returns a counted copy taken under the lock, so the object stays alive even if another thread
// removes the entry right afterwards.
ole::ComPtr<IUnknown> TSDKInterfaceList::Entry(int32_t index) {
    std::lock_guard lock(FLock);
    return FInterfaceList[Checked(index, FInterfaceList.size())];
}

namespace {
TDispatchRef AsDispatchOrNil(const ole::ComPtr<IUnknown>& entry) {
    TDispatchRef dispatch;
    // A null entry, or one that offers no IDispatch, comes out as null instead of an error.
    if (entry)
        entry.As(dispatch);
    return dispatch;
}
} // namespace

TDispatchRef TSDKInterfaceList::Get(int32_t index) { return AsDispatchOrNil(Entry(index)); }

int32_t TSDKInterfaceList::GetCapacity() {
    std::lock_guard lock(FLock);
    return static_cast<int32_t>(FInterfaceList.capacity());
}

int32_t TSDKInterfaceList::GetCount() {
    std::lock_guard lock(FLock);
    return static_cast<int32_t>(FInterfaceList.size());
}

void TSDKInterfaceList::Put(int32_t index, ole::ComPtr<IUnknown> item) {
    std::lock_guard lock(FLock);
    FInterfaceList[Checked(index, FInterfaceList.size())] = std::move(item);
}

// reserve only ever grows the storage: after 10, asking for 4 leaves the capacity as it is.
// Entries and count do not change.
void TSDKInterfaceList::SetCapacity(int32_t value) {
    std::lock_guard lock(FLock);
    if (value < 0)
        IndexError(value);
    FInterfaceList.reserve(static_cast<size_t>(value));
}

// Shrinking releases the entries at the end. Growing fills up with null entries, which Get answers
// as null.
void TSDKInterfaceList::SetCount(int32_t value) {
    std::lock_guard lock(FLock);
    if (value < 0)
        IndexError(value);
    FInterfaceList.resize(static_cast<size_t>(value));
}

void TSDKInterfaceList::Clear() {
    std::lock_guard lock(FLock);
    FInterfaceList.clear();
}

void TSDKInterfaceList::Delete(int32_t index) {
    std::lock_guard lock(FLock);
    FInterfaceList.erase(FInterfaceList.begin() + static_cast<ptrdiff_t>(Checked(index, FInterfaceList.size())));
}

// Both indexes are checked before anything is swapped, so a bad one leaves the list untouched.
void TSDKInterfaceList::Exchange(int32_t index1, int32_t index2) {
    std::lock_guard lock(FLock);
    std::swap(FInterfaceList[Checked(index1, FInterfaceList.size())],
              FInterfaceList[Checked(index2, FInterfaceList.size())]);
}

// An empty list has no entry 0, so this throws instead of answering null. Last does the same,
// because its index works out as -1.
TDispatchRef TSDKInterfaceList::First() { return Get(0); }

TDispatchRef TSDKInterfaceList::Last() {
    // Held across the count and the nested Get, which locks again, so that no other thread can
    // change the end of the list in between.
    std::lock_guard lock(FLock);
    return Get(static_cast<int32_t>(FInterfaceList.size()) - 1);
}

namespace {
// COM identity: two references are the same object when their IUnknown faces are equal.
IUnknown* Identity(const ole::ComPtr<IUnknown>& item) {
    if (!item)
        return nullptr;
    ole::ComPtr<IUnknown> unknown;
    item.As(unknown);
    // The local reference is released on return, so the pointer may only be compared, not called
    // through. It stays meaningful while the caller holds the item.
    return unknown.Get();
}
} // namespace

// Finds the first match, or -1. A null item has a null identity and so finds the first null entry.
int32_t TSDKInterfaceList::IndexOf(ole::ComPtr<IUnknown> item) {
    std::lock_guard lock(FLock);
    IUnknown* wanted = Identity(item);
    for (size_t i = 0; i < FInterfaceList.size(); ++i)
        if (Identity(FInterfaceList[i]) == wanted)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TSDKInterfaceList::Add(ole::ComPtr<IUnknown> item) {
    std::lock_guard lock(FLock);
    FInterfaceList.push_back(std::move(item));
    return static_cast<int32_t>(FInterfaceList.size()) - 1;
}

void TSDKInterfaceList::Insert(int32_t index, ole::ComPtr<IUnknown> item) {
    std::lock_guard lock(FLock);
    // One more than the size is allowed, so an index equal to the count appends. With three
    // entries, 0 to 3 are accepted and 4 throws.
    Checked(index, FInterfaceList.size() + 1);
    FInterfaceList.insert(FInterfaceList.begin() + index, std::move(item));
}

// Search and removal happen under one lock, so the index found cannot go stale. Only the first
// match goes; the answer is its former index, or -1 when the item is not in the list.
int32_t TSDKInterfaceList::Remove(ole::ComPtr<IUnknown> item) {
    std::lock_guard lock(FLock);
    int32_t index = IndexOf(std::move(item));
    if (index >= 0)
        FInterfaceList.erase(FInterfaceList.begin() + index);
    return index;
}

// --- result set ---

TDispatchRef TSupplierSearchResults::GetSourceRelationship(int32_t index) {
    // An index out of range throws here, while an entry of another kind answers null below, so
    // callers can tell the two apart.
    ole::ComPtr<IUnknown> entry = Entry(index);
    ole::ComPtr<IDispAdapter> adapter;
    uint8_t supported = 0;
    // The tests run in order and stop at the first failure: there is an entry, it has the adapter
    // interface, the call succeeds, and only then is the answer in supported looked at.
    if (!entry || FAILED(entry.As(adapter)) ||
        FAILED(adapter->SupportsInterface(u"SupplierSourceRelationship", &supported)) || supported == 0)
        return nullptr;
    return AsDispatchOrNil(entry);
}

// Returns true once a member has been served. Expect checks the argument count before any argument
// is read, so a call with the wrong number changes nothing.
bool TSupplierSearchResults::InvokeMember(DISPID id, const TInvokeArgs& a, TInvokeResult& r) {
    switch (id) {
    case DISPID_Results_GetSourceRelationship:
        a.Expect(1);
        r.Object(GetSourceRelationship(a.Integer(0)));
        return true;
    case DISPID_Results_GetSearchError:
        a.Expect(0);
        r.Object(GetSearchError());
        return true;
    case DISPID_Results_GetSearchStatistics:
        a.Expect(0);
        r.Object(GetSearchStatistics());
        return true;
    case DISPID_Results_SetSearchError:
        a.Expect(1);
        SetSearchError(a.Object(0));
        return true;
    case DISPID_Results_SetSearchStatistics:
        a.Expect(1);
        SetSearchStatistics(a.Object(0));
        return true;
    default:
        // Count, Add and the other list members stay reachable through the same object.
        return TSDKInterfaceList::InvokeMember(id, a, r);
    }
}

// The inherited names are accepted too, so a result set can be used wherever the plain list is
// asked for.
bool TSupplierSearchResults::AcceptsInterfaceName(std::u16string_view name) const {
    return TSDKInterfaceList::AcceptsInterfaceName(name) || SameText(name, u"SupplierSearchResults");
}

} // namespace qzw
