#include "tessaly/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaly {

bool IsTestMode() {
    const char* value = std::getenv("TESSALY_TESTMODE");
    return value && std::string_view(value) == "1";
}

void TerminateWithExitCode(int exitCode) {
    std::cout.flush();
    std::fflush(stdout);
    std::_Exit(exitCode);
}

namespace {

// The caller does not wait for its programs: each start collects the ones that have ended since,
// so they do not linger as zombies (and no thread outlives the library).
void ReapFinishedPrograms(pid_t started) {
    static std::mutex lock;
    static std::vector<pid_t> running;
    std::lock_guard guard(lock);
    std::erase_if(running, [](pid_t pid) {
        int status = 0;
        return ::waitpid(pid, &status, WNOHANG) != 0; // ended, or no longer our child
    });
    running.push_back(started);
}

} // namespace

int RunProgram(const std::vector<std::string>& argv) {
    if (argv.empty() || argv[0].empty())
        return 2;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
    switch (rc) {
    case 0:
        break;
    case ENOENT:
        return 2;
    case ENOTDIR:
        return 3;
    case EACCES:
    case EPERM:
        return 5;
    case ENOEXEC:
        return 11;
    default:
        return 0;
    }
    ReapFinishedPrograms(pid);
    return 33;
}

} // namespace tessaly
