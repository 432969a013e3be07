/*
 * Implements the helpers that give tests a folder, an environment setting and a child process, and
 * undo the first two when they go out of scope.
 */
#include "TempFolder.h"

#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace tessaly::testing {

TempFolder::TempFolder() {
    // mkdtemp writes the final name over the X characters, so the text must be writable.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessaly-rt-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Gives the owner back rights a test may have removed. Errors go to ec, as a destructor must
    // not throw.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(FPath, ec);
}

std::filesystem::path TempFolder::Write(const std::string& relative, const std::string& text) const {
    const auto file = FPath / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : FName(name) {
    // Copied, because setenv may invalidate the pointer.
    if (const char* old = std::getenv(name))
        FOld = old;
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (FOld)
        ::setenv(FName.c_str(), FOld->c_str(), 1);
    else
        ::unsetenv(FName.c_str());
}

ChildResult RunInChild(const std::function<void()>& body) {
    int fds[2];
    if (::pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    // Text still buffered here would otherwise be printed by the child too.
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        body();
        std::fflush(stdout);
        // Skips the exit handlers and static destructors inherited from the parent.
        std::_Exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    char buffer[512];
    // Read before waiting: a child facing a full pipe would never exit.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        result.Stdout.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.ExitCode = WEXITSTATUS(status);
    return result;
}

} // namespace tessaly::testing
