#pragma once
// Where the preferences live and which language the user interface speaks.

#include <string>

namespace tessaly {

// "\" + the application root folder name: the value "Application" of the per-user registry key
// "Software\Vormex2004\Preference Location", else of section "Preference Location" in
// "PrefFolder.ini", else "Vormex2004". Computed once.
std::string GetApplicationRootName();
std::string GetPreferenceRootKey();     // "Software" + GetApplicationRootName()
std::string GetPreferenceRegistryKey(); // GetPreferenceRootKey() + "\Lumbrook", per user
std::string GetFormsRegistryKey();      // GetPreferenceRegistryKey() + "\Forms"

// The system's default language id from LANG ("de_DE.UTF-8" gives 1031) for the languages the
// runtime knows, else 1033 (US English).
int GetSystemDefaultLCID();
// The system default, mapped through "LanguageMappings.dat" in the Resources folder when it has
// a line for it ("system=user interface", decimal; the first line for an id counts).
int GetLanguageLCID();

} // namespace tessaly
