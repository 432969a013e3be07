#pragma once
// Helpers for the owning typed lists of the identity records (lists made with FreeOnClear).
// Header-only; a list belongs to one thread at a time.

namespace ombrel {

// Empties L: the items are freed when FreeObjects is true, otherwise left to whoever else holds
// them.
template <class List>
void ClearOwnedList(List& L, bool FreeObjects) {
    if (FreeObjects) {
        L.FreeAll();
        return;
    }
    const bool Keep = L.FreeOnClear;
    L.FreeOnClear = false;
    L.Clear();
    L.FreeOnClear = Keep;
}

} // namespace ombrel
