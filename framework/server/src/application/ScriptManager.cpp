/*
 * Registers script files and the tables of their localizable constants, finds them by name and
 * writes the HTML tags that load them. Load puts each record into an owning list and a name index
 * of plain pointers; the lookups hand out those pointers, so they are valid only while the manager
 * lives.
 */
#include <ombrel/server/ScriptManager.h>

#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/URLEncoding.h>
#include <ombrel/server/ServerSettings.h>

namespace ombrel {

bool TJavaScriptFile::IsFrameworkScript() const { return StringsEqual(Name, "yrq_framework"); }
bool TJavaScriptFile::IsXAppScript() const { return StringsEqual(Name, "yrq_xapp"); }

// The provider is part of the ID, so that scripts of the same name from two sources stay distinct:
// "grid" gives "_grid_", and with the provider "host" it gives "_host:grid_".
std::string TJavaScriptFile::ScriptID() const {
    return "_" + (ServiceProvider.empty() ? Name : ServiceProvider + ":" + Name) + "_";
}

std::string TJavaScriptFile::GetHTML(std::string_view Language) const {
    auto& Cat = Catalog();
    std::string Source;
    if (!ServiceProvider.empty())
        Source = "http://" + ServiceProvider + "/" + Name + ".js";
    else
        Source = Cat.GetProperty_BaseURL() + Name + ".js?cls=code" +
                 (Language.empty() ? "" : "&lng=" + encodeURIComponent(Language)) + "&xid=" + Cat.XAppGUID;
    // This replaces whatever address was built above, a provider's included. Debug mode keeps the
    // built address.
    if (IsFrameworkScript() && !Cat.SharedFrameworkURL.empty() &&
        ServerSettings().GetProperty_ServerMode() != TRunMode::rmDebug)
        Source = Cat.SharedFrameworkURL;
    return "<script src=\"" + Source + "\" id=\"" + ScriptID() +
           "\" type=\"text/javascript\" defer=\"defer\"></script>";
}

std::string THTMLHeaderLink::GetHTML() const {
    std::string Address =
        ServiceProvider.empty() ? ComposeResourceURL(FileName) : "http://" + ServiceProvider + "/" + FileName;
    return "<link rel=\"" + Relationship + "\" type=\"" + LinkType + "\" href=\"" + Address + "\" />";
}

void TJScriptManager::Load(const TScriptFilesRecord& Files, const std::vector<TLocalConstsRecord>& Consts,
                           bool DebugMode) {
    auto Register = [&](const TScriptFileRecord& r) {
        auto File = std::make_unique<TJavaScriptFile>(
            TJavaScriptFile{r.Name, r.Generic, r.Dynamic, r.ServiceProvider, r.ModuleNames});
        // The plain pointer is taken before the move below empties File. The object itself stays
        // where it is on the heap, so the index and the returned pointer hold while the list
        // grows.
        const TJavaScriptFile* Added = File.get();
        FJScriptFileIndex.emplace(File->Name, File.get());
        FJScriptFiles.push_back(std::move(File));
        return Added;
    };
    for (const auto& r : Files.First)
        Register(r);
    // Only this second list is searched for the framework and application scripts; if several
    // match, the last one stays.
    for (const auto& r : Files.Second) {
        const TJavaScriptFile* File = Register(r);
        if (File->IsFrameworkScript())
            FrameworkScript = File;
        else if (File->IsXAppScript())
            XAppScript = File;
    }
    for (const auto& r : Consts) {
        // A record marked for both modes is loaded in either, and one marked for neither is
        // dropped.
        if (DebugMode ? !r.Debug : !r.Release)
            continue;
        auto Info = std::make_unique<TBrowserLocalizableConstsInfo>(
            TBrowserLocalizableConstsInfo{r.ScriptName, r.Start, r.Length, r.OriginalNames, r.UsedNames});
        // The key has no extension: "grid.js" is found as "grid", so callers must look it up that
        // way.
        FBrowserLocalizableConstsInfo.emplace(ChangeFileExt(r.ScriptName, ""), Info.get());
        FConsts.push_back(std::move(Info));
    }
}

// A script of that very name wins over a module of that name. Otherwise the first file in load
// order that lists the module is taken, and an unknown module falls back to the application's
// name.
std::string TJScriptManager::GetJavaScriptFileByModuleName(std::string_view ModuleName) const {
    if (GetJavaScriptFile(ModuleName))
        return std::string(ModuleName);
    for (const auto& File : FJScriptFiles)
        for (const auto& Module : File->ModuleNames)
            if (StringsEqual(Module, ModuleName))
                return File->Name;
    return TCatalog::GetProperty_ApplicationName();
}

// Null means that no constants were loaded for the script in the current mode.
const TBrowserLocalizableConstsInfo*
TJScriptManager::GetBrowserLocalizableConstsInfo(std::string_view ScriptName) const {
    auto It = FBrowserLocalizableConstsInfo.find(std::string(ScriptName));
    return It == FBrowserLocalizableConstsInfo.end() ? nullptr : It->second;
}

const TJavaScriptFile* TJScriptManager::GetJavaScriptFile(std::string_view Name) const {
    auto It = FJScriptFileIndex.find(std::string(Name));
    return It == FJScriptFileIndex.end() ? nullptr : It->second;
}

} // namespace ombrel
