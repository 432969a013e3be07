#pragma once
// Where the installation's folders are, computed from the program's and this library's files.
// The process-wide layout uses the running program; tests build their own.

#include <filesystem>
#include <mutex>
#include <string>

namespace tessaly::detail {

class TFolderLayout {
public:
    TFolderLayout(const std::filesystem::path& exeFile, const std::filesystem::path& moduleFile);

    const std::string& ExeFolder() const { return FExeFolder; }
    bool PrefFolderIniAboveExe() const;
    std::string SystemFolder() const;
    std::string ResourcesFolder() const { return SystemFolder() + "Resources/"; }
    // The "PrefFolder.ini" that counts, or empty when there is none.
    std::string PrefFolderIniFile() const;

private:
    std::string FExeFolder;
    std::string FModuleFolder;
    mutable std::once_flag FAboveChecked;
    mutable bool FAbove = false;
};

const TFolderLayout& ProcessFolders();

// The application root folder name from a "PrefFolder.ini" file, or empty.
std::string ReadPrefFolderIni(const std::string& file, const std::string& valueName);

} // namespace tessaly::detail
