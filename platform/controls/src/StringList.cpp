/*
 * Keeps a list of strings, each with an attached object pointer, optionally sorted by
 * CompareStrings. Edits are bracketed by Changing and Changed, which fire their events only while
 * no update is open; BeginUpdate and EndUpdate fold many edits into one pair of events. In a
 * sorted list AddObject gets the position from Find's binary search, so calls that would place
 * text at a chosen index are refused. Attached objects are stored as plain pointers and are not
 * deleted here.
 */
#include <controls/StringList.h>

#include <algorithm>

#include <controls/TextCase.h>

namespace controls {

void TStringList::CheckIndex(std::int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
}

const std::u16string& TStringList::Strings(std::int32_t Index) const {
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].Text;
}

TObject* TStringList::GetObject(std::int32_t Index) const {
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].Object;
}

void TStringList::Put(std::int32_t Index, std::u16string_view S) {
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(Index);
    Changing();
    FItems[static_cast<std::size_t>(Index)].Text = S;
    Changed();
}

void TStringList::PutObject(std::int32_t Index, TObject* AObject) {
    CheckIndex(Index);
    Changing();
    FItems[static_cast<std::size_t>(Index)].Object = AObject;
    Changed();
}

std::int32_t TStringList::AddObject(std::u16string_view S, TObject* AObject) {
    std::int32_t Index = Count();
    // Find stores the insertion position in Index even when it fails. An unsorted list skips the
    // search, so Index stays at Count() and the string is appended without a duplicate check.
    if (FSorted && Find(S, Index)) {
        // The existing entry is kept as it is, and AObject is not stored.
        if (FDuplicates == TDuplicates::dupIgnore)
            return Index;
        if (FDuplicates == TDuplicates::dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(Index, S, AObject);
    return Index;
}

void TStringList::InsertObject(std::int32_t Index, std::u16string_view S, TObject* AObject) {
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    // Index may equal Count(), which appends.
    if (Index < 0 || Index > Count())
        throw EStringListError("List index out of bounds (" + std::to_string(Index) + ")");
    InsertItem(Index, S, AObject);
}

void TStringList::InsertItem(std::int32_t Index, std::u16string_view S, TObject* AObject) {
    Changing();
    FItems.insert(FItems.begin() + Index, TItem{std::u16string(S), AObject});
    Changed();
}

void TStringList::Clear() {
    if (FItems.empty())
        return;
    Changing();
    FItems.clear();
    Changed();
}

void TStringList::Delete(std::int32_t Index) {
    CheckIndex(Index);
    Changing();
    FItems.erase(FItems.begin() + Index);
    Changed();
}

void TStringList::Exchange(std::int32_t Index1, std::int32_t Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    Changing();
    std::swap(FItems[static_cast<std::size_t>(Index1)], FItems[static_cast<std::size_t>(Index2)]);
    Changed();
}

void TStringList::Move(std::int32_t CurIndex, std::int32_t NewIndex) {
    if (CurIndex == NewIndex)
        return;
    // Checked before anything is taken out, so a refused move loses nothing.
    if (FSorted)
        throw EStringListError("Operation not allowed on sorted list");
    CheckIndex(CurIndex);
    CheckIndex(NewIndex);
    BeginUpdate();
    try {
        const std::u16string S = Strings(CurIndex);
        TObject* const O = GetObject(CurIndex);
        Delete(CurIndex);
        // NewIndex is the position after the removal. In A, B, C, Move(0, 2) first leaves B, C and
        // then inserts at 2, giving B, C, A.
        InsertObject(NewIndex, S, O);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TStringList::Assign(const TStringList& Source) {
    if (&Source == this)
        return;
    BeginUpdate();
    try {
        Clear();
        // AddObject applies this list's own sorting and duplicate rule, so the result may differ
        // in order and length from Source.
        for (std::int32_t I = 0; I < Source.Count(); ++I)
            AddObject(Source.Strings(I), Source.Objects(I));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

std::int32_t TStringList::IndexOf(std::u16string_view S) const {
    if (FSorted) {
        std::int32_t Index = 0;
        return Find(S, Index) ? Index : -1;
    }
    for (std::int32_t I = 0; I < Count(); ++I)
        if (CompareStrings(FItems[static_cast<std::size_t>(I)].Text, S) == 0)
            return I;
    return -1;
}

// Finds the first entry not less than S and needs a list in CompareStrings order. Looking for "d"
// in a, c, e: Mid 1 is less, so Low becomes 2; Mid 2 is not, so High becomes 2. Index is then 2,
// where "d" would go, and the result is false.
bool TStringList::Find(std::u16string_view S, std::int32_t& Index) const {
    std::int32_t Low = 0;
    std::int32_t High = Count();
    while (Low < High) {
        const std::int32_t Mid = Low + (High - Low) / 2;
        if (CompareStrings(FItems[static_cast<std::size_t>(Mid)].Text, S) < 0)
            Low = Mid + 1;
        else
            High = Mid;
    }
    Index = Low;
    return Low < Count() && CompareStrings(FItems[static_cast<std::size_t>(Low)].Text, S) == 0;
}

void TStringList::Sort() {
    if (FItems.size() < 2)
        return;
    Changing();
    // A stable sort keeps entries that compare equal, such as "a" and "A" without case, in their
    // earlier order.
    std::stable_sort(FItems.begin(), FItems.end(),
                     [this](const TItem& A, const TItem& B) { return CompareStrings(A.Text, B.Text) < 0; });
    Changed();
}

void TStringList::SetSorted(bool Value) {
    if (Value == FSorted)
        return;
    if (Value)
        Sort();
    FSorted = Value;
}

void TStringList::SetCaseSensitive(bool Value) {
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // The old order may be wrong under the new comparison: a, B without case must become B, a with
    // case, or Find would miss entries.
    if (FSorted)
        Sort();
}

int TStringList::CompareStrings(std::u16string_view S1, std::u16string_view S2) const {
    return CompareTexts(S1, S2, FCaseSensitive);
}

void TStringList::BeginUpdate() {
    // Changing fires only at count zero, so it has to come before the increment; EndUpdate
    // decrements first for the same reason.
    if (FUpdateCount == 0)
        SetUpdateState(true);
    ++FUpdateCount;
}

void TStringList::EndUpdate() {
    if (FUpdateCount == 0)
        return;
    --FUpdateCount;
    if (FUpdateCount == 0)
        SetUpdateState(false);
}

void TStringList::SetUpdateState(bool Updating) {
    if (Updating)
        Changing();
    else
        Changed();
}

void TStringList::Changed() {
    if (FUpdateCount == 0 && OnChange)
        OnChange(this);
}

void TStringList::Changing() {
    if (FUpdateCount == 0 && OnChanging)
        OnChanging(this);
}

} // namespace controls
