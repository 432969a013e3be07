// The localized strings of each language, read at start-up from the text files of the
// languages folder: server strings by identifier and the browser constants of each script.
// A language file line is `identifier = "value"`; a value may run over several lines until its
// closing double quote, and a backquote stands for a double quote.
#pragma once

#include <ombrel/server/Catalog.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TJScriptManager;

class TLanguageData {
public:
    explicit TLanguageData(const TJScriptManager& Scripts) : FScripts(Scripts) {}

    // Adds every line of a language file; a file that cannot be read raises EInOutError.
    void AddLanguageFile(const std::string& Path);
    // Stores a value (already escaped for a double-quoted script string) under an identifier;
    // identifiers beginning with "#" are constants. The first definition wins.
    void AddLocalizedString(std::string_view Identifier, std::string_view Value);
    bool GetLocalizedString(std::string_view Identifier, std::string& Value) const;
    bool GetLocalizedBrowserString(std::string_view ScriptName, std::string_view ConstName, std::string& Value) const;

private:
    const TJScriptManager& FScripts;
    TCatalogIndex<const std::string> FIDs;
    std::vector<std::unique_ptr<std::string>> FValues;
    TCatalogIndex<const std::string> FBrowserIndex; // script file "." constant name
    std::vector<std::unique_ptr<std::string>> FBrowserConsts;
};

class TYarquenLanguages {
public:
    explicit TYarquenLanguages(const TJScriptManager& Scripts) : FScripts(Scripts) {}
    virtual ~TYarquenLanguages() = default;

    // Reads every "*.txt" file of Folder whose name has "_" as third character into the
    // language of its first two characters (files in name order).
    void LoadLanguages(const std::string& Folder);

    TLanguageData* GetLanguageData(std::string_view Code, bool Create);
    const TLanguageData* GetLanguageData(std::string_view Code) const;
    bool IsLanguageAvailable(std::string_view Code) const;
    virtual bool GetLocalizedString(std::string_view Code, std::string_view Identifier, std::string& Value) const;
    bool GetLocalizedBrowserString(std::string_view Code, std::string_view ScriptName, std::string& Value,
                                   std::string_view ConstName) const;
    // The index of a server constant in its module's string table; this system registers no
    // string tables, so there is none.
    static int32_t GetServerLocalizableConstIndex(std::string_view Module, std::string_view Constant);

private:
    const TJScriptManager& FScripts;
    std::vector<std::unique_ptr<TLanguageData>> FOwned;
    TCatalogIndex<TLanguageData> FLanguages;
};

// A language file value escaped for a double-quoted script string: "`" becomes a double quote,
// then every "\" is doubled and every double quote gets a "\" before it.
std::string EscapeLanguageValue(std::string_view Value);

} // namespace ombrel
