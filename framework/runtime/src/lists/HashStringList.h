#pragma once
// THashStringList: a keyed table of objects or integers for lookups by name. Keys spread over
// 256 buckets by the djb2 hash with ASCII case folding; each bucket is a sorted string list
// (duplicates ignored). The table does not own the attached objects; DestroyAllObjects frees
// them on request. No locking inside: callers guard shared tables.

#include <array>
#include <cstdint>
#include <string_view>

#include <ombrel/runtime/ClassDescriptor.h>
#include <ombrel/runtime/StringList.h>

namespace ombrel {

class THashStringList : public TObject {
public:
    static constexpr std::int32_t BucketCount = 256;

    // With AIsCaseSensitive false, keys differing only in the case of a to z are one key.
    explicit THashStringList(bool AIsCaseSensitive);

    bool CaseSensitive() const { return FCaseSensitive; }

    // Adds the key with its value to its bucket; a key already present keeps its first value.
    void AddValue(std::string_view Key, TObject* Value);
    void AddValue(std::string_view Key, std::int32_t Value);
    bool GetValue(std::string_view Key, TObject*& Value);
    bool GetValue(std::string_view Key, std::int32_t& Value);
    // Finds the key; when found returns its value and, with DeleteIfFound, removes the entry
    // (the value is not freed).
    bool RetrieveValue(std::string_view Key, TObject*& Value, bool DeleteIfFound);
    bool KeyExists(std::string_view Key);

    std::int32_t GetHashStringsCount() const { return BucketCount; }
    // The bucket at Index (0 to 255).
    TStringList* GetHashStrings(std::int32_t Index);
    // Clears Strings and appends every entry (key with its object), buckets 0 to 255 in order.
    void GetAllValues(TStringList* Strings);
    // Frees the attached object of every entry and empties every bucket.
    void DestroyAllObjects();
    // The bucket of a key: djb2 over its bytes, a to z folded to upper case when the table is
    // not case-sensitive, low 8 bits.
    std::uint8_t StringHash(std::string_view S) const;

private:
    // A sorted bucket list with the table's case rule.
    static TOwned<TStringList> CreateHashListItem(bool AIsCaseSensitive);
    TStringList& Bucket(std::string_view Key) { return *FHashArray[StringHash(Key)]; }

    std::array<TOwned<TStringList>, BucketCount> FHashArray;
    bool FCaseSensitive;
};

} // namespace ombrel
