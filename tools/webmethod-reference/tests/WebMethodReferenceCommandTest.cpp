// webmethod-reference as a program: what it writes to a file and to standard output, and its
// answers to bad arguments and to a file it cannot write.
#include "WebMethodReference.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell and holds its output against what WebMethodReference
// returns in the test's own process. Each run's output goes to one file, which the next run
// overwrites, so it is read before the program is started again.
std::string ReadAll(const fs::path& Path) {
    std::ifstream In(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

TEST(WebMethodReferenceCommand, WritesTheReferenceAndRefusesBadArguments) {
    // The process id in the name keeps test processes that run at once out of each other's folder.
    const fs::path Dir = fs::temp_directory_path() / ("webmethod-reference-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    const fs::path Said = Dir / "said.txt", Written = Dir / "WEB-METHODS.md";
    auto Run = [&](const std::string& Args) {
        const std::string Command =
            std::string(WEBMETHOD_REFERENCE_PROGRAM) + " " + Args + " >" + Said.string() + " 2>&1";
        const int Status = std::system(Command.c_str());
        // std::system gives a wait status, not the exit code; a program ended by a signal yields
        // -1, which matches no expected code.
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    };
    const std::string Reference = ombrel::webmethodreference::WebMethodReference();

    EXPECT_EQ(Run(Written.string()), 0) << ReadAll(Said);
    EXPECT_EQ(ReadAll(Written), Reference);
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(ReadAll(Said), Reference);

    struct TCase {
        std::string Args;
        int ExitCode;
        std::string Says;
    };
    // The last two paths fail on opening: one lies in a folder that does not exist, the other is
    // itself a folder.
    const TCase Cases[] = {
        {"--help", 2, "usage: webmethod-reference [FILE]"},
        {"a.md b.md", 2, "usage: webmethod-reference [FILE]"},
        {(Dir / "missing" / "x.md").string(), 1, "cannot write " + (Dir / "missing" / "x.md").string()},
        {Dir.string(), 1, "cannot write " + Dir.string()}};
    for (const TCase& Case : Cases) {
        EXPECT_EQ(Run(Case.Args), Case.ExitCode) << Case.Args;
        EXPECT_NE(ReadAll(Said).find(Case.Says), std::string::npos) << Case.Args << ": " << ReadAll(Said);
    }
    fs::remove_all(Dir);
}

} // namespace
