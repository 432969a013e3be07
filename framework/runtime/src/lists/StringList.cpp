/*
 * Keeps strings with an attached object pointer each, either in insertion order or sorted. Compare
 * defines equality and order for the whole list, and Find builds a binary search on it that
 * AddObject uses to pick the insertion place and IndexOf uses to look up. The search is right only
 * while the items are in Compare order. Attached objects are stored as plain pointers, and
 * removing an entry does not free its object.
 */
#include <ombrel/runtime/StringList.h>

#include <algorithm>

#include <ombrel/runtime/FacadeNumbers.h>

namespace ombrel {

namespace {
unsigned char FoldAscii(unsigned char C) { return C >= 'a' && C <= 'z' ? static_cast<unsigned char>(C - 32) : C; }
} // namespace

// Returns a negative, zero or positive result. Without case sensitivity only a to z are folded, so
// other bytes, including those of UTF-8 sequences, must match exactly.
int TStringList::Compare(std::string_view S1, std::string_view S2) const {
    if (FCaseSensitive)
        return S1.compare(S2);
    const std::size_t N = std::min(S1.size(), S2.size());
    for (std::size_t i = 0; i < N; ++i) {
        const unsigned char C1 = FoldAscii(static_cast<unsigned char>(S1[i]));
        const unsigned char C2 = FoldAscii(static_cast<unsigned char>(S2[i]));
        if (C1 != C2)
            return C1 < C2 ? -1 : 1;
    }
    // With an equal common part the shorter text comes first, so "AB" sorts before "ABC".
    return S1.size() < S2.size() ? -1 : (S1.size() > S2.size() ? 1 : 0);
}

void TStringList::CheckIndex(std::int32_t Index) const {
    if (Index < 0 || Index >= Count())
        throw Exception("List index out of bounds (" + IntToStr(Index) + ")");
}

const std::string& TStringList::Strings(std::int32_t Index) const {
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].Text;
}

TObject* TStringList::Objects(std::int32_t Index) const {
    CheckIndex(Index);
    return FItems[static_cast<std::size_t>(Index)].Object;
}

void TStringList::SetObjects(std::int32_t Index, TObject* Object) {
    CheckIndex(Index);
    FItems[static_cast<std::size_t>(Index)].Object = Object;
}

std::int32_t TStringList::Add(std::string_view S) { return AddObject(S, nullptr); }

std::int32_t TStringList::AddObject(std::string_view S, TObject* Object) {
    std::int32_t Index = Count();
    // Find replaces Index with the sorted insertion place even when it finds nothing; an unsorted
    // list keeps Count() and so appends.
    if (FSorted && Find(S, Index)) {
        // The existing entry keeps its object; the one passed in is dropped and -1 tells the
        // caller that nothing was added.
        if (FDuplicates == TDuplicates::dupIgnore)
            return -1;
        if (FDuplicates == TDuplicates::dupError)
            throw Exception("String list does not allow duplicates");
    }
    // An accepted duplicate goes in front of the entries equal to it, because Index is the first
    // of them.
    FItems.insert(FItems.begin() + Index, TItem{std::string(S), Object});
    return Index;
}

void TStringList::Delete(std::int32_t Index) {
    CheckIndex(Index);
    FItems.erase(FItems.begin() + Index);
}

void TStringList::Clear() { FItems.clear(); }

std::int32_t TStringList::IndexOf(std::string_view S) const {
    // A sorted list is searched in logarithmic time; an unsorted one is walked from the start and
    // gives the first match.
    if (FSorted) {
        std::int32_t Index = 0;
        return Find(S, Index) ? Index : -1;
    }
    for (std::int32_t i = 0; i < Count(); ++i)
        if (Compare(FItems[static_cast<std::size_t>(i)].Text, S) == 0)
            return i;
    return -1;
}

bool TStringList::Find(std::string_view S, std::int32_t& Index) const {
    // Lower bound; with duplicates accepted the first equal entry is found.
    std::int32_t Low = 0;
    // High is exclusive. Looking for "C" in "B", "D": Mid 1 holds "D", so High becomes 1; Mid 0
    // holds "B", so Low becomes 1. The result is false with Index 1, the place where "C" belongs.
    std::int32_t High = Count();
    while (Low < High) {
        const std::int32_t Mid = Low + (High - Low) / 2;
        if (Compare(FItems[static_cast<std::size_t>(Mid)].Text, S) < 0)
            Low = Mid + 1;
        else
            High = Mid;
    }
    Index = Low;
    return Low < Count() && Compare(FItems[static_cast<std::size_t>(Low)].Text, S) == 0;
}

std::vector<std::string> StringListLines(const TStringList& List) {
    std::vector<std::string> Lines;
    Lines.reserve(static_cast<std::size_t>(List.Count()));
    for (std::int32_t i = 0; i < List.Count(); ++i)
        Lines.push_back(List.Strings(i));
    return Lines;
}

// Lines go through Add, so a sorted list reorders them and applies its duplicate rule.
void AddLines(TStringList& List, const std::vector<std::string>& Lines) {
    for (const std::string& Line : Lines)
        List.Add(Line);
}

} // namespace ombrel
