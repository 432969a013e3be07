/*
 * Keeps the recent and the favorite filter expressions in memory and moves them to and from the
 * host's options storage. Load puts the "(All)" entry in place and then appends entries from the
 * user's file or, failing that, from an example file, in one of two text formats. Later additions
 * go in near the front, push the last entry out when the list is full and call the change
 * notifiers. The two global lists exist between CreateExpressionLists and FreeExpressionLists,
 * which also saves them.
 */
#include "tessaly/RecentExpressions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <ole/ole.h>
#include <supplier/OleErrors.h>

#include "AsciiText.h"
#include "tessaly/HostExports.h"
#include "tessaly/HostOptions.h"
#include "tessaly/ParameterList.h"
#include "tessaly/RuntimeFolders.h"

namespace tessaly {

using supplier::OleCheck;

namespace {

constexpr char16_t kLineBreak[] = u"\r\n";

std::u16string Number(size_t n) { return ole::Utf8ToUtf16(std::to_string(n)); }

// Reads one value as a string, with empty text as the default. The returned BSTR belongs to this
// function and is freed after copying; SysStringLen supplies the length, so embedded null
// characters survive, and a null BSTR counts as empty text.
std::u16string ReadText(IHostOptionsReader& reader, const std::u16string& section, const std::u16string& key) {
    BSTR value = nullptr;
    OleCheck(reader.ReadString(section.c_str(), key.c_str(), u"", &value));
    std::u16string text(value != nullptr ? value : u"", value != nullptr ? SysStringLen(value) : 0);
    SysFreeString(value);
    return text;
}

std::unique_ptr<TRecentExpression> NewEntry(const std::u16string& expression, const std::u16string& description,
                                            const std::u16string& simpleFilterJson, THighlightMethodSet methods,
                                            bool clearExisting) {
    auto entry = std::make_unique<TRecentExpression>(expression);
    entry->FDescription = description;
    entry->FSimpleFilter = simpleFilterJson;
    entry->FHighlightMethods = methods;
    entry->FClearExisting = clearExisting;
    return entry;
}

// These own the lists; the accessors at the end of the namespace hand out plain pointers into
// them.
std::unique_ptr<TRecentExpressionList> gRecent;
std::unique_ptr<TFavoriteExpressionList> gFavorite;

} // namespace

// Replaces the whole highlight state, including FClearExisting, which is kept outside the method
// set. The value starts as false, so a name that the lookup leaves untouched counts as switched
// off.
void TRecentExpression::AssignHighlightMethodsAsString(const std::u16string& methods) {
    TParameterList parameters;
    parameters.SetState_FromString(methods);
    auto flag = [&](std::u16string_view name) {
        bool value = false;
        parameters.GetState_ParameterAsBoolean(name, value);
        return value;
    };
    FHighlightMethods = {};
    if (flag(u"Select"))
        FHighlightMethods.Include(THighlightMethod::eHighlight_Select);
    if (flag(u"Zoom"))
        FHighlightMethods.Include(THighlightMethod::eHighlight_Zoom);
    // The stored name of eHighlight_Filter is "Mask". GetHighlightMethodsAsString writes the same
    // name, so both must change together or saved settings are no longer recognized.
    if (flag(u"Mask"))
        FHighlightMethods.Include(THighlightMethod::eHighlight_Filter);
    FClearExisting = flag(u"Clear");
}

std::u16string TRecentExpression::GetHighlightMethodsAsString() const {
    TParameterList parameters;
    parameters.SetState_AddParameterAsBoolean(u"Select",
                                              FHighlightMethods.Contains(THighlightMethod::eHighlight_Select));
    parameters.SetState_AddParameterAsBoolean(u"Zoom", FHighlightMethods.Contains(THighlightMethod::eHighlight_Zoom));
    parameters.SetState_AddParameterAsBoolean(u"Clear", FClearExisting);
    parameters.SetState_AddParameterAsBoolean(u"Mask", FHighlightMethods.Contains(THighlightMethod::eHighlight_Filter));
    return parameters.GetState_ToString();
}

// Text that is empty after trimming counts as having no simple filter.
bool TRecentExpression::IsSimpleFilterExpression() const {
    return !detail::TrimControls(std::u16string_view(FSimpleFilter)).empty();
}

// Puts an expression on one line for storage: a bar is doubled and a CR LF pair becomes a single
// bar. For example, a|b, CR LF, c is stored as a||b|c.
std::u16string EncodeStoredExpression(const std::u16string& expression) {
    std::u16string stored;
    for (size_t i = 0; i < expression.size(); ++i) {
        if (expression[i] == u'|') {
            stored += u"||";
        } else if (expression.compare(i, 2, kLineBreak) == 0) {
            stored += u'|';
            // Skips the LF of the pair, which would otherwise be stored as a character of its own.
            ++i;
        } else {
            stored += expression[i];
        }
    }
    return stored;
}

// Reads from left to right and takes a doubled bar as a literal bar before considering a line
// break. So a||b|c becomes a|b, CR LF, c, and three bars in a row become a bar followed by a line
// break.
std::u16string DecodeStoredExpression(const std::u16string& stored) {
    std::u16string expression;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] != u'|') {
            // The bounds check comes first, so a bar at the very end of the text is read as a line
            // break.
            expression += stored[i];
        } else if (i + 1 < stored.size() && stored[i + 1] == u'|') {
            expression += u'|';
            ++i;
        } else {
            expression += kLineBreak;
        }
    }
    return expression;
}

