// Symbol sets of the smooth text renderer and the store that bounds them.

#include "SymbolSets.h"

namespace xpcontrols::detail {

TSmoothGlyph& TSmoothSymbolSet::Entry(char32_t C) {
    const char32_t Key = C / PageSize;
    // The pointer is tested as well as the key because key 0 is a real page, that of code points 0
    // to 255. Pages live on the heap, so FLastPage and the references handed out survive a rehash
    // of FPages.
    if (!FLastPage || FLastKey != Key) {
        std::unique_ptr<TPage>& Page = FPages[Key];
        if (!Page)
            Page = std::make_unique<TPage>();
        FLastPage = Page.get();
        FLastKey = Key;
    }
    return (*FLastPage)[C % PageSize];
}

std::shared_ptr<TSmoothSymbolSet> TSymbolSetStore::SetFor(const canvas::TFont& Font) {
    // Successive calls with the same font end here, without the scan of all slots.
    if (FSlots[FLastFound] && FSlots[FLastFound]->Font().SameFace(Font))
        return FSlots[FLastFound];
    std::size_t Empty = MaxSets;
    for (std::size_t I = 0; I < MaxSets; ++I) {
        if (!FSlots[I]) {
            Empty = std::min(Empty, I);
        } else if (FSlots[I]->Font().SameFace(Font)) {
            FLastFound = I;
            return FSlots[I];
        }
    }
    std::size_t Slot = Empty;
    // The budget is checked before the new set is added, and one call evicts at most one set. Over
    // budget, a used slot is replaced even when an empty one exists. Either condition implies a
    // used slot, so the search below finds one.
    if (Empty == MaxSets || Bytes() > ByteBudget) {
        // Evict the next used slot after the cursor.
        for (std::size_t Step = 1; Step <= MaxSets; ++Step) {
            // The last step comes back to the cursor's own slot, so a single remaining set is
            // found as well.
            const std::size_t I = (FCursor + Step) % MaxSets;
            if (FSlots[I]) {
                FCursor = Slot = I;
                break;
            }
        }
    }
    FSlots[Slot] = std::make_shared<TSmoothSymbolSet>(Font);
    FLastFound = Slot;
    return FSlots[Slot];
}

void TSymbolSetStore::Clear() {
    for (auto& Set : FSlots)
        Set.reset();
    FCursor = MaxSets - 1;
    FLastFound = 0;
}

std::size_t TSymbolSetStore::SetCount() const {
    std::size_t Count = 0;
    for (const auto& Set : FSlots)
        Count += Set ? 1 : 0;
    return Count;
}

std::size_t TSymbolSetStore::Bytes() const {
    std::size_t Total = 0;
    for (const auto& Set : FSlots)
        if (Set)
            Total += Set->Bytes();
    return Total;
}

TSymbolSetStore& SymbolSets() {
    static TSymbolSetStore Store;
    return Store;
}

} // namespace xpcontrols::detail
