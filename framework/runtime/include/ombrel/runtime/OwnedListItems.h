#pragma once
// Removing an object from a typed list that owns its items (made with FreeOnClear): the item
// leaves the list and is freed in one step, so no caller frees by hand. A list that does not own
// its items uses Delete. Same threads as the list.

#include <cstdint>
#include <type_traits>

#include <ombrel/runtime/ClassDescriptor.h>

namespace ombrel {

// Takes the item at Index out of L and frees it; raises L's index error outside the list.
template <class List>
void DeleteOwnedItem(List& L, std::int32_t Index) {
    const TOwned<std::remove_pointer_t<typename List::TItem>> Item(L.GetItems(Index));
    L.Delete(Index);
}

} // namespace ombrel
