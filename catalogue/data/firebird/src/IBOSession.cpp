#include "IBOSession.h"

namespace ombrel {

namespace {

// Spare blocks a session keeps: enough for a page of a few hundred wide rows.
constexpr std::size_t cMaxSpareRowBlocks = 64;

} // namespace

std::unique_ptr<char[]> TIB_Session::TakeRowBlock() {
    if (FSpareRowBlocks.empty())
        return std::make_unique_for_overwrite<char[]>(RowBlockBytes);
    std::unique_ptr<char[]> Block = std::move(FSpareRowBlocks.back());
    FSpareRowBlocks.pop_back();
    return Block;
}

void TIB_Session::GiveRowBlock(std::unique_ptr<char[]> Block) {
    if (FSpareRowBlocks.size() < cMaxSpareRowBlocks)
        FSpareRowBlocks.push_back(std::move(Block));
}

} // namespace ombrel
