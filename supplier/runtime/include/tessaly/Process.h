#pragma once
// Process helpers of the host runtime: test mode, ending the process, starting programs.

#include <string>
#include <vector>

namespace tessaly {

// Test mode is on exactly when the environment variable TESSALY_TESTMODE is "1". In test mode
// every dialog writes one line to standard output and ends the process with exit code 1.
bool IsTestMode();

// Flushes standard output and ends the process at once with `exitCode` (no exit handlers run).
[[noreturn]] void TerminateWithExitCode(int exitCode);

// Starts a program without waiting for it: argv[0] is the program (searched in PATH when it has
// no "/"), the rest are its arguments, passed as they are (no shell, no quoting). Answers 32 or
// more when the program was started, else a code below 32: 2 program not found, 3 a folder of
// its path not found, 5 access denied, 11 not an executable, 0 any other failure. Programs that
// have ended are collected at the next start.
int RunProgram(const std::vector<std::string>& argv);

} // namespace tessaly
