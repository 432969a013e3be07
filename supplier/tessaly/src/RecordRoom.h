// The memory a result list keeps its records in: room is handed out one after another from 64 KiB
// blocks (a piece larger than a quarter of a block gets a block of its own), and everything is
// released at once with the room. Blocks come from, and go back to, a process-wide store of free
// blocks that keeps up to 256 MiB, so one search after another reuses memory already in use
// instead of growing the heap, and having it trimmed, each time.
// Threads: one thread at a time uses a room; the store is shared by every room under a lock.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace tessaly {

class TRecordRoom {
public:
    static constexpr size_t BlockSize = size_t{64} << 10;

    TRecordRoom() = default;
    TRecordRoom(const TRecordRoom&) = delete;
    TRecordRoom& operator=(const TRecordRoom&) = delete;
    // Gives the blocks back to the store.
    ~TRecordRoom();

    // Room for `size` bytes, 8-byte aligned when `size` is a multiple of 8; it lives as long as
    // this room (or the room that takes it over).
    char* Allocate(size_t size);
    // Takes over every block of the other room, which is left empty.
    void TakeOver(TRecordRoom&& other);

private:
    std::vector<char*> FBlocks; // of BlockSize bytes, from the store
    std::vector<std::unique_ptr<char[]>> FLargeBlocks;
    char* FFree = nullptr; // the unused end of the last block
    size_t FFreeSize = 0;
};

} // namespace tessaly
