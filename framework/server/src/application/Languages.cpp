/*
 * Reads language files and answers lookups of translated texts by language code. LoadLanguages
 * picks the files of a folder, groups them by the two letters that open their names, and lets one
 * TLanguageData per code parse them. Plain identifiers and browser constants go into separate
 * indexes, the latter keyed by script file name, which is why the script manager must be loaded
 * first. Both indexes point into strings that the same object owns, and the first definition of a
 * name is the one kept.
 */
#include <ombrel/server/Languages.h>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/server/ScriptManager.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace ombrel {

namespace fs = std::filesystem;

namespace {

template <class T>
const T* FindIn(const TCatalogIndex<T>& Index, std::string_view Name) {
    auto It = Index.find(std::string(Name));
    return It == Index.end() ? nullptr : It->second;
}

// Adds Value under Name unless the name is already there (the first definition wins).
void AddFirst(TCatalogIndex<const std::string>& Index, std::vector<std::unique_ptr<std::string>>& Values,
              std::string Name, std::string_view Value) {
    if (Index.contains(Name))
        return;
    // Each string has its own allocation, so its address stays valid when the vector grows; the
    // index relies on that.
    Values.push_back(std::make_unique<std::string>(Value));
    Index.emplace(std::move(Name), Values.back().get());
}

bool ReadLine(std::istream& In, std::string& Line) {
    if (!std::getline(In, Line))
        return false;
    // Files are opened in binary mode, so the "\r" of a Windows line end is still there after
    // getline.
    if (!Line.empty() && Line.back() == '\r')
        Line.pop_back();
    return true;
}

} // namespace

std::string EscapeLanguageValue(std::string_view Value) {
    std::string Escaped;
    Escaped.reserve(Value.size());
    for (char C : Value) {
        // This must come before the test below, so that the new quote is escaped too: say `hi`
        // becomes say \"hi\". A backslash is doubled.
        if (C == '`')
            C = '"';
        if (C == '\\' || C == '"')
            Escaped += '\\';
        Escaped += C;
    }
    return Escaped;
}

// Expects lines of the form name="text", where the text may run over several lines. Lines that do
// not fit are skipped without an error; only a file that cannot be opened or read throws.
void TLanguageData::AddLanguageFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        throw EInOutError(Path + ": " + std::strerror(errno ? errno : EIO), errno ? errno : EIO);
    std::string Line;
    while (ReadLine(In, Line)) {
        auto Eq = Line.find('=');
        if (Eq == std::string::npos)
            continue;
        std::string Identifier = Trim(std::string_view(Line).substr(0, Eq));
        // Drops a UTF-8 byte order mark, which would otherwise become part of the first identifier
        // in the file.
        if (Identifier.rfind("\xEF\xBB\xBF", 0) == 0)
            Identifier.erase(0, 3);
        std::string Value = Trim(std::string_view(Line).substr(Eq + 1));
        // A lone quote is skipped as well, so from here on the last character of Value cannot be
        // the opening quote.
        if (Value.size() <= 1 || Value.front() != '"')
            continue;
        std::string Next;
        // Continues until the text ends in a quote, joining lines with "\r\n". Only the first line
        // was trimmed, so a blank after the closing quote of a later line keeps the text open.
        while (Value.back() != '"' && ReadLine(In, Next))
            Value += "\r\n" + Next;
        // The file ended before the closing quote, so the entry is dropped.
        if (Value.back() != '"')
            continue;
        // Value has at least two characters here, so the subtraction cannot wrap: for "Hi" with
        // its quotes, size 4, two characters are taken from position 1.
        AddLocalizedString(Identifier, EscapeLanguageValue(std::string_view(Value).substr(1, Value.size() - 2)));
    }
    // The loop ends in the same way at the end of the file and on a read failure; only bad() tells
    // them apart.
    if (In.bad())
        throw EInOutError(Path + ": read error", EIO);
}

