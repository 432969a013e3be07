/*
 * Loads the script manager before the languages, because the language data refers to it and asks
 * it for script file names while language files are being read.
 */
#include <ombrel/server/Catalog.h>

#include <ombrel/server/Languages.h>
#include <ombrel/server/ScriptManager.h>
#include <ombrel/server/ServerSettings.h>

namespace ombrel {

void TCatalog::LoadScriptsAndLanguages() {
    JScriptManager = std::make_unique<TJScriptManager>();
    JScriptManager->Load(ScriptFiles, LocalConstsBrowser,
                         ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug);
    Languages = std::make_unique<TYarquenLanguages>(*JScriptManager);
    Languages->LoadLanguages(GetProperty_LanguagesDirectory());
}

} // namespace ombrel
