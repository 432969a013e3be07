#pragma once
// TStringList: the runtime's list of texts, each with an attached object reference; sorted
// lists keep their texts in order and find them by binary search. Used by the serialisers'
// string-list fields and as the buckets of THashStringList. The list never owns the
// attached objects.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/ClassDescriptor.h>

namespace ombrel {

// What Add does with a text a sorted list already holds.
enum class TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

class TStringList : public TObject {
public:
    TStringList() = default;
    TStringList(bool aSorted, TDuplicates aDuplicates, bool aCaseSensitive)
        : FSorted(aSorted), FDuplicates(aDuplicates), FCaseSensitive(aCaseSensitive) {}

    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    // Raise Exception "List index out of bounds (<Index>)" outside 0 to Count - 1.
    const std::string& Strings(std::int32_t Index) const;
    TObject* Objects(std::int32_t Index) const;
    void SetObjects(std::int32_t Index, TObject* Object);

    // The index of the new entry; in a sorted list its sorted position, or for a text already
    // present -1 with dupIgnore (nothing added) and Exception "String list does not allow
    // duplicates" with dupError.
    std::int32_t Add(std::string_view S);
    std::int32_t AddObject(std::string_view S, TObject* Object);
    void Delete(std::int32_t Index);
    void Clear();
    // The first entry equal to S (by the list's case rule), or -1.
    std::int32_t IndexOf(std::string_view S) const;
    // Sorted lists: true when S is present; Index is its position or where it would go.
    bool Find(std::string_view S, std::int32_t& Index) const;

    bool Sorted() const { return FSorted; }
    bool CaseSensitive() const { return FCaseSensitive; }
    TDuplicates Duplicates() const { return FDuplicates; }

private:
    struct TItem {
        std::string Text;
        TObject* Object = nullptr;
    };
    int Compare(std::string_view S1, std::string_view S2) const;
    void CheckIndex(std::int32_t Index) const;

    std::vector<TItem> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    bool FCaseSensitive = false;
};

// The texts of a list, and appending texts to one.
std::vector<std::string> StringListLines(const TStringList& List);
void AddLines(TStringList& List, const std::vector<std::string>& Lines);

} // namespace ombrel
