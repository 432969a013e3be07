#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.

#include <filesystem>
#include <string>

#include <stdlib.h>

namespace ombrel::testing {

class TempFolder {
public:
    TempFolder() {
        std::string Pattern = (std::filesystem::temp_directory_path() / "ombrel-test-XXXXXX").string();
        FPath = mkdtemp(Pattern.data());
    }
    ~TempFolder() {
        std::error_code Ignored;
        std::filesystem::remove_all(FPath, Ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending with "/".
    std::string Path() const { return FPath + "/"; }

private:
    std::string FPath;
};

} // namespace ombrel::testing
