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

void FreeStringArray(BSTR* strings) {
    for (int32_t i = 0, n = CountedArrayLength(strings); i < n; ++i)
        SysFreeString(strings[i]);
    FreeCountedArray(strings);
}
} // namespace

void* NewCountedArray(int32_t count, size_t elementSize) {
    if (count < 1)
        return nullptr;
    char* block = static_cast<char*>(std::calloc(1, PrefixSize + static_cast<size_t>(count) * elementSize));
    if (block == nullptr)
        throw std::bad_alloc();
    const int32_t prefix[2] = {1, count};
    std::memcpy(block, prefix, sizeof prefix);
    return block + PrefixSize;
}

int32_t CountedArrayLength(const void* first) { return first != nullptr ? Prefix(first)[1] : 0; }

void FreeCountedArray(void* first) {
    if (first != nullptr)
        std::free(Prefix(first));
}

BSTR RecordString(std::u16string_view text) { return text.empty() ? nullptr : ole::AllocBstr(text); }

void FreeRecord(TSupplierSourceRecord* r) {
    if (r == nullptr)
        return;
    for (BSTR text : {r->SupplierName, r->SupplierSource, r->SupplierPartNumber, r->ManufacturerName,
                      r->ManufacturerPartNumber, r->RoHS, r->Description, r->Category, r->ProductPhotoURL, r->Currency})
        SysFreeString(text);
    FreeStringArray(r->SupportingDocuments);
    FreeStringArray(r->Pricing);
    FreeCountedArray(r->BreakQuantity);
    for (int32_t i = 0, n = CountedArrayLength(r->Parameters); i < n; ++i) {
        SysFreeString(r->Parameters[i].Name);
        SysFreeString(r->Parameters[i].Value);
        SysFreeString(r->Parameters[i].ParamUnit);
    }
    FreeCountedArray(r->Parameters);
    FreeStringArray(r->Availability);
    FreeCountedArray(r->AvailabilityQuantity);
    delete r;
}

void FreeRecord(TSupplierInfo* r) {
    if (r == nullptr)
        return;
    SysFreeString(r->Name);
    delete r;
}

} // namespace tessaly
