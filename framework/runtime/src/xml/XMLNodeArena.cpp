// The node arena of the XML tree.

#include "XMLNodeArena.h"

#include <algorithm>
#include <new>

#include <ombrel/runtime/XMLDocument.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Under the address sanitizer, memory of a block that is not handed out stays poisoned, so a use
// of a released element is reported although the block itself is still allocated.
#define OMBREL_ARENA_POISON(P, Size) ASAN_POISON_MEMORY_REGION(P, Size)
#define OMBREL_ARENA_UNPOISON(P, Size) ASAN_UNPOISON_MEMORY_REGION(P, Size)
#else
#define OMBREL_ARENA_POISON(P, Size) ((void)(P), (void)(Size))
#define OMBREL_ARENA_UNPOISON(P, Size) ((void)(P), (void)(Size))
#endif

namespace ombrel {
namespace {

// The alignment of the default operator new, which the blocks come from.
constexpr std::size_t cAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
constexpr std::size_t cFirstBlock = 16 * 1024;
constexpr std::size_t cLargestBlock = 1024 * 1024;

// Rounds up to a multiple of cAlignment, which must be a power of two: with 16, a size of 1 gives
// 16 and 17 gives 32.
std::size_t Aligned(std::size_t Size) { return (Size + cAlignment - 1) & ~(cAlignment - 1); }

} // namespace

TXmlNodeArena::~TXmlNodeArena() {
    for (const TBlock& B : FBlocks) {
        OMBREL_ARENA_UNPOISON(B.Data, B.Size);
        ::operator delete(B.Data);
    }
}

void TXmlNodeArena::ReleaseOwner() {
    FOwned = false;
    // With places still taken the arena lives on, and the last Release deletes it. The owner must
    // not touch it after this call.
    if (FLive == 0)
        delete this;
}

void* TXmlNodeArena::Allocate(std::size_t Size) {
    Size = Aligned(Size);
    if (static_cast<std::size_t>(FLimit - FNext) < Size)
        NextBlock(Size);
    char* P = FNext;
    FNext += Size;
    // Counted only after NextBlock, so a failed allocation leaves the count right.
    ++FLive;
    OMBREL_ARENA_UNPOISON(P, Size);
    return P;
}

void TXmlNodeArena::Release(void* P, std::size_t Size) {
    OMBREL_ARENA_POISON(P, Aligned(Size));
    if (--FLive > 0)
        return;
    if (!FOwned) {
        delete this;
        return;
    }
    // Every element is gone: the blocks are used again from the first.
    if (!FBlocks.empty()) {
        FCurrent = 0;
        FNext = FBlocks[0].Data;
        FLimit = FNext + FBlocks[0].Size;
    }
}

void TXmlNodeArena::NextBlock(std::size_t Size) {
    // After a reset the later blocks are still there and are tried in turn; one too small for Size
    // is passed over until the next reset.
    while (!FBlocks.empty() && FCurrent + 1 < FBlocks.size()) {
        ++FCurrent;
        FNext = FBlocks[FCurrent].Data;
        FLimit = FNext + FBlocks[FCurrent].Size;
        if (static_cast<std::size_t>(FLimit - FNext) >= Size)
            return;
    }
    // Blocks double from 16 KB up to 1 MB; a larger request gets a block of exactly its size.
    std::size_t BlockSize = FBlocks.empty() ? cFirstBlock : std::min(FBlocks.back().Size * 2, cLargestBlock);
    BlockSize = std::max(BlockSize, Size);
    auto* Data = static_cast<char*>(::operator new(BlockSize));
    OMBREL_ARENA_POISON(Data, BlockSize);
    FBlocks.push_back({Data, BlockSize});
    FCurrent = FBlocks.size() - 1;
    FNext = Data;
    FLimit = Data + BlockSize;
}

// Release must be given the same arena, or null, as the allocation was.
void* AllocateXmlNodes(TXmlNodeArena* Arena, std::size_t Size) {
    return Arena ? Arena->Allocate(Size) : ::operator new(Size);
}

void ReleaseXmlNodes(TXmlNodeArena* Arena, void* P, std::size_t Size) {
    if (Arena)
        Arena->Release(P, Size);
    else
        ::operator delete(P);
}

} // namespace ombrel
