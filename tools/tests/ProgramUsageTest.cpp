// Every program of tools/ and hosts/, and the sample database's script, run as a user runs it:
// asked for help it prints its usage on standard output and succeeds, doing nothing else; called
// wrongly it prints the usage on standard error and fails.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ProgramRun.h"

namespace {

namespace fs = std::filesystem;
using program_run::TRun;

class ProgramUsageTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/program-usage-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        FFolder = pattern;
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // Runs the program in the test's own folder, so that whatever it writes shows there.
    TRun Run(const std::string& program, const std::string& arguments) {
        return program_run::RunProgram(program, arguments, FFolder);
    }

    fs::path FFolder;
};

TEST_F(ProgramUsageTest, HelpPrintsTheUsageAndSucceeds) {
    for (const char* program : {USAGE_PROGRAMS}) {
        const std::string name = fs::path(program).filename();
        for (const char* asked : {"--help", "-h"}) {
            const TRun run = Run(program, asked);
            EXPECT_EQ(run.exitCode, 0) << name << " " << asked << ": " << run.err;
            EXPECT_EQ(run.out.rfind("usage: " + name + " ", 0), 0u) << name << " " << asked << ": " << run.out;
            EXPECT_EQ(run.err, "") << name << " " << asked;
            EXPECT_TRUE(fs::is_empty(FFolder)) << name << " " << asked << " wrote files";
        }
    }
}

TEST_F(ProgramUsageTest, AWrongArgumentPrintsTheUsageOnStandardErrorAndFails) {
    for (const char* program : {USAGE_PROGRAMS}) {
        const std::string name = fs::path(program).filename();
        const TRun run = Run(program, "--no-such-option x y");
        EXPECT_GT(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_NE(run.err.find("usage: " + name + " "), std::string::npos) << name << ": " << run.err;
        EXPECT_EQ(run.out, "") << name;
        EXPECT_TRUE(fs::is_empty(FFolder)) << name << " wrote files";
    }
}

} // namespace
