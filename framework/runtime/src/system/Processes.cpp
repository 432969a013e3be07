// Child processes and the server role.

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/Processes.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace ombrel {

// The kernel ends each argument with a NUL, so "srv\0-Z\0" is split into "srv" and "-Z", and the
// program name is dropped to leave "-Z". Empty arguments are kept. If the file cannot be read, the
// result is empty.
std::vector<std::string> CommandLineArguments() {
    std::ifstream In("/proc/self/cmdline", std::ios::binary);
    std::string All((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    std::vector<std::string> Args;
    std::size_t Start = 0;
    while (Start < All.size()) {
        std::size_t End = All.find('\0', Start);
        if (End == std::string::npos)
            End = All.size();
        Args.emplace_back(All.substr(Start, End - Start));
        Start = End + 1;
    }
    if (!Args.empty())
        Args.erase(Args.begin());
    return Args;
}

// The first argument that matches decides, whatever the order of the tests: "-x" followed by "-Z"
// gives rmDebug. Without a match the process is the master.
TRunMode GetServerMode(std::span<const std::string> Arguments) {
    for (const std::string& Arg : Arguments) {
        if (AnsiCompareText(Arg, "-Z") == 0)
            return TRunMode::rmWorker;
        if (AnsiCompareText(Arg, "--ntservice") == 0)
            return TRunMode::rmService;
        if (AnsiCompareText(Arg, "-x") == 0)
            return TRunMode::rmDebug;
    }
    return TRunMode::rmMaster;
}

TRunMode GetServerMode() { return GetServerMode(CommandLineArguments()); }

std::int32_t GetParentProcessID() { return static_cast<std::int32_t>(getppid()); }

// Returns the child's process id only when Async is set and the spawn succeeded. A synchronous
// call waits for the child and returns 0, the same value as a refused or failed launch.
std::int32_t LaunchProcess(std::string_view ExeFullPath, std::span<const std::string> Arguments, bool Async) {
    // The command line as the child would see it: the quoted path, a blank and the arguments.
    std::size_t CommandLength = ExeFullPath.size() + 3;
    for (const std::string& Arg : Arguments)
        CommandLength += Arg.size() + 1;
    if (ExeFullPath.empty() || ExeFullPath.size() > MaxExePathLength || CommandLength > MaxCommandLineLength)
        return 0;

    std::string Exe(ExeFullPath);
    std::vector<char*> Argv;
    Argv.reserve(Arguments.size() + 2);
    Argv.push_back(Exe.data());
    // posix_spawn wants writable, NUL-terminated strings, so Argv points into these copies. They
    // must not be resized or destroyed before the call.
    std::vector<std::string> Copies(Arguments.begin(), Arguments.end());
    for (std::string& Arg : Copies)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);

    pid_t Child = 0;
    if (posix_spawn(&Child, Exe.c_str(), nullptr, nullptr, Argv.data(), environ) != 0)
        return 0;
    if (Async)
        return static_cast<std::int32_t>(Child);
    int Status = 0;
    // A signal can interrupt the wait, which is then repeated; the exit status is not passed on.
    while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    return 0;
}

// Polls every 5 ms, and at least once even with a timeout of 0. Success also reaps the child, so a
// second call for the same id normally gives WAIT_FAILED.
std::uint32_t WaitForProcessExit(std::int32_t Process, std::uint32_t Milliseconds) {
    auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
    for (;;) {
        int Status = 0;
        pid_t Done = waitpid(Process, &Status, WNOHANG);
        if (Done == Process)
            return WAIT_OBJECT_0;
        if (Done < 0 && errno != EINTR)
            return WAIT_FAILED;
        if (std::chrono::steady_clock::now() >= Deadline)
            return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Zero and negative ids are refused because kill would send the signal to process groups. The
// killed child still has to be reaped by WaitForProcessExit.
bool TerminateProcess(std::int32_t AHandle, std::uint32_t) { return AHandle > 0 && kill(AHandle, SIGKILL) == 0; }

std::string GetActiveUserGroup() { return {}; }
std::string GetActiveUserName() { return {}; }

} // namespace ombrel
