// The lists behind information-list and result-list handles: record addresses walked once by
// GetNext, every record released with the list.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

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

// A source record in one allocation: a copy of `fields` followed by its arrays as counted arrays
// (nil for an empty one). The strings are taken over, not copied; FreeRecord frees it all.
TSupplierSourceRecord* NewSourceRecord(const TSupplierSourceRecord& fields, const TSourceRecordArrays& arrays);
void FreeRecord(TSupplierSourceRecord* record);
void FreeRecord(TSupplierInfo* record);

template <class Record>
class TResultList {
public:
    TResultList() = default;
    TResultList(const TResultList&) = delete;
    TResultList& operator=(const TResultList&) = delete;
    ~TResultList() {
        for (Record* record : FItems)
            FreeRecord(record);
    }

    // Takes over a record allocated with new.
    void Add(Record* record) { FItems.push_back(record); }
    void Reserve(size_t count) { FItems.reserve(count); }
    // Takes over every record of another list, after its own.
    void Append(TResultList&& other) {
        FItems.insert(FItems.end(), other.FItems.begin(), other.FItems.end());
        other.FItems.clear();
    }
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

private:
    std::vector<Record*> FItems;
    int32_t FCurrentIndex = -1;
};

using TInfoList = TResultList<TSupplierInfo>;
using TSearchResultList = TResultList<TSupplierSourceRecord>;

} // namespace tessaly
