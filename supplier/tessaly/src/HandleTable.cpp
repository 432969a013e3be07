#include "HandleTable.h"

#include <deque>
#include <mutex>
#include <new>
#include <vector>

namespace tessaly {

namespace {

// handle = generation (11 bits) << 20 | slot number (20 bits, from 1): positive, never 0.
constexpr uint32_t SlotBits = 20;
constexpr uint32_t MaxSlots = (1u << SlotBits) - 1;
constexpr uint32_t GenerationMask = 0x7FF;
// A freed slot waits until this many others are free before it is reused, so a handle value comes
// back only after millions of other handles (2047 generations of 1024 slots at the least).
constexpr size_t FreeSlotsBeforeReuse = 1024;

struct TEntry {
    uint32_t generation = 1;
    THandleFamily family{};
    std::shared_ptr<void> object; // nil while the slot is free
};

struct TTable {
    std::mutex lock;
    std::vector<TEntry> entries;
    std::deque<uint32_t> freeSlots; // reused oldest first
};

// Never destroyed: a host may close its handles from its own end, after this library's static
// objects are gone.
TTable& Table() {
    static TTable* table = new TTable;
    return *table;
}

TEntry* Lookup(TTable& table, int32_t handle, THandleFamily family) {
    if (handle <= 0)
        return nullptr;
    const uint32_t value = static_cast<uint32_t>(handle);
    const uint32_t slot = value & MaxSlots;
    const uint32_t generation = value >> SlotBits;
    if (slot == 0 || slot > table.entries.size())
        return nullptr;
    TEntry& entry = table.entries[slot - 1];
    if (!entry.object || entry.generation != generation || entry.family != family)
        return nullptr;
    return &entry;
}

} // namespace

int32_t THandleTable::Add(THandleFamily family, std::shared_ptr<void> object) {
    TTable& table = Table();
    std::lock_guard guard(table.lock);
    uint32_t slot;
    const bool full = table.entries.size() >= MaxSlots;
    if (!table.freeSlots.empty() && (table.freeSlots.size() >= FreeSlotsBeforeReuse || full)) {
        slot = table.freeSlots.front();
        table.freeSlots.pop_front();
    } else if (!full) {
        table.entries.emplace_back();
        slot = static_cast<uint32_t>(table.entries.size());
    } else {
        throw std::bad_alloc();
    }
    TEntry& entry = table.entries[slot - 1];
    entry.family = family;
    entry.object = std::move(object);
    return static_cast<int32_t>(entry.generation << SlotBits | slot);
}

std::shared_ptr<void> THandleTable::Find(int32_t handle, THandleFamily family) {
    TTable& table = Table();
    std::lock_guard guard(table.lock);
    TEntry* entry = Lookup(table, handle, family);
    return entry != nullptr ? entry->object : nullptr;
}

std::shared_ptr<void> THandleTable::Remove(int32_t handle, THandleFamily family) {
    TTable& table = Table();
    std::lock_guard guard(table.lock);
    TEntry* entry = Lookup(table, handle, family);
    if (entry == nullptr)
        return nullptr;
    std::shared_ptr<void> object = std::move(entry->object);
    entry->object.reset();
    entry->generation = entry->generation % GenerationMask + 1; // 1 to 2047
    table.freeSlots.push_back(static_cast<uint32_t>(entry - table.entries.data()) + 1);
    return object;
}

THandleTable& Handles() {
    static THandleTable handles;
    return handles;
}

} // namespace tessaly
