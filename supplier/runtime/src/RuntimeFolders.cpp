/*
 * Finds the program's folders from the paths of the executable and of the module containing this
 * code. Whether a PrefFolder.ini lies in a System folder above the executable decides which layout
 * applies, and one shared layout object answers for the whole process. Language and help folders
 * are built from it and fall back to more general folders. The user's data folder instead combines
 * the configuration folder with the preference root name.
 */
#include "tessaly/RuntimeFolders.h"

#include <dlfcn.h>

#include "EnvFolders.h"
#include "FolderLayout.h"
#include "tessaly/HostExports.h"
#include "tessaly/IniFile.h"
#include "tessaly/Preferences.h"

namespace tessaly {
namespace detail {
namespace {

// The result ends with one slash: "/opt/app/tool" gives "/opt/app/", and a file directly in "/"
// gives "/".
std::string FolderOf(const std::filesystem::path& file) {
    auto folder = file.parent_path().string();
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool FileExists(const std::string& file) {
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec);
}

} // namespace

TFolderLayout::TFolderLayout(const std::filesystem::path& exeFile, const std::filesystem::path& moduleFile)
    : FExeFolder(FolderOf(exeFile)), FModuleFolder(FolderOf(moduleFile)) {}

bool TFolderLayout::PrefFolderIniAboveExe() const {
    // The disk is checked once for each layout object, even with several threads, so a file that
    // appears later does not switch the layout.
    std::call_once(FAboveChecked, [this] {
        // The first parent_path just strips the trailing slash, the second goes up a level:
        // "/opt/app/bin/" becomes "/opt/app/bin" and then "/opt/app".
        const auto above = std::filesystem::path(FExeFolder).parent_path().parent_path();
        FAbove = FileExists((above / "System" / "PrefFolder.ini").string());
    });
    return FAbove;
}

std::string TFolderLayout::SystemFolder() const {
    if (!PrefFolderIniAboveExe())
        return FExeFolder + "System/";
    return FModuleFolder.find("/System/") != std::string::npos ? FModuleFolder : FModuleFolder + "System/";
}

// Returns an empty string when no file is found, which ReadPrefFolderIni answers with an empty
// value.
std::string TFolderLayout::PrefFolderIniFile() const {
    if (PrefFolderIniAboveExe())
        return (std::filesystem::path(FExeFolder).parent_path().parent_path() / "System" / "PrefFolder.ini").string();
    for (const auto& candidate : {SystemFolder() + "PrefFolder.ini", FExeFolder + "PrefFolder.ini"})
        if (FileExists(candidate))
            return candidate;
    return {};
}

// No file, a failed load and a missing value all come back as an empty string, so callers test for
// that alone.
std::string ReadPrefFolderIni(const std::string& file, const std::string& valueName) {
    if (file.empty())
        return {};
    try {
        return TIniFile::Load(file).ReadString("Preference Location", valueName).value_or("");
    } catch (const std::runtime_error&) {
        return {};
    }
}

const TFolderLayout& ProcessFolders() {
    static const TFolderLayout layout = [] {
        std::error_code ec;
        return TFolderLayout(std::filesystem::read_symlink("/proc/self/exe", ec), GetOwnModuleFileName());
    }();
    return layout;
}

} // namespace detail

std::string GetExeFolder() { return detail::ProcessFolders().ExeFolder(); }

std::string GetOwnModuleFileName() {
    // dladdr reports the loaded object that contains this function's own address, which may be a
    // shared library instead of the executable.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&GetOwnModuleFileName), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const auto full = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec)
        return full.string();
    // If the reported name cannot be resolved, the executable's path stands in for the module's.
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

bool IsPrefFolderIniAboveExe() { return detail::ProcessFolders().PrefFolderIniAboveExe(); }
std::string GetSystemFolder() { return detail::ProcessFolders().SystemFolder(); }
std::string GetResourcesFolder() { return detail::ProcessFolders().ResourcesFolder(); }

std::string GetLanguageFolder() {
    if (!ClientAPI_GetUseSystemLocaleLanguage())
        return GetSystemFolder();
    const auto folder = GetResourcesFolder() + std::to_string(GetLanguageLCID()) + "/";
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return folder;
    // The low ten bits of a language id hold the primary language without the region: 2070 gives
    // 22 and 1031 gives 7. This folder is returned without checking that it exists.
    return GetResourcesFolder() + std::to_string(GetSystemDefaultLCID() & 0x3FF) + "/";
}

std::string GetLanguageHelpFolder() { return GetLanguageFolder() + "Help/"; }
std::string GetExeHelpFolder() { return GetExeFolder() + "Help/"; }

std::string GetHelpFilePath(const std::string& fileName) {
    // A name containing a slash is taken as a finished path and returned unchanged.
    if (fileName.find('/') != std::string::npos)
        return fileName;
    const auto inLanguage = GetLanguageHelpFolder() + fileName;
    std::error_code ec;
    if (std::filesystem::exists(inLanguage, ec))
        return inLanguage;
    return GetExeHelpFolder() + fileName;
}

std::string GetAppDataFolder() { return detail::UserConfigFolder().string(); }

std::string GetUserApplicationDataFolder() {
    std::string name = GetApplicationRootName();
    // The root name is written for registry keys, so "\Vormex2004" becomes "/Vormex2004" and its
    // leading character serves as the path separator.
    for (auto& c : name)
        if (c == '\\')
            c = '/';
    const auto folder = GetAppDataFolder() + name;
    std::error_code ec;
    // A failure to create the folder is not reported; the path is returned either way.
    std::filesystem::create_directories(folder, ec);
    return folder;
}

} // namespace tessaly