void TRecentExpressionList::Load() {
    // Runs before the early return, so the list has its "(All)" entry even when there is no
    // options manager. Existing items are not cleared, so this expects an empty list.
    AddSpecialEntries();
    // The server name comes from the host's second client interface, which this system never
    // fills: it stays empty.
    FServerName.clear();
    ole::ComPtr<IHostOptionsManager> manager = GetHostOptionsManager();
    if (!manager)
        return;
    int16_t exists = 0;
    std::u16string file = ole::Utf8ToUtf16(ListFileName());
    OleCheck(manager->OptionsExist(FServerName.c_str(), file.c_str(), &exists));
    if (exists != 0)
        Import_FromFile(ListFileName());
    else
        LoadDefaults();
}

void TRecentExpressionList::LoadDefaults() {
    std::error_code error;
    // The error_code overload turns a missing or inaccessible example file into false instead of
    // an exception, and the list then keeps just what it had.
    if (std::filesystem::is_regular_file(ExampleFileName(), error))
        Import_FromFile(ExampleFileName());
}

// The special entry has an empty expression, which AddNewItem refuses, so it is inserted directly
// at the front. It takes up one of the kMaxEntries places.
void TRecentExpressionList::AddSpecialEntries() {
    auto special = std::make_unique<TRecentExpression>(u"");
    special->FDescription = u"(All)";
    special->FIsSpecial = true;
    FItems.insert(FItems.begin(), std::move(special));
}

void TRecentExpressionList::Add(const std::u16string& expression, const std::u16string& description,
                                THighlightMethodSet highlightMethods, bool clearExisting) {
    AddSimpleFilter(expression, description, u"", highlightMethods, clearExisting);
}

// Adding a pair of expression and description that is already present moves it to the front with
// the new filter and flags, because the old entry is deleted first. The same expression under
// another description stays as a separate entry. An empty expression is ignored.
void TRecentExpressionList::AddSimpleFilter(const std::u16string& expression, const std::u16string& description,
                                            const std::u16string& simpleFilterJson,
                                            THighlightMethodSet highlightMethods, bool clearExisting) {
    if (expression.empty())
        return;
    int present = IndexOfExpression(expression, description);
    if (present >= 0)
        Delete(static_cast<size_t>(present));
    AddNewItem(NewEntry(expression, description, simpleFilterJson, highlightMethods, clearExisting));
    Updated();
}

// Takes ownership of the entry and makes it the first ordinary one. A null entry or one without an
// expression is dropped without notifying anyone.
void TRecentExpressionList::AddNewItem(std::unique_ptr<TRecentExpression> entry) {
    if (!entry || entry->FExpression.empty())
        return;
    // The position is capped at the list size because Clear can leave the list empty, and
    // inserting beyond the end would be undefined.
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(std::min(FirstEntryIndex(), FItems.size())),
                  std::move(entry));
    // A full list loses its last entry, not the one just inserted.
    if (FItems.size() > kMaxEntries)
        FItems.pop_back();
    Updated();
}

