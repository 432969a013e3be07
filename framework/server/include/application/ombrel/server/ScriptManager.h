// The browser script files of the application (from the archive's script files record) and the
// localizable constants each script declares, which the script handler replaces for the
// request's language.
#pragma once

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogRecords.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ombrel {

class TJavaScriptFile {
public:
    std::string Name;
    bool Generic = false, IsDynamic = false;
    std::string ServiceProvider; // host of another service that serves the file, or empty
    std::vector<std::string> ModuleNames;

    bool IsStatic() const { return !IsDynamic; }
    bool IsFrameworkScript() const;
    bool IsXAppScript() const;
    // "_" + provider + ":" + name + "_", or "_" + name + "_" without a provider.
    std::string ScriptID() const;
    // The <script> element that loads the file (for a language when one is given; the code
    // is URL-encoded); the framework script comes from the shared framework URL when one is
    // set, outside the debug run mode.
    std::string GetHTML(std::string_view Language) const;
};

// A <link> element of the HTML head.
class THTMLHeaderLink {
public:
    std::string FileName, ServiceProvider, Relationship, LinkType;
    std::string GetHTML() const;
};

// The byte span of a script's constants declaration and its constants' names.
class TBrowserLocalizableConstsInfo {
public:
    std::string ScriptName;
    int32_t StartPos = 0, Length = 0;
    std::vector<std::string> OriginalNames; // as the language files know them
    std::vector<std::string> UsedNames;     // as the script text uses them
};

class TJScriptManager {
public:
    // Registers the script files of both groups in load order (the second group holds the
    // framework and application scripts) and the constants records the run mode keeps: in
    // debug mode those with the debug flag, otherwise those with the release flag.
    void Load(const TScriptFilesRecord& Files, const std::vector<TLocalConstsRecord>& Consts, bool DebugMode);

    // The script file of that name, else the first file listing the module, else the
    // application name.
    std::string GetJavaScriptFileByModuleName(std::string_view ModuleName) const;
    // The constants record of a script name (without extension), or null.
    const TBrowserLocalizableConstsInfo* GetBrowserLocalizableConstsInfo(std::string_view ScriptName) const;
    const TJavaScriptFile* GetJavaScriptFile(std::string_view Name) const;

    const std::vector<std::unique_ptr<TJavaScriptFile>>& JScriptFiles() const { return FJScriptFiles; }
    const TJavaScriptFile* FrameworkScript = nullptr;
    const TJavaScriptFile* XAppScript = nullptr;

private:
    std::vector<std::unique_ptr<TJavaScriptFile>> FJScriptFiles;
    TCatalogIndex<TJavaScriptFile> FJScriptFileIndex;
    std::vector<std::unique_ptr<TBrowserLocalizableConstsInfo>> FConsts;
    TCatalogIndex<TBrowserLocalizableConstsInfo> FBrowserLocalizableConstsInfo;
};

} // namespace ombrel
