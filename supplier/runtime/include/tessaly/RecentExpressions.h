#pragma once
// The history of filter expressions and the user's favourite expressions, one list each per
// process, kept through the design host's options storage (HostOptions.h). An older plain-text
// file format is still read. Without a host options manager the lists are neither loaded nor
// saved. GUI thread only: nothing here is locked.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace tessaly {

struct IHostOptionsReader;

enum class THighlightMethod : uint8_t {
    eHighlight_Filter,
    eHighlight_Zoom,
    eHighlight_Select,
    eHighlight_Graph,
    eHighlight_Dim,
    eHighlight_Thicken,
    eHighlight_ZoomCursor,
    eHighlight_ForceSmooth
};

// A set of highlight methods, bit = ordinal.
class THighlightMethodSet {
public:
    constexpr THighlightMethodSet() = default;
    constexpr THighlightMethodSet(std::initializer_list<THighlightMethod> methods) {
        for (auto m : methods)
            Include(m);
    }
    constexpr bool Contains(THighlightMethod m) const { return (FBits & Bit(m)) != 0; }
    constexpr void Include(THighlightMethod m) { FBits = static_cast<uint8_t>(FBits | Bit(m)); }
    constexpr uint8_t Bits() const { return FBits; }
    constexpr bool operator==(const THighlightMethodSet&) const = default;

private:
    static constexpr uint8_t Bit(THighlightMethod m) { return static_cast<uint8_t>(1u << static_cast<unsigned>(m)); }
    uint8_t FBits = 0;
};

// Filter, zoom and select: what an entry gets when nothing else is stored.
constexpr THighlightMethodSet kDefaultHighlightMethods{
    THighlightMethod::eHighlight_Filter, THighlightMethod::eHighlight_Zoom, THighlightMethod::eHighlight_Select};

class TRecentExpression {
public:
    explicit TRecentExpression(std::u16string expression) : FExpression(std::move(expression)) {}

    // Reads "Select=..|Zoom=..|Clear=..|Mask=.." (a missing or non-"True" value is false); the
    // other methods are dropped.
    void AssignHighlightMethodsAsString(const std::u16string& methods);
    std::u16string GetHighlightMethodsAsString() const;
    bool IsSimpleFilterExpression() const; // the trimmed simple filter is not empty
    // The description, or the expression when the description is empty.
    const std::u16string& GetDisplayName() const { return FDescription.empty() ? FExpression : FDescription; }

    std::u16string FExpression;
    std::u16string FDescription;
    bool FIsSpecial = false; // the "(All)" entry
    bool FClearExisting = false;
    THighlightMethodSet FHighlightMethods;
    std::u16string FSimpleFilter; // JSON text
};

// Stored form of an expression: "|" as "||", CR LF as "|".
std::u16string EncodeStoredExpression(const std::u16string& expression);
std::u16string DecodeStoredExpression(const std::u16string& stored);

// The recent list: at most kMaxEntries entries, the special "(All)" entry first. Owns its
// entries; notifiers are called with the list after each change.
class TRecentExpressionList {
public:
    static constexpr size_t kMaxEntries = 100;
    using TChangeNotifier = std::function<void(TRecentExpressionList&)>;

    TRecentExpressionList() = default;
    TRecentExpressionList(const TRecentExpressionList&) = delete;
    TRecentExpressionList& operator=(const TRecentExpressionList&) = delete;
    virtual ~TRecentExpressionList() = default;

    // Fills a new list: the special entries, then what the host stores for the server and the
    // list's file, else the defaults. Raises when the host's options calls fail.
    template <class List>
    static std::unique_ptr<List> Create() {
        std::unique_ptr<List> list(new List);
        list->Load();
        return list;
    }

    virtual std::u16string ListPrefix() const { return u"Recent"; }
    virtual void LoadDefaults(); // imports the example file when it exists
    virtual void AddSpecialEntries();
    virtual size_t FirstEntryIndex() const { return 1; }

    size_t Count() const { return FItems.size(); }
    TRecentExpression& Items(size_t index) const { return *FItems.at(index); }
    const std::u16string& ServerName() const { return FServerName; }

    void Add(const std::u16string& expression, const std::u16string& description, THighlightMethodSet highlightMethods,
             bool clearExisting);
    void AddSimpleFilter(const std::u16string& expression, const std::u16string& description,
                         const std::u16string& simpleFilterJson, THighlightMethodSet highlightMethods,
                         bool clearExisting);
    // Puts an entry (taken over) at the top; drops the last beyond kMaxEntries. Nothing for an
    // empty expression.
    void AddNewItem(std::unique_ptr<TRecentExpression> entry);
    int IndexOfExpression(const std::u16string& expression, const std::u16string& description) const;
    bool IsExpressionPresent(const std::u16string& expression, const std::u16string& description) const {
        return IndexOfExpression(expression, description) >= 0;
    }
    void Remove(const TRecentExpression* entry);
    void Delete(size_t index);
    void Clear();
    void Move(size_t curIndex, size_t newIndex);
    TRecentExpression* GetRecentExpressionByDisplayName(const std::u16string& displayName) const;
    TRecentExpression* GetRecentExpressionByValue(const std::u16string& expression) const;

    // Notifiers are told apart by the id given when added.
    void AddChangeNotifier(int id, TChangeNotifier notifier);
    void RemoveChangeNotifier(int id);
    void Updated();

    // Section of the host's options that holds the list.
    std::u16string SectionName() const;
    // GetUserApplicationDataFolder()/<server><prefix>Filters.Txt
    std::string ListFileName() const;
    std::string ExampleFileName() const; // <exe folder>System/Example<server>Filters.Txt

    void Export_ToRegistry() const;
    void Export_ToFile(const std::string& fileName) const; // the file name is not used
    void Import_FromRegistry();
    void Import_FromFile(const std::string& fileName);
    // Reads the older format: non-empty lines joined with CR LF make an expression, which ends at
    // an empty line or at the end of the text.
    void Import_OldFormat(const std::string& text);
    // Both exports; nothing without a host options manager.
    void Save() const;

protected:
    void Load();

private:
    void Append(std::unique_ptr<TRecentExpression> entry); // at the end, held at kMaxEntries
    void ReadStored(IHostOptionsReader& reader);

    std::vector<std::unique_ptr<TRecentExpression>> FItems;
    std::u16string FServerName;
    std::vector<std::pair<int, TChangeNotifier>> FChangeNotifiers;
};

class TFavoriteExpressionList : public TRecentExpressionList {
public:
    std::u16string ListPrefix() const override { return u"Favorite"; }
    void LoadDefaults() override {}
    void AddSpecialEntries() override {}
    size_t FirstEntryIndex() const override { return 0; }

    // Described as "Favorite_<i>" for the first i from 1 that no entry shows.
    void AddNewFavorite(const std::u16string& expression, THighlightMethodSet highlightMethods, bool clearExisting);
    void AddNewFavorite(const std::u16string& expression, const std::u16string& simpleFilterJson,
                        THighlightMethodSet highlightMethods, bool clearExisting);

private:
    std::u16string NextFavoriteName() const;
};

// The process's two lists, for the host runtime: created (loaded) together, saved together and
// freed together (freeing saves first). Nil before creation and after freeing.
void CreateExpressionLists();
void SaveExpressionLists();
void FreeExpressionLists();
TRecentExpressionList* RecentExpressions();
TFavoriteExpressionList* FavoriteExpressions();

} // namespace tessaly