// Used while loading: it keeps the stored order and does not call the notifiers. When the list is
// already full, the entry just added is the one removed again, in contrast to AddNewItem.
void TRecentExpressionList::Append(std::unique_ptr<TRecentExpression> entry) {
    FItems.push_back(std::move(entry));
    if (FItems.size() > kMaxEntries)
        FItems.pop_back();
}

// Both texts must match exactly, including case. The result is -1 when no entry matches.
int TRecentExpressionList::IndexOfExpression(const std::u16string& expression,
                                             const std::u16string& description) const {
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->FExpression == expression && FItems[i]->FDescription == description)
            return static_cast<int>(i);
    return -1;
}

// Finds the entry by address, not by content, and destroys it, so the caller's pointer must not be
// used afterwards. A pointer that is not in the list changes nothing. Like Delete and Clear, this
// does not call the notifiers.
void TRecentExpressionList::Remove(const TRecentExpression* entry) {
    auto found = std::find_if(FItems.begin(), FItems.end(), [&](const auto& item) { return item.get() == entry; });
    if (found != FItems.end())
        FItems.erase(found);
}

void TRecentExpressionList::Delete(size_t index) {
    if (index < FItems.size())
        FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(index));
}

// Removes the special entry as well.
void TRecentExpressionList::Clear() { FItems.clear(); }

// The entry ends up exactly at newIndex, which counts positions after its removal: moving 0 to 2
// in A, B, C, D first leaves B, C, D and then gives B, C, A, D. Equal or out-of-range indexes are
// ignored without a notification.
void TRecentExpressionList::Move(size_t curIndex, size_t newIndex) {
    if (curIndex == newIndex || curIndex >= FItems.size() || newIndex >= FItems.size())
        return;
    std::unique_ptr<TRecentExpression> entry = std::move(FItems[curIndex]);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(curIndex));
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(newIndex), std::move(entry));
    Updated();
}

// Description and expression are tested together for each item, so an earlier entry with a
// matching expression wins over a later one with a matching description. The list keeps ownership
// of the result, which is valid until that entry is removed.
TRecentExpression* TRecentExpressionList::GetRecentExpressionByDisplayName(const std::u16string& displayName) const {
    for (const auto& item : FItems)
        if (item->FDescription == displayName || item->FExpression == displayName)
            return item.get();
    return nullptr;
}

TRecentExpression* TRecentExpressionList::GetRecentExpressionByValue(const std::u16string& expression) const {
    for (const auto& item : FItems)
        if (item->FExpression == expression)
            return item.get();
    return nullptr;
}

// Ids need not be unique: a second notifier with the same id is called too, and
// RemoveChangeNotifier drops both.
void TRecentExpressionList::AddChangeNotifier(int id, TChangeNotifier notifier) {
    FChangeNotifiers.emplace_back(id, std::move(notifier));
}

void TRecentExpressionList::RemoveChangeNotifier(int id) {
    std::erase_if(FChangeNotifiers, [&](const auto& n) { return n.first == id; });
}

// Calls the notifiers directly, in the order they were added. A notifier must not add or remove
// notifiers, since that would change the vector while this loop walks through it.
void TRecentExpressionList::Updated() {
    for (auto& [id, notifier] : FChangeNotifiers)
        notifier(*this);
}

// With an empty server name, two spaces stand between the prefix and "Filter". Reading and writing
// both use this text, so changing the spacing would hide sections that are already stored.
std::u16string TRecentExpressionList::SectionName() const {
    return ListPrefix() + u" " + FServerName + u" Filter Expressions";
}

// Here the server name comes before the prefix, the reverse of SectionName. Asking for the name
// also tries to create the user's data folder.
std::string TRecentExpressionList::ListFileName() const {
    return GetUserApplicationDataFolder() + "/" + ole::Utf16ToUtf8(FServerName + ListPrefix()) + "Filters.Txt";
}

// The list prefix is left out, so lists with different prefixes share one example file.
// GetExeFolder already ends with a slash.
std::string TRecentExpressionList::ExampleFileName() const {
    return GetExeFolder() + "System/Example" + ole::Utf16ToUtf8(FServerName) + "Filters.Txt";
}

