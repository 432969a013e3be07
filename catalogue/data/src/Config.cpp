/*
 * Finds the configuration file from the catalogue's root directory and reads settings from it.
 * Each reader loads the file again through ConfigFileName, so nothing is cached between calls.
 * Paths come back with forward slashes.
 */
#include <ombrel/_Config.h>

#include <ombrel/Catalog.h>
#include <ombrel/IniText.h>
#include <ombrel/Log.h>
#include <ombrel/SystemExt.h>

namespace ombrel {

namespace {

std::string WithSlashes(std::string_view Path) {
    std::string Out(Path);
    for (char& C : Out)
        if (C == '\\')
            C = '/';
    return Out;
}

} // namespace

std::string ConfigFileName() {
    // The trailing delimiter must go first, or ExtractFileDir would strip only that: "/srv/app/"
    // becomes "/srv/app", then "/srv", giving "/srv/LocalOrrin.ini".
    std::string Root = ExcludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory());
    return IncludeTrailingPathDelimiter(ExtractFileDir(Root)) + "LocalOrrin.ini";
}

std::string DataFolder() {
    std::string Path = WithSlashes(TIniText::Load(ConfigFileName()).ReadString("General", "DataPath", ""));
    if (Path.empty() || Path.back() != '/')
        Path += '/';
    return Path;
}

std::string IdentityServiceURL() {
    std::string URL(
        TIniText::Load(ConfigFileName()).ReadString("Services", "IdentityServiceURL", cDefaultIdentityServiceURL));
    if (URL.empty())
        Logger().Error("Failed to obtain identity service URL");
    return URL;
}

std::string ConfigPathToLocal(std::string_view Path) {
    std::string Local = WithSlashes(Path);
    // Empty and rooted paths pass through; others are placed under the root directory.
    if (Local.empty() || Local.front() == '/')
        return Local;
    return IncludeTrailingPathDelimiter(ExcludeTrailingPathDelimiter(Catalog().GetProperty_RootDirectory())) + Local;
}

} // namespace ombrel
