// The list box's items: the item records in the string list's object slots, and the list that
// keeps the box's current item, scroll position and painting in step with every change.
#include <algorithm>

#include <tessaly/CommonHelpers.h>

#include "xpcontrols/XPLists.h"

namespace xpcontrols {

// Wraps what the caller stores with a string in a TXPListItem, which also holds the selected flag,
// and places that wrapper in the string list's object slot. The list owns the wrappers and frees
// them itself, while GetObject hands out the caller's object. Changes go to the base list first or
// free the wrapper first, then adjust the list box. Between the two calls of SetUpdateState most
// box updates are held back, and the closing call brings scroll position, current item and
// painting up to date at once.
TXPListItem::TXPListItem(TXPListBoxStrings* AStrings, controls::TObject* AObject, bool ASelected)
    : FStrings(AStrings), FStdObject(AObject), FSelected(ASelected) {}

TXPListItem::~TXPListItem() { delete FStdObject; }

// Notifies the list just on a real change, so loops that set the flag on a whole range cost
// nothing for rows already in that state.
void TXPListItem::SetSelected(bool Value) {
    if (FSelected == Value)
        return;
    FSelected = Value;
    if (FStrings != nullptr)
        FStrings->Changed();
}

TXPListBoxStrings::TXPListBoxStrings(TCustomXPListBox* AListBox) : FListBox(AListBox) {
    SetDuplicates(controls::TDuplicates::dupAccept);
}

TXPListBoxStrings::~TXPListBoxStrings() { FreeItems(); }

void TXPListBoxStrings::FreeItems() {
    for (std::int32_t I = 0; I < Count(); ++I) {
        // The base version is named because the override returns the caller's object instead of
        // the wrapper.
        auto* Item = static_cast<TXPListItem*>(TStringList::GetObject(I));
        if (Item == nullptr)
            continue;
        // The wrapper's destructor deletes the object it holds, so the link is set to null before
        // the wrapper goes.
        Item->SetStdObject(nullptr);
        delete Item;
        TStringList::PutObject(I, nullptr);
    }
}

// The index must be valid and its slot filled: the pointer is used without a check, so slots
// emptied by FreeItems must not be read through here.
TXPListItem& TXPListBoxStrings::Item(std::int32_t Index) const {
    return *static_cast<TXPListItem*>(TStringList::GetObject(Index));
}

controls::TObject* TXPListBoxStrings::GetObject(std::int32_t Index) const { return Item(Index).StdObject(); }

void TXPListBoxStrings::Put(std::int32_t Index, std::u16string_view S) {
    TStringList::Put(Index, S);
    // The stored width belonged to the old text. It and the widest text are dropped even during an
    // update, when the repaint is put off.
    Item(Index).TextWidth = -1;
    FListBox->ForgetWidestText();
    if (!FInUpdating) {
        FListBox->InvalidateItem(Index);
        FListBox->UpdateItemsAreaWidth();
    }
}

void TXPListBoxStrings::PutObject(std::int32_t Index, controls::TObject* AObject) {
    CheckIndex(Index);
    // An existing wrapper is kept, so the row's selected flag survives a change of object.
    if (auto* Existing = static_cast<TXPListItem*>(TStringList::GetObject(Index))) {
        Existing->SetStdObject(AObject);
        return;
    }
    TStringList::PutObject(Index, new TXPListItem(this, AObject, false));
}

int TXPListBoxStrings::CompareStrings(std::u16string_view S1, std::u16string_view S2) const {
    if (FListBox->AlphaNumericSorting())
        return tessaly::NaturalCompareStrings(S1, S2, false);
    return TStringList::CompareStrings(S1, S2);
}

std::u16string TXPListBoxStrings::CurrentText() const {
    const std::int32_t Current = FListBox->FItemIndex;
    return Current >= 0 && Current < Count() ? Strings(Current) : std::u16string();
}

// Finds the current item again by its text after an insertion has shifted the indexes: with "Pear"
// current at 3, an insert at 1 moves it to 4. Equality follows CompareStrings, and the first match
// is taken.
void TXPListBoxStrings::FindCurrent(const std::u16string& Text) {
    if (FListBox->FItemIndex < 0)
        return;
    for (std::int32_t I = 0; I < Count(); ++I)
        if (CompareStrings(Strings(I), Text) == 0) {
            FListBox->FItemIndex = I;
            return;
        }
}

void TXPListBoxStrings::InsertItem(std::int32_t Index, std::u16string_view S, controls::TObject* AObject) {
    // Read before the insertion, while FItemIndex still points at the right text.
    const std::u16string Current = CurrentText();
    auto* Item = new TXPListItem(this, AObject, false);
    try {
        // If the base insertion throws, the wrapper is in no slot and would leak. It is freed
        // without the caller's object, which stays with the caller.
        TStringList::InsertItem(Index, S, Item);
    } catch (...) {
        Item->SetStdObject(nullptr);
        delete Item;
        throw;
    }
    if (FInUpdating) {
        FListBox->ForgetWidestText();
        return;
    }
    FListBox->NoteItemAdded(Index);
    FListBox->RefreshAll(Index);
    FindCurrent(Current);
}

std::int32_t TXPListBoxStrings::AddObject(std::u16string_view S, controls::TObject* AObject) {
    const std::u16string Current = CurrentText();
    const std::int32_t Index = TStringList::AddObject(S, AObject);
    if (!FInUpdating) {
        FListBox->RefreshAll(Index);
        // A box without a current item gets its first one as soon as something is added outside an
        // update.
        if (FListBox->FItemIndex < 0)
            FListBox->SetItemIndexQuietly(0);
        else
            FindCurrent(Current);
    }
    return Index;
}

void TXPListBoxStrings::Clear() {
    FListBox->ForgetWidestText();
    // Must come before the base Clear, which drops the slots that lead to the wrappers.
    FreeItems();
    TStringList::Clear();
    TCustomXPListBox& Box = *FListBox;
    Box.FItemIndex = -1;
    Box.FTopIndex = 0;
    Box.FHotIndex = Box.FLightedIndex = Box.FPressedIndex = -1;
    if (!FInUpdating)
        Box.RefreshAll(Box.FTopIndex);
}

void TXPListBoxStrings::Delete(std::int32_t Index) {
    CheckIndex(Index);
    TXPListItem* Item = &this->Item(Index);
    FListBox->ForgetWidestText();
    Item->SetStdObject(nullptr);
    delete Item;
    TStringList::PutObject(Index, nullptr);
    TStringList::Delete(Index);
    if (!FInUpdating) {
        TCustomXPListBox& Box = *FListBox;
        // The list is now shorter, so both positions go through their setters again before the
        // repaint.
        Box.SetTopIndex(Box.FTopIndex);
        Box.SetItemIndexQuietly(Box.FItemIndex);
        Box.RefreshAll(Index);
    }
}

void TXPListBoxStrings::Exchange(std::int32_t Index1, std::int32_t Index2) {
    TStringList::Exchange(Index1, Index2);
    if (!FInUpdating) {
        FListBox->InvalidateItem(Index1);
        FListBox->InvalidateItem(Index2);
    }
}

void TXPListBoxStrings::Insert(std::int32_t Index, std::u16string_view S) {
    TStringList::Insert(Index, S);
    if (!FInUpdating)
        FListBox->RefreshAll(Index);
}

void TXPListBoxStrings::Move(std::int32_t CurIndex, std::int32_t NewIndex) {
    TStringList::Move(CurIndex, NewIndex);
    // Each row between the two positions shifts, so painting restarts at the lower one: a move
    // from 7 to 3 repaints from 3.
    if (!FInUpdating)
        FListBox->InvalidateFrom(std::min(CurIndex, NewIndex));
}

void TXPListBoxStrings::SetUpdateState(bool Updating) {
    TStringList::SetUpdateState(Updating);
    FInUpdating = Updating;
    if (Updating)
        return;
    TCustomXPListBox& Box = *FListBox;
    if (Count() == 0)
        Box.FHotIndex = Box.FLightedIndex = Box.FPressedIndex = -1;
    // Makes up for what was skipped during the update: the top index first, then the current item,
    // which becomes 0 if there was none, and the full refresh last so that it sees the settled
    // positions.
    Box.SetTopIndex(Box.FTopIndex);
    if (Box.FItemIndex < 0)
        Box.SetItemIndexQuietly(0);
    Box.SetItemIndexQuietly(Box.FItemIndex);
    Box.RefreshAll(Box.FTopIndex);
}

} // namespace xpcontrols
