#pragma once
// Runs a program of the build as a shell user would and keeps what it printed; for the tests of
// the programs. Not thread-safe: the output goes through two files of the given folder.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace program_run {

struct TRun {
    int exitCode = -1; // -1: ended by a signal
    std::string out, err;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Runs "program arguments" in folder, without input; the two output files are removed after.
inline TRun RunProgram(const std::string& program, const std::string& arguments, const std::filesystem::path& folder) {
    const std::filesystem::path out = folder / ".run-out", err = folder / ".run-err";
    const std::string command = "cd '" + folder.string() + "' && " + program + " " + arguments + " >" + out.string() +
                                " 2>" + err.string() + " </dev/null";
    const int status = std::system(command.c_str());
    TRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

} // namespace program_run
