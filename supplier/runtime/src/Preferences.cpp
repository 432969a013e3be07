/*
 * Works out the name under which preferences are stored and the language id the user interface
 * runs with. The root name comes from the registry, else from an ini file, else from a fixed
 * default, and the registry key functions append to it. The language id starts from the LANG
 * variable and may be replaced by a line of the mapping file. Root name and mappings are kept for
 * the life of the process, so later changes to their sources are not seen, while LANG is read on
 * each call.
 */
#include "tessaly/Preferences.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "AsciiText.h"
#include "FolderLayout.h"
#include "PreferencesDetail.h"
#include "tessaly/Registry.h"

namespace tessaly {
namespace detail {
namespace {

// Languages the runtime ships texts for, with the system's default id of each.
struct LanguageId {
    const char* Code;
    int LCID;
};
constexpr LanguageId kLanguages[] = {
    {"da", 1030}, {"nl", 1043}, {"en", 1033}, {"et", 1061}, {"fr", 1036}, {"de", 1031}, {"el", 1032},
    {"it", 1040}, {"pt", 2070}, {"lb", 1134}, {"ca", 1027}, {"es", 3082}, {"sv", 1053}, {"cs", 1029},
};

} // namespace

TLanguageMappings TLanguageMappings::Parse(const std::string& text) {
    TLanguageMappings mappings;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const auto from = ParseDecimalInt32(std::string_view(line).substr(0, eq));
        const auto to = ParseDecimalInt32(std::string_view(line).substr(eq + 1));
        if (from && to)
            mappings.FPairs.emplace_back(*from, *to);
    }
    return mappings;
}

TLanguageMappings TLanguageMappings::Load(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        return {};
    return Parse(text.str());
}

std::optional<int> TLanguageMappings::Map(int systemLCID) const {
    for (const auto& [from, to] : FPairs)
        if (from == systemLCID)
            return to;
    return std::nullopt;
}

// Each result starts with a backslash, so that callers can append it directly: "Software" plus
// "\Vormex2004" gives "Software\Vormex2004".
std::string ComputeApplicationRootName(const TFolderLayout& layout) {
    if (const auto value =
            RegistryReadString(TRegistryRoot::CurrentUser, "Software\\Vormex2004\\Preference Location", "Application"))
        return "\\" + *value;
    const auto fromIni = ReadPrefFolderIni(layout.PrefFolderIniFile(), "Application");
    if (!fromIni.empty())
        return "\\" + fromIni;
    return "\\Vormex2004";
}

int LCIDFromLang(const char* lang) {
    if (!lang)
        return 1033;
    const std::string_view text(lang);
    // "de_DE.UTF-8" is cut at the first separator to "de" and gives 1031; without a separator the
    // whole text is compared. "C" is not in the table and ends at 1033.
    const auto code = text.substr(0, text.find_first_of("_.@"));
    for (const auto& l : kLanguages)
        if (SameTextAscii(code, std::string_view(l.Code)))
            return l.LCID;
    return 1033;
}

} // namespace detail

std::string GetApplicationRootName() {
    static const std::string name = detail::ComputeApplicationRootName(detail::ProcessFolders());
    return name;
}

std::string GetPreferenceRootKey() { return "Software" + GetApplicationRootName(); }
std::string GetPreferenceRegistryKey() { return GetPreferenceRootKey() + "\\Lumbrook"; }
std::string GetFormsRegistryKey() { return GetPreferenceRegistryKey() + "\\Forms"; }

int GetSystemDefaultLCID() { return detail::LCIDFromLang(std::getenv("LANG")); }

int GetLanguageLCID() {
    static const detail::TLanguageMappings mappings =
        detail::TLanguageMappings::Load(detail::ProcessFolders().ResourcesFolder() + "LanguageMappings.dat");
    const int system = GetSystemDefaultLCID();
    // A system id without a mapping line is used unchanged as the interface id.
    return mappings.Map(system).value_or(system);
}

} // namespace tessaly
