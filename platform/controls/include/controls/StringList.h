#pragma once
// TStringList: the control layer's list of UTF-16 texts, each with an object pointer, sorted or
// not, with duplicates accepted, ignored or refused and a case rule. Changes between BeginUpdate
// and the matching EndUpdate are reported once, by OnChange at the end. Subclasses take over the
// object slots (GetObject, PutObject), the insertion (InsertItem) and the order
// (CompareStrings). The list never frees the objects stored with its texts. GUI thread only,
// like the controls that hold it.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace controls {

// The base of objects stored with texts; freed through it by those that own them.
class TObject {
public:
    virtual ~TObject() = default;
};

// What adding a text a sorted list already holds does.
enum class TDuplicates : std::uint8_t { dupIgnore, dupAccept, dupError };

// Misuse of a string list: an index out of bounds, an insertion at a place in a sorted list,
// a refused duplicate.
class EStringListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TStringList;
using TStringListEvent = std::function<void(TStringList* Sender)>;

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = delete;
    TStringList& operator=(const TStringList&) = delete;
    virtual ~TStringList() = default;

    std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }
    const std::u16string& Strings(std::int32_t Index) const;
    void SetStrings(std::int32_t Index, std::u16string_view S) { Put(Index, S); }
    TObject* Objects(std::int32_t Index) const { return GetObject(Index); }
    void SetObjects(std::int32_t Index, TObject* AObject) { PutObject(Index, AObject); }

    // The new text's index: the end of an unsorted list, the sorted place otherwise; a text a
    // sorted list already holds gives its index with dupIgnore (nothing added) and raises with
    // dupError.
    std::int32_t Add(std::u16string_view S) { return AddObject(S, nullptr); }
    virtual std::int32_t AddObject(std::u16string_view S, TObject* AObject);
    virtual void Insert(std::int32_t Index, std::u16string_view S) { InsertObject(Index, S, nullptr); }
    // Index 0 to Count; not allowed in a sorted list.
    void InsertObject(std::int32_t Index, std::u16string_view S, TObject* AObject);
    virtual void Clear();
    virtual void Delete(std::int32_t Index);
    virtual void Exchange(std::int32_t Index1, std::int32_t Index2);
    // Takes the text and its object out and inserts them at NewIndex, inside an update bracket.
    virtual void Move(std::int32_t CurIndex, std::int32_t NewIndex);
    // Replaces the texts and objects by those of Source, inside an update bracket.
    void Assign(const TStringList& Source);

    // The first text equal to S under CompareStrings, or -1.
    std::int32_t IndexOf(std::u16string_view S) const;
    // Sorted lists: whether S is there; Index is the first equal text or where S would go.
    bool Find(std::u16string_view S, std::int32_t& Index) const;
    // Orders the texts by CompareStrings (equal texts keep their order).
    void Sort();

    bool Sorted() const { return FSorted; }
    // Turning it on sorts the list.
    void SetSorted(bool Value);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
    bool CaseSensitive() const { return FCaseSensitive; }
    // A sorted list sorts again under the new rule.
    void SetCaseSensitive(bool Value);

    void BeginUpdate();
    void EndUpdate();
    std::int32_t UpdateCount() const { return FUpdateCount; }

    // Raised after each change outside an update bracket, and once when the outermost bracket
    // ends; OnChanging before.
    TStringListEvent OnChange;
    TStringListEvent OnChanging;

protected:
    virtual TObject* GetObject(std::int32_t Index) const;
    virtual void Put(std::int32_t Index, std::u16string_view S);
    virtual void PutObject(std::int32_t Index, TObject* AObject);
    // Called by the first BeginUpdate (true) and the last EndUpdate (false).
    virtual void SetUpdateState(bool Updating);
    // -1, 0 or 1: the order of sorting and searching.
    virtual int CompareStrings(std::u16string_view S1, std::u16string_view S2) const;
    // The one road by which a text enters the list.
    virtual void InsertItem(std::int32_t Index, std::u16string_view S, TObject* AObject);

    virtual void Changed();
    virtual void Changing();
    void CheckIndex(std::int32_t Index) const;

private:
    struct TItem {
        std::u16string Text;
        TObject* Object = nullptr;
    };

    std::vector<TItem> FItems;
    bool FSorted = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    bool FCaseSensitive = false;
    std::int32_t FUpdateCount = 0;
};

} // namespace controls
