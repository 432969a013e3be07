#include "ResultList.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <ole/ole.h>

namespace tessaly {

namespace {
constexpr size_t PrefixSize = 8; // reference count, then element count

int32_t* Prefix(const void* first) {
    return reinterpret_cast<int32_t*>(static_cast<char*>(const_cast<void*>(first)) - PrefixSize);
}

void FreeStrings(BSTR* strings) {
    for (int32_t i = 0, n = CountedArrayLength(strings); i < n; ++i)
        SysFreeString(strings[i]);
}

// The room a counted array of the elements takes inside a record's block, kept 8-byte aligned.
template <class T>
size_t ArrayRoom(std::span<const T> elements) {
    return elements.empty() ? 0 : PrefixSize + (elements.size() * sizeof(T) + 7) / 8 * 8;
}

// Writes a counted array of the elements at `at` and moves `at` past it; nil when empty.
template <class T>
T* PlaceArray(char*& at, std::span<const T> elements) {
    if (elements.empty())
        return nullptr;
    const int32_t prefix[2] = {1, static_cast<int32_t>(elements.size())};
    std::memcpy(at, prefix, sizeof prefix);
    T* first = reinterpret_cast<T*>(at + PrefixSize);
    std::memcpy(static_cast<void*>(first), elements.data(), elements.size() * sizeof(T));
    at += ArrayRoom(elements);
    return first;
}
} // namespace

int32_t CountedArrayLength(const void* first) { return first != nullptr ? Prefix(first)[1] : 0; }

BSTR RecordString(std::u16string_view text) { return text.empty() ? nullptr : ole::AllocBstr(text); }

TSupplierSourceRecord* NewSourceRecord(const TSupplierSourceRecord& fields, const TSourceRecordArrays& arrays) {
    const size_t size = sizeof(TSupplierSourceRecord) + ArrayRoom(arrays.Pricing) + ArrayRoom(arrays.BreakQuantity) +
                        ArrayRoom(arrays.Parameters) + ArrayRoom(arrays.SupportingDocuments) +
                        ArrayRoom(arrays.Availability) + ArrayRoom(arrays.AvailabilityQuantity);
    char* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        throw std::bad_alloc();
    auto* r = new (block) TSupplierSourceRecord(fields);
    char* at = block + sizeof(TSupplierSourceRecord);
    r->Pricing = PlaceArray(at, arrays.Pricing);
    r->BreakQuantity = PlaceArray(at, arrays.BreakQuantity);
    r->Parameters = PlaceArray(at, arrays.Parameters);
    r->SupportingDocuments = PlaceArray(at, arrays.SupportingDocuments);
    r->Availability = PlaceArray(at, arrays.Availability);
    r->AvailabilityQuantity = PlaceArray(at, arrays.AvailabilityQuantity);
    return r;
}

void FreeRecord(TSupplierSourceRecord* r) {
    if (r == nullptr)
        return;
    for (BSTR text : {r->SupplierName, r->SupplierSource, r->SupplierPartNumber, r->ManufacturerName,
                      r->ManufacturerPartNumber, r->RoHS, r->Description, r->Category, r->ProductPhotoURL, r->Currency})
        SysFreeString(text);
    FreeStrings(r->SupportingDocuments);
    FreeStrings(r->Pricing);
    for (int32_t i = 0, n = CountedArrayLength(r->Parameters); i < n; ++i) {
        SysFreeString(r->Parameters[i].Name);
        SysFreeString(r->Parameters[i].Value);
        SysFreeString(r->Parameters[i].ParamUnit);
    }
    FreeStrings(r->Availability);
    std::free(r); // the arrays live in the record's block
}

void FreeRecord(TSupplierInfo* r) {
    if (r == nullptr)
        return;
    SysFreeString(r->Name);
    delete r;
}

} // namespace tessaly