void TRecentExpressionList::Export_ToRegistry() const {
    ole::ComPtr<IHostOptionsManager> manager = GetHostOptionsManager();
    if (!manager)
        return;
    IHostOptionsWriter* raw = nullptr;
    OleCheck(manager->GetOptionsWriter(FServerName.c_str(), &raw));
    // Attach takes over the reference received through the out parameter, so the writer is
    // released once when this function ends.
    ole::ComPtr<IHostOptionsWriter> writer = ole::ComPtr<IHostOptionsWriter>::Attach(raw);
    if (!writer)
        return;
    const std::u16string section = SectionName();
    const std::u16string prefix = ListPrefix();
    // Erasing first removes the numbered keys of an earlier, longer list, which would otherwise
    // stay behind.
    OleCheck(writer->EraseSection(section.c_str()));
    OleCheck(writer->WriteString(section.c_str(), u"NewFileFormat", u"True"));
    // The count covers the whole list and keys are numbered by position plus one, so the last key
    // number equals the count. If FirstEntryIndex is 1 and two ordinary entries follow the special
    // one, the count is 3 and keys 2 and 3 are written. ReadStored finds no expression under
    // number 1 and skips it.
    OleCheck(writer->WriteInteger(section.c_str(), (prefix + u"ExpressionCount").c_str(),
                                  static_cast<int32_t>(FItems.size())));
    for (size_t i = FirstEntryIndex(); i < FItems.size(); ++i) {
        const TRecentExpression& entry = *FItems[i];
        const std::u16string n = Number(i + 1);
        auto write = [&](const std::u16string& key, const std::u16string& value) {
            OleCheck(writer->WriteString(section.c_str(), (prefix + key + n).c_str(), value.c_str()));
        };
        write(u"Expression", EncodeStoredExpression(entry.FExpression));
        write(u"Description", entry.FDescription);
        write(u"SimpleFilter", entry.FSimpleFilter);
        write(u"HighlightParams", entry.GetHighlightMethodsAsString());
    }
}

void TRecentExpressionList::Export_ToFile(const std::string&) const { Export_ToRegistry(); }

// Appends the stored entries to what the list already holds. A zero or negative count reads
// nothing.
void TRecentExpressionList::ReadStored(IHostOptionsReader& reader) {
    const std::u16string section = SectionName();
    const std::u16string prefix = ListPrefix();
    int32_t count = 0;
    OleCheck(reader.ReadInteger(section.c_str(), (prefix + u"ExpressionCount").c_str(), 0, &count));
    // A list never holds more than kMaxEntries entries, so no higher key is ever written; a count
    // beyond that is not followed into billions of reads. Once the list is full every further
    // entry would be dropped again: reading stops there too.
    const int32_t last = std::min(count, static_cast<int32_t>(kMaxEntries));
    for (int32_t n = 1; n <= last && FItems.size() < kMaxEntries; ++n) {
        const std::u16string number = Number(static_cast<size_t>(n));
        std::u16string expression = DecodeStoredExpression(ReadText(reader, section, prefix + u"Expression" + number));
        if (expression.empty())
            continue;
        std::u16string highlight = ReadText(reader, section, prefix + u"HighlightParams" + number);
        auto entry =
            NewEntry(expression, ReadText(reader, section, prefix + u"Description" + number),
                     ReadText(reader, section, prefix + u"SimpleFilter" + number), kDefaultHighlightMethods, true);
        // AssignHighlightMethodsAsString overwrites every flag, so an entry stored without this
        // value must bypass it to keep the default methods and the set clear flag.
        if (!highlight.empty())
            entry->AssignHighlightMethodsAsString(highlight);
        Append(std::move(entry));
    }
}

// Passes an empty file name to the options manager, where Import_FromFile passes a real one; the
// entries are then read in the same way.
void TRecentExpressionList::Import_FromRegistry() {
    ole::ComPtr<IHostOptionsManager> manager = GetHostOptionsManager();
    if (!manager)
        return;
    IHostOptionsReader* raw = nullptr;
    OleCheck(manager->GetOptionsReader(FServerName.c_str(), u"", &raw));
    ole::ComPtr<IHostOptionsReader> reader = ole::ComPtr<IHostOptionsReader>::Attach(raw);
    if (reader)
        ReadStored(*reader.Get());
}

