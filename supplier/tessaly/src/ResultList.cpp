/*
 * Builds the record lists behind the handles, packing each search record into one block. Add
 * measures the record and its arrays, takes a single block from FRoom, writes the arrays behind
 * the record and then gives every string slot a copy of its own. The measuring and the writing go
 * through the same helpers, so their sizes have to stay in step. Append joins two lists by passing
 * on both the addresses and the room that the records live in.
 */
#include "ResultList.h"

#include <cstring>
#include <new>

#include <ole/ole.h>

namespace tessaly {

namespace {
constexpr size_t PrefixSize = 8; // reference count, then element count
constexpr size_t StringPrefixSize = sizeof(uint32_t);

// Rounds up to the next multiple of 8: 13 becomes 20 / 8 * 8 = 16, while 16 stays 16.
constexpr size_t Align8(size_t size) { return (size + 7) / 8 * 8; }

int32_t* Prefix(const void* first) {
    return reinterpret_cast<int32_t*>(static_cast<char*>(const_cast<void*>(first)) - PrefixSize);
}

// The room a counted array of the elements takes inside a record's block, kept 8-byte aligned.
template <class T>
size_t ArrayRoom(std::span<const T> elements) {
    // Three int32_t elements take 8 + Align8(12) = 24 bytes; an empty array takes none, not even a
    // prefix.
    return elements.empty() ? 0 : PrefixSize + Align8(elements.size() * sizeof(T));
}

// Writes a counted array of the elements at `at` and moves `at` past it; nil when empty.
template <class T>
T* PlaceArray(char*& at, std::span<const T> elements) {
    if (elements.empty())
        return nullptr;
    const int32_t prefix[2] = {1, static_cast<int32_t>(elements.size())};
    std::memcpy(at, prefix, sizeof prefix);
    T* first = reinterpret_cast<T*>(at + PrefixSize);
    // A bitwise copy: string pointers inside the elements still belong to the caller until Add
    // replaces them.
    std::memcpy(static_cast<void*>(first), elements.data(), elements.size() * sizeof(T));
    at += ArrayRoom(elements);
    return first;
}

// The room a copy of a string of that many bytes takes: its length, its characters and a NUL,
// kept 8-byte aligned.
size_t StringRoom(uint32_t bytes) { return Align8(StringPrefixSize + bytes + sizeof(char16_t)); }

// Every string slot of a record, its arrays' included.
template <class F>
void ForEachString(TSupplierSourceRecord& r, F&& visit) {
    for (BSTR* text :
         {&r.SupplierName, &r.SupplierSource, &r.SupplierPartNumber, &r.ManufacturerName, &r.ManufacturerPartNumber,
          &r.RoHS, &r.Description, &r.Category, &r.ProductPhotoURL, &r.Currency})
        visit(*text);
    for (BSTR* texts : {r.Pricing, r.SupportingDocuments, r.Availability})
        for (int32_t i = 0, n = CountedArrayLength(texts); i < n; ++i)
            visit(texts[i]);
    for (int32_t i = 0, n = CountedArrayLength(r.Parameters); i < n; ++i) {
        visit(r.Parameters[i].Name);
        visit(r.Parameters[i].Value);
        visit(r.Parameters[i].ParamUnit);
    }
}
} // namespace

int32_t CountedArrayLength(const void* first) { return first != nullptr ? Prefix(first)[1] : 0; }

BSTR RecordString(std::u16string_view text) { return text.empty() ? nullptr : ole::AllocBstr(text); }

TInfoList::~TInfoList() {
    for (TSupplierInfo* record : FItems) {
        // The name is freed first, as its address is lost with the record; SysFreeString accepts
        // nil.
        SysFreeString(record->Name);
        delete record;
    }
}

BSTR TSearchResultList::CopyString(BSTR text) {
    const uint32_t bytes = SysStringByteLen(text);
    // SysStringByteLen answers 0 for nil too, so nil and empty strings both end as nil.
    if (bytes == 0)
        return nullptr;
    char* room = FRoom.Allocate(StringRoom(bytes));
    // The length goes right before the characters, where SysStringByteLen looks for it. For two
    // characters, bytes is 4, the room is Align8(4 + 4 + 2) = 16, and the text starts at offset 4.
    // The result points into the room, so it must not go to SysFreeString.
    std::memcpy(room, &bytes, StringPrefixSize);
    char* characters = room + StringPrefixSize;
    std::memcpy(characters, text, bytes);
    std::memset(characters + bytes, 0, sizeof(char16_t));
    return reinterpret_cast<BSTR>(characters);
}

TSupplierSourceRecord* TSearchResultList::Add(const TSupplierSourceRecord& fields, const TSourceRecordArrays& arrays) {
    // This sum must cover the same arrays as the PlaceArray calls below, or they would write past
    // the block.
    const size_t size = Align8(sizeof(TSupplierSourceRecord)) + ArrayRoom(arrays.Pricing) +
                        ArrayRoom(arrays.BreakQuantity) + ArrayRoom(arrays.Parameters) +
                        ArrayRoom(arrays.SupportingDocuments) + ArrayRoom(arrays.Availability) +
                        ArrayRoom(arrays.AvailabilityQuantity);
    char* block = FRoom.Allocate(size);
    auto* r = new (block) TSupplierSourceRecord(fields);
    char* at = block + Align8(sizeof(TSupplierSourceRecord));
    r->Pricing = PlaceArray(at, arrays.Pricing);
    r->BreakQuantity = PlaceArray(at, arrays.BreakQuantity);
    r->Parameters = PlaceArray(at, arrays.Parameters);
    r->SupportingDocuments = PlaceArray(at, arrays.SupportingDocuments);
    r->Availability = PlaceArray(at, arrays.Availability);
    r->AvailabilityQuantity = PlaceArray(at, arrays.AvailabilityQuantity);
    // Runs after the arrays are placed, because it finds their strings through the record's new
    // pointers and counts.
    ForEachString(*r, [&](BSTR& text) { text = CopyString(text); }); // the caller's strings, copied
    FItems.push_back(r);
    return r;
}

void TSearchResultList::Append(TSearchResultList&& other) {
    FItems.insert(FItems.end(), other.FItems.begin(), other.FItems.end());
    other.FItems.clear();
    // The addresses were copied unchanged, so the memory behind them has to move along with them.
    FRoom.TakeOver(std::move(other.FRoom));
}

} // namespace tessaly
