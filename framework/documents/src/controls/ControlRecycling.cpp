// Per-thread recycling of control objects. A request clones its document's hundreds of
// controls and frees them when it ends, far more blocks of one size than the heap's own
// per-thread cache keeps, so most allocations searched the heap's bins. A freed control's block
// goes to the freeing thread's list for its size (64-byte steps up to 4 KiB, at most 2 MiB kept
// per thread); the thread's next controls of that size take blocks from there. A thread's lists
// go back to the heap when it ends. Under AddressSanitizer kept blocks are poisoned, so a use
// after free is still reported.

#include <ombrel/documents/WebControl.h>

#include <sanitizer/asan_interface.h>

namespace ombrel {

namespace {

constexpr std::size_t cStep = 64, cLargest = 4096, cSizeClasses = cLargest / cStep;
constexpr std::size_t cMostKeptBytes = std::size_t{2} << 20;

struct TKeptBlock {
    TKeptBlock* Next;
};

// Trivially destructible, so it stays usable while the thread's other objects are destroyed.
struct TKeptBlocks {
    TKeptBlock* Heads[cSizeClasses];
    std::size_t KeptBytes;
    bool Closed; // the thread is ending: blocks go straight back to the heap
};
thread_local TKeptBlocks Kept{};

// Returns the thread's kept blocks to the heap when the thread ends.
struct TKeptBlocksRelease {
    void Arm() {}
    ~TKeptBlocksRelease() {
        Kept.Closed = true;
        for (std::size_t c = 0; c < cSizeClasses; ++c)
            while (TKeptBlock* Block = Kept.Heads[c]) {
                ASAN_UNPOISON_MEMORY_REGION(Block, sizeof(TKeptBlock));
                Kept.Heads[c] = Block->Next;
                ::operator delete(Block, (c + 1) * cStep);
            }
        Kept.KeptBytes = 0;
    }
};
thread_local TKeptBlocksRelease KeptRelease;

// The size class of a block of Size bytes; cSizeClasses for blocks that are not kept.
std::size_t SizeClass(std::size_t Size) { return Size == 0 || Size > cLargest ? cSizeClasses : (Size - 1) / cStep; }

} // namespace

void* TWebControl::operator new(std::size_t Size) {
    const std::size_t Class = SizeClass(Size);
    if (Class == cSizeClasses)
        return ::operator new(Size);
    const std::size_t BlockSize = (Class + 1) * cStep;
    if (TKeptBlock* Block = Kept.Heads[Class]) {
        ASAN_UNPOISON_MEMORY_REGION(Block, BlockSize);
        Kept.Heads[Class] = Block->Next;
        Kept.KeptBytes -= BlockSize;
        return Block;
    }
    return ::operator new(BlockSize);
}

void TWebControl::operator delete(void* Block, std::size_t Size) noexcept {
    if (!Block)
        return;
    const std::size_t Class = SizeClass(Size);
    if (Class == cSizeClasses) {
        ::operator delete(Block, Size);
        return;
    }
    const std::size_t BlockSize = (Class + 1) * cStep;
    if (Kept.Closed || Kept.KeptBytes + BlockSize > cMostKeptBytes) {
        ::operator delete(Block, BlockSize);
        return;
    }
    KeptRelease.Arm();
    auto* Freed = static_cast<TKeptBlock*>(Block);
    Freed->Next = Kept.Heads[Class];
    Kept.Heads[Class] = Freed;
    Kept.KeptBytes += BlockSize;
    ASAN_POISON_MEMORY_REGION(Block, BlockSize);
}

} // namespace ombrel
