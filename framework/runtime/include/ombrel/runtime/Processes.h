#pragma once
// Child processes and the server role read from our own command line.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/runtime/FacadeTypes.h>

namespace ombrel {

constexpr std::uint32_t WAIT_OBJECT_0 = 0;
constexpr std::uint32_t WAIT_TIMEOUT = 258;
constexpr std::uint32_t WAIT_FAILED = 0xFFFFFFFF;

// Longest program path and command line a process start accepts.
constexpr std::size_t MaxExePathLength = 1023;
constexpr std::size_t MaxCommandLineLength = 8191;

// The arguments of our own process after the program name.
std::vector<std::string> CommandLineArguments();

// The first argument equal (without regard to case) to "-Z" gives rmWorker, "--ntservice"
// rmService, "-x" rmDebug; none gives rmMaster.
TRunMode GetServerMode(std::span<const std::string> Arguments);
TRunMode GetServerMode();

std::int32_t GetParentProcessID();

// Starts ExeFullPath with Arguments (posix_spawn, environment inherited). Gives 0 when the
// start fails or the path or the whole command line is longer than the limits above. Async
// returns the child's process id (wait for it with WaitForProcessExit); otherwise waits until
// the child has ended and returns 0.
std::int32_t LaunchProcess(std::string_view ExeFullPath, std::span<const std::string> Arguments, bool Async);

// WAIT_OBJECT_0 once the child has ended (it is then collected), WAIT_TIMEOUT while it runs
// after Milliseconds, WAIT_FAILED for a process that is not our child.
std::uint32_t WaitForProcessExit(std::int32_t Process, std::uint32_t Milliseconds);
// Ends the process at once; the exit code cannot be chosen on this platform.
bool TerminateProcess(std::int32_t AHandle, std::uint32_t AExitCode);

// Always empty on this platform.
std::string GetActiveUserGroup();
std::string GetActiveUserName();

} // namespace ombrel
