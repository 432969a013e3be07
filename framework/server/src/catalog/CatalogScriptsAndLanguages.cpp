/*
 * Builds the script manager and then the languages, which are given a reference to it; the scripts
 * must therefore be loaded first, in the current run mode.
 */
#include <ombrel/Catalog.h>

#include <ombrel/Languages.h>
#include <ombrel/ScriptManager.h>
#include <ombrel/ServerSettings.h>

namespace ombrel {

void TCatalog::LoadScriptsAndLanguages() {
    JScriptManager = std::make_unique<TJScriptManager>();
    JScriptManager->Load(ScriptFiles, LocalConstsBrowser,
                         ServerSettings().GetProperty_ServerMode() == TRunMode::rmDebug);
    Languages = std::make_unique<TYarquenLanguages>(*JScriptManager);
    Languages->LoadLanguages(GetProperty_LanguagesDirectory());
}

} // namespace ombrel