void TRecentExpressionList::Import_FromFile(const std::string& fileName) {
    ole::ComPtr<IHostOptionsManager> manager = GetHostOptionsManager();
    if (!manager)
        return;
    IHostOptionsReader* raw = nullptr;
    OleCheck(manager->GetOptionsReader(FServerName.c_str(), ole::Utf8ToUtf16(fileName).c_str(), &raw));
    ole::ComPtr<IHostOptionsReader> reader = ole::ComPtr<IHostOptionsReader>::Attach(raw);
    if (!reader)
        return;
    // The marker written by Export_ToRegistry selects the numbered keys. Without it, the file is
    // read directly as plain text in the old layout.
    if (detail::SameTextAscii(std::u16string_view(ReadText(*reader.Get(), SectionName(), u"NewFileFormat")), u"True")) {
        ReadStored(*reader.Get());
        return;
    }
    std::ifstream in(fileName, std::ios::binary);
    if (in)
        Import_OldFormat(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

// In the old layout an expression may span several lines and ends at an empty line. The lines A,
// B, an empty one and C give two entries: A and B joined by CR LF, and C. Such entries get no
// description or simple filter, and the default highlight settings.
void TRecentExpressionList::Import_OldFormat(const std::string& text) {
    std::u16string expression;
    auto finish = [&] {
        // Several empty lines in a row end here without producing empty entries.
        if (expression.empty())
            return;
        Append(NewEntry(expression, u"", u"", kDefaultHighlightMethods, true));
        expression.clear();
    };
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is opened in binary mode, so a CR from a Windows line ending is still present.
        // Left in place, it would keep empty lines from being recognized as separators.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            finish();
            continue;
        }
        if (!expression.empty())
            expression += kLineBreak;
        expression += ole::Utf8ToUtf16(line);
    }
    finish(); // the last expression needs no empty line after it
}

void TRecentExpressionList::Save() const {
    Export_ToRegistry();
    Export_ToFile(ListFileName());
}

std::u16string TFavoriteExpressionList::NextFavoriteName() const {
    // At most kMaxEntries names are taken, so one of the first 500 is free.
    for (int i = 1; i <= 500; ++i) {
        std::u16string name = u"Favorite_" + Number(static_cast<size_t>(i));
        // The lookup also compares expressions, so a name is passed over if an entry uses it as
        // its expression. With Favorite_1 and Favorite_3 taken, the result is Favorite_2.
        if (GetRecentExpressionByDisplayName(name) == nullptr)
            return name;
    }
    return u"Favorite_500";
}

// The generated name becomes the description. As it is new, adding an expression that is already a
// favorite makes a second entry instead of replacing the first.
void TFavoriteExpressionList::AddNewFavorite(const std::u16string& expression, THighlightMethodSet highlightMethods,
                                             bool clearExisting) {
    Add(expression, NextFavoriteName(), highlightMethods, clearExisting);
}

void TFavoriteExpressionList::AddNewFavorite(const std::u16string& expression, const std::u16string& simpleFilterJson,
                                             THighlightMethodSet highlightMethods, bool clearExisting) {
    AddSimpleFilter(expression, NextFavoriteName(), simpleFilterJson, highlightMethods, clearExisting);
}

// Lists from an earlier call are destroyed without being saved.
void CreateExpressionLists() {
    gRecent = TRecentExpressionList::Create<TRecentExpressionList>();
    gFavorite = TRecentExpressionList::Create<TFavoriteExpressionList>();
}

void SaveExpressionLists() {
    if (gRecent)
        gRecent->Save();
    if (gFavorite)
        gFavorite->Save();
}

// Both globals are emptied before saving starts, so the accessors already return null while the
// lists are being written.
void FreeExpressionLists() {
    // The lists go even when saving fails; the failure still reaches the caller.
    std::unique_ptr<TRecentExpressionList> recent = std::move(gRecent);
    std::unique_ptr<TFavoriteExpressionList> favorite = std::move(gFavorite);
    if (recent)
        recent->Save();
    if (favorite)
        favorite->Save();
}

// The pointer is null before creation and after FreeExpressionLists, and callers must not delete
// it.
TRecentExpressionList* RecentExpressions() { return gRecent.get(); }
TFavoriteExpressionList* FavoriteExpressions() { return gFavorite.get(); }

} // namespace tessaly
