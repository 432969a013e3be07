/*
 * Gives each test its own catalogue root on disk and runs the built program there as a separate
 * process. The constructor lays out the folder, WriteConfig adds the configuration, and Run starts
 * the tool through the shell and collects its exit code and output. The destructor removes the
 * whole folder, so paths taken from it are good only while the object lives.
 */
#pragma once
// Runs the built ombrel-dbtool in a temporary catalogue root: the root folder, its resource
// folder with the fixture scripts and the Firebird template, and LocalOrrin.ini beside it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace ombrel::test {

struct TToolRun {
    // Stays -1 when the program did not exit by itself, for example after a signal.
    int Code = -1;
    std::string Out, Err;
};

class TToolRoot {
public:
    TToolRoot() {
        // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
        // modifiable string.
        std::string Pattern = (std::filesystem::temp_directory_path() / "ombrel-dbtool-XXXXXX").string();
        if (!::mkdtemp(Pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        Dir = Pattern;
        Root = Dir / "root";
        const auto Private = Root / "_OmbrelResources" / "Private";
        std::filesystem::create_directories(Private);
        // Without the recursive option, copy takes the files directly in Init but not its
        // subfolders.
        std::filesystem::copy(std::filesystem::path(DBTOOL_FIXTURES) / "Init", Private / "Init");
        std::filesystem::copy_file(FB_TEMPLATE, Private / "FirebirdDbTemplate.fdb");
        // The lock folder lies outside the temporary root, so it is shared by all roots and
        // outlives them. The tool inherits the variable through system().
        const auto Lock = std::filesystem::path(DBTOOL_TEST_DIR) / "firebird-lock";
        std::filesystem::create_directories(Lock);
        setenv("FIREBIRD_LOCK", Lock.c_str(), 1);
    }
    ~TToolRoot() {
        // With an error code remove_all reports a failure there and does not throw from the
        // destructor.
        std::error_code Error;
        std::filesystem::remove_all(Dir, Error);
    }

    void WriteConfig(const std::string& Text) const { std::ofstream(Dir / "LocalOrrin.ini", std::ios::trunc) << Text; }

    // Runs the tool with Args (no shell characters in them) and collects its output.
    TToolRun Run(const std::vector<std::string>& Args) const {
        std::string Command = "'" + std::string(DBTOOL_PROGRAM) + "'";
        for (const auto& Arg : Args)
            Command += " '" + Arg + "'";
        const auto Out = Dir / "out.txt", Err = Dir / "err.txt";
        // Each run overwrites both files, so the texts are read back before the next one.
        Command += " >'" + Out.string() + "' 2>'" + Err.string() + "'";
        TToolRun Result;
        const int Status = std::system(Command.c_str());
        Result.Code = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        Result.Out = Text(Out);
        Result.Err = Text(Err);
        return Result;
    }
    TToolRun Run(const std::string& Command, const std::vector<std::string>& More = {}) const {
        std::vector<std::string> Args{"--root", Root.string(), Command};
        Args.insert(Args.end(), More.begin(), More.end());
        return Run(Args);
    }

    static std::string Text(const std::filesystem::path& P) {
        std::ifstream In(P, std::ios::binary);
        std::ostringstream S;
        S << In.rdbuf();
        return S.str();
    }

    std::filesystem::path Dir, Root;
};

} // namespace ombrel::test
