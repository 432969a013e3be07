#include "tessaly/Process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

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

int RunProgram(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return 2;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  switch (rc) {
    case 0: break;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: case EPERM: return 5;
    case ENOEXEC: return 11;
    default: return 0;
  }
  // The caller does not wait; a detached reaper collects the child so it leaves no zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return 33;
}

}  // namespace tessaly
