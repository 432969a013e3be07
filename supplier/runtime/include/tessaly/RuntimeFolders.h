#pragma once
// Folders of the installation and of the user. Paths are UTF-8, keep their case, and folder
// results end with "/" unless said otherwise.
//
// Installation layout: the executable's folder holds "System/" (with "Resources/", the language
// folders and "Help/"); a portable installation has "System/PrefFolder.ini" in the folder above
// the executable's, and then the System folder is the one this library lives in.

#include <string>

namespace tessaly {

std::string GetExeFolder();         // folder of the running program
std::string GetOwnModuleFileName(); // full path of the file this code was loaded from
bool IsPrefFolderIniAboveExe();     // checked once
std::string GetSystemFolder();
std::string GetResourcesFolder(); // System folder + "Resources/"
// With the host's "use system locale language" preference: Resources folder + the language
// LCID + "/", or + the primary-language LCID when that folder is missing; else the System folder.
std::string GetLanguageFolder();
std::string GetLanguageHelpFolder(); // language folder + "Help/"
std::string GetExeHelpFolder();      // executable folder + "Help/"
// A name with a folder part is answered unchanged; else the language help folder's file when it
// exists, else the executable help folder's.
std::string GetHelpFilePath(const std::string& fileName);

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config (no final "/").
std::string GetAppDataFolder();
// GetAppDataFolder + "/" + the application root name (no final "/"); created when missing.
std::string GetUserApplicationDataFolder();

} // namespace tessaly
