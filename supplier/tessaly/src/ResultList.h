// The lists behind information-list and result-list handles: record addresses walked once by
// GetNext, every record released with the list. A result list keeps its records, with their
// arrays and strings, in room of its own (TRecordRoom), so making a record allocates nothing of its
// own and releasing the list releases its room at once.
// Threads: a list is filled by one thread, then handed over whole; one thread at a time uses it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "RecordRoom.h"
#include "Tessaly.h"

namespace tessaly {

// A counted array: the address of its first element, with the reference count (1) and the
// element count in the 8 bytes before it. Its element count (0 for nil).
int32_t CountedArrayLength(const void* first);

// A record string: nil for the empty text.
BSTR RecordString(std::u16string_view text);

// The arrays of a source record, each as long as the record's count for it says.
struct TSourceRecordArrays {
    std::span<const BSTR> Pricing;
    std::span<const int32_t> BreakQuantity;
    std::span<const TItemParameter> Parameters;
    std::span<const BSTR> SupportingDocuments;
    std::span<const BSTR> Availability;
    std::span<const int32_t> AvailabilityQuantity;
};

// Record addresses with the cursor GetNext moves.
template <class Record>
class TRecordList {
public:
    TRecordList() = default;
    TRecordList(const TRecordList&) = delete;
    TRecordList& operator=(const TRecordList&) = delete;

    size_t Count() const { return FItems.size(); }
    Record* operator[](size_t index) const { return FItems[index]; }

    // Found 0 at first; advances the cursor and, while it is inside the list, writes the record's
    // address and Found 1. Item is left alone past the end.
    void GetNext(void** item, uint8_t* found) {
        *found = 0;
        ++FCurrentIndex;
        if (!FItems.empty() && FCurrentIndex >= 0 && static_cast<size_t>(FCurrentIndex) < FItems.size()) {
            *item = FItems[static_cast<size_t>(FCurrentIndex)];
            *found = 1;
        } else {
            FCurrentIndex = static_cast<int32_t>(FItems.size()); // stays past the end
        }
    }

protected:
    ~TRecordList() = default;

    std::vector<Record*> FItems;
    int32_t FCurrentIndex = -1;
};

// The suppliers of a manager: each record made with new, its name a record string.
class TInfoList : public TRecordList<TSupplierInfo> {
public:
    TInfoList() = default;
    ~TInfoList();
    // Takes over a record allocated with new.
    void Add(TSupplierInfo* record) { FItems.push_back(record); }
};

// The records of a search, in the list's own room.
class TSearchResultList : public TRecordList<TSupplierSourceRecord> {
public:
    // Appends a copy of `fields` followed by its arrays as counted arrays (nil for an empty one)
    // and copies of every string they name; the caller keeps its own strings.
    TSupplierSourceRecord* Add(const TSupplierSourceRecord& fields, const TSourceRecordArrays& arrays);
    void Reserve(size_t count) { FItems.reserve(count); }
    // Takes over every record of another list, after its own.
    void Append(TSearchResultList&& other);

private:
    // A copy of the string in the list's room, laid out as a BSTR; nil for an empty one.
    BSTR CopyString(BSTR text);

    TRecordRoom FRoom;
};

} // namespace tessaly
