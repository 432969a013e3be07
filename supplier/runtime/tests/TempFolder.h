#pragma once
// Test helpers: a temporary folder removed at the end, an environment variable set for a scope,
// and running a function in a child process to see its exit code and standard output.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace tessaly::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path& Path() const { return FPath; }
    // Writes `text` to the file at `relative` (folders created) and answers its full path.
    std::filesystem::path Write(const std::string& relative, const std::string& text) const;

private:
    std::filesystem::path FPath;
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value);
    ~ScopedEnv();

private:
    std::string FName;
    std::optional<std::string> FOld;
};

struct ChildResult {
    int ExitCode = -1; // -1 when the child did not exit normally
    std::string Stdout;
};
ChildResult RunInChild(const std::function<void()>& body);

} // namespace tessaly::testing
