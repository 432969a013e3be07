#pragma once
// TXmlNodeArena: the memory of the elements read from one text and of their child lists, so
// that building and freeing a large tree costs a few blocks instead of heap calls per element.
// The element the text was read into owns the arena; every element and list made in it gives its
// place back when freed. Places
// are taken in turn from growing blocks and used again only once every element in the arena is
// gone; the blocks go with the arena when its owner and its last element are gone. Used by one
// thread at a time, as the tree itself.

#include <cstddef>
#include <vector>

namespace ombrel {

class TXmlNodeArena {
public:
    TXmlNodeArena() = default;
    TXmlNodeArena(const TXmlNodeArena&) = delete;
    TXmlNodeArena& operator=(const TXmlNodeArena&) = delete;

    // The owner gives the arena up; it is deleted now or with its last element.
    void ReleaseOwner();
    // A place of Size bytes, aligned to 16.
    void* Allocate(std::size_t Size);
    // Gives back a place Allocate gave.
    void Release(void* P, std::size_t Size);

private:
    struct TBlock {
        char* Data;
        std::size_t Size;
    };

    ~TXmlNodeArena();
    void NextBlock(std::size_t Size);

    std::vector<TBlock> FBlocks;
    std::size_t FCurrent = 0; // the block FNext points into
    char* FNext = nullptr;
    char* FLimit = nullptr;
    std::size_t FLive = 0; // places taken and not given back
    bool FOwned = true;
};

} // namespace ombrel
