/*
 * Hands out record memory by moving a pointer through fixed-size blocks, and recycles those blocks
 * between rooms. Allocate draws a block from the shared store or the heap, TakeOver merges two
 * rooms, and the destructor returns the blocks. Single pieces are never freed.
 */
#include "RecordRoom.h"

#include <algorithm>
#include <mutex>

namespace tessaly {

namespace {

// 256 MiB / 64 KiB = 4096 blocks.
constexpr size_t MaxStoredBlocks = (size_t{256} << 20) / TRecordRoom::BlockSize;

// The free blocks of every room; never freed, as rooms may outlive other process-wide objects.
struct TBlockStore {
    std::mutex lock;
    std::vector<char*> blocks;
};

TBlockStore& Store() {
    static TBlockStore* store = new TBlockStore;
    return *store;
}

char* TakeBlock() {
    {
        TBlockStore& store = Store();
        std::lock_guard guard(store.lock);
        if (!store.blocks.empty()) {
            char* block = store.blocks.back();
            store.blocks.pop_back();
            return block;
        }
    }
    return new char[TRecordRoom::BlockSize];
}

} // namespace

TRecordRoom::~TRecordRoom() {
    TBlockStore& store = Store();
    {
        std::lock_guard guard(store.lock);
        // Once the store is full, the remaining blocks are deleted below, outside the lock.
        while (!FBlocks.empty() && store.blocks.size() < MaxStoredBlocks) {
            store.blocks.push_back(FBlocks.back());
            FBlocks.pop_back();
        }
    }
    for (char* block : FBlocks)
        delete[] block;
}

char* TRecordRoom::Allocate(size_t size) {
    if (size > FFreeSize) {
        // With 10000 bytes left, a request for 20000 gets its own block and the 10000 stay usable;
        // one for 12000 starts a new block and gives up the 10000.
        if (size > BlockSize / 4) {
            FLargeBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            return FLargeBlocks.back().get();
        }
        if (FBlocks.size() == FBlocks.capacity())
            FBlocks.reserve(std::max<size_t>(16, 2 * FBlocks.size())); // so the block taken is always kept
        FFree = TakeBlock();
        FBlocks.push_back(FFree);
        FFreeSize = BlockSize;
    }
    char* room = FFree;
    FFree += size;
    FFreeSize -= size;
    return room;
}

// This room goes on filling its own current block; the unused end of the other's is given up.
// Pointers into either room stay valid, since no block moves.
void TRecordRoom::TakeOver(TRecordRoom&& other) {
    FBlocks.insert(FBlocks.end(), other.FBlocks.begin(), other.FBlocks.end());
    other.FBlocks.clear();
    for (auto& block : other.FLargeBlocks)
        FLargeBlocks.push_back(std::move(block));
    other.FLargeBlocks.clear();
    other.FFree = nullptr;
    other.FFreeSize = 0;
}

} // namespace tessaly