void TLanguageData::AddLocalizedString(std::string_view Identifier, std::string_view Value) {
    if (Identifier.empty())
        return;
    if (Identifier.front() != '#') {
        AddFirst(FIDs, FValues, std::string(Identifier), Value);
        return;
    }
    // "#", the kind letter, one more character, then module "." constant.
    if (Identifier.size() < 3)
        return;
    // For "#bxMain.cOK" this leaves "Main.cOK", which the first dot splits into module "Main" and
    // constant "cOK". The character after the kind letter is not checked.
    std::string_view Qualified = Identifier.substr(3);
    auto Dot = Qualified.find('.');
    if (Dot == std::string_view::npos)
        return;
    std::string_view Module = Qualified.substr(0, Dot), Constant = Qualified.substr(Dot + 1);
    if (Identifier[1] == 's')
        return; // a server constant needs its module's string table; this system registers none
    // The module name is replaced by its script file name, since lookups from the browser side
    // come with the script name.
    AddFirst(FBrowserIndex, FBrowserConsts,
             FScripts.GetJavaScriptFileByModuleName(Module) + "." + std::string(Constant), Value);
}

// Value is written only on success, so a caller may preset it with a fallback text.
bool TLanguageData::GetLocalizedString(std::string_view Identifier, std::string& Value) const {
    const std::string* Found = FindIn(FIDs, Identifier);
    if (Found)
        Value = *Found;
    return Found;
}

bool TLanguageData::GetLocalizedBrowserString(std::string_view ScriptName, std::string_view ConstName,
                                              std::string& Value) const {
    // The key must be joined exactly as in AddLocalizedString, script name, dot, constant, or
    // nothing will be found.
    const std::string* Found = FindIn(FBrowserIndex, std::string(ScriptName) + "." + std::string(ConstName));
    if (Found)
        Value = *Found;
    return Found;
}

void TYarquenLanguages::LoadLanguages(const std::string& Folder) {
    std::error_code Error;
    // A missing folder means no languages and is not an error.
    if (!fs::is_directory(Folder, Error))
        return;
    std::vector<fs::path> Files;
    for (const auto& Entry : fs::directory_iterator(Folder, Error)) {
        std::string Name = Entry.path().filename().string();
        // Accepts names such as "de_Main.txt". The length test comes before Name[2], which would
        // otherwise be read past the end of a short name.
        if (!Entry.is_directory(Error) && StringsEqual(Entry.path().extension().string(), ".txt") && Name.size() > 3 &&
            Name[2] == '_')
            Files.push_back(Entry.path());
    }
    // The directory gives its entries in no fixed order. Sorting decides which definition comes
    // first: an identifier in both "de_A.txt" and "de_B.txt" takes its text from the former.
    std::sort(Files.begin(), Files.end());
    for (const auto& File : Files)
        GetLanguageData(File.filename().string().substr(0, 2), true)->AddLanguageFile(File.string());
}

TLanguageData* TYarquenLanguages::GetLanguageData(std::string_view Code, bool Create) {
    // Uses the const overload for the lookup. Casting const away is allowed because the objects
    // are created non-const just below.
    if (auto* Found = const_cast<TLanguageData*>(std::as_const(*this).GetLanguageData(Code)); Found || !Create)
        return Found;
    FOwned.push_back(std::make_unique<TLanguageData>(FScripts));
    // The index points to the object held by FOwned, whose address does not change when that
    // vector grows.
    FLanguages.emplace(std::string(Code), FOwned.back().get());
    return FOwned.back().get();
}

const TLanguageData* TYarquenLanguages::GetLanguageData(std::string_view Code) const {
    return FindIn(FLanguages, Code);
}

bool TYarquenLanguages::IsLanguageAvailable(std::string_view Code) const {
    return !Code.empty() && GetLanguageData(Code);
}

bool TYarquenLanguages::GetLocalizedString(std::string_view Code, std::string_view Identifier,
                                           std::string& Value) const {
    const TLanguageData* Data = GetLanguageData(Code);
    return Data && Data->GetLocalizedString(Identifier, Value);
}

bool TYarquenLanguages::GetLocalizedBrowserString(std::string_view Code, std::string_view ScriptName,
                                                  std::string& Value, std::string_view ConstName) const {
    const TLanguageData* Data = GetLanguageData(Code);
    return Data && Data->GetLocalizedBrowserString(ScriptName, ConstName, Value);
}

// Matches AddLocalizedString, which stores no server constants: there is never an index to give.
int32_t TYarquenLanguages::GetServerLocalizableConstIndex(std::string_view, std::string_view) { return -1; }

} // namespace ombrel
