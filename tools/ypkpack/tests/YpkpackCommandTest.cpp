/*
 * Runs the built program through the shell and checks what a caller sees: exit code, messages and
 * files. The single test is one sequence in a temporary folder: it packs an archive, lists it,
 * cuts it short and lists it again, so the later steps depend on the earlier ones.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// ExitCode is -1 when the program did not end by a normal exit.
struct TRun {
    int ExitCode;
    std::string Output;
};

// Standard error is merged into Output so that messages can be checked too. Args reaches the shell
// unquoted, so paths in it must hold no spaces.
TRun Ypkpack(const std::string& Args) {
    std::string Command = std::string(YPKPACK_PROGRAM) + " " + Args + " 2>&1";
    FILE* p = popen(Command.c_str(), "r");
    TRun r{-1, {}};
    char Buffer[4096];
    // Reads to the end before pclose, since a child with a full pipe would otherwise block or be
    // cut off.
    for (std::size_t n; (n = fread(Buffer, 1, sizeof Buffer, p)) > 0;)
        r.Output.append(Buffer, n);
    int Status = pclose(p);
    r.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    return r;
}

TEST(YpkpackCommand, PacksListsAndRefusesBadInput) {
    // The process id keeps simultaneous runs apart.
    fs::path Dir = fs::temp_directory_path() / ("ypkpack-cmd-" + std::to_string(getpid()));
    fs::create_directories(Dir);
    std::string Archive = (Dir / "Ombrel.Ypk").string();
    std::string Fixtures = YPKPACK_FIXTURES;

    auto Packed = Ypkpack("pack --description " + Fixtures + "/full-description.txt --resources " + Fixtures +
                          "/resources --output " + Archive);
    EXPECT_EQ(Packed.ExitCode, 0) << Packed.Output;
    auto Listed = Ypkpack("list " + Archive);
    EXPECT_EQ(Listed.ExitCode, 0);
    EXPECT_NE(Listed.Output.find("record\t"), std::string::npos);
    EXPECT_NE(Listed.Output.find("resource\t6\tcss\tcss\\site.css\n"), std::string::npos) << Listed.Output;

    fs::resize_file(Archive, 50);
    auto Corrupt = Ypkpack("list " + Archive);
    EXPECT_EQ(Corrupt.ExitCode, 1);
    EXPECT_NE(Corrupt.Output.find("corrupt archive \"" + Archive + "\""), std::string::npos) << Corrupt.Output;

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // program reads it.
    std::ofstream(Dir / "bad.txt") << "[GlobalCatalog]\nHttpPort=eighty\n";
    auto Bad = Ypkpack("pack --description " + (Dir / "bad.txt").string() + " --output " + Archive);
    EXPECT_EQ(Bad.ExitCode, 1);
    EXPECT_NE(Bad.Output.find("line 2: HttpPort"), std::string::npos) << Bad.Output;

    const fs::path Missing = Dir / "no-such-folder";
    auto NoFolder = Ypkpack("pack --description " + Fixtures + "/full-description.txt --resources " + Fixtures +
                            "/resources --output " + (Missing / "Ombrel.Ypk").string());
    EXPECT_EQ(NoFolder.ExitCode, 1);
    EXPECT_NE(NoFolder.Output.find("the output's folder \"" + Missing.string() + "\" does not exist"),
              std::string::npos)
        << NoFolder.Output;
    // Refusing the output must not create its folder.
    EXPECT_FALSE(fs::exists(Missing));

    // Code 2 stands for a wrong call, 1 for a well-formed call that failed, such as listing a
    // missing file.
    EXPECT_EQ(Ypkpack("").ExitCode, 2);
    EXPECT_EQ(Ypkpack("pack --output x").ExitCode, 2);
    EXPECT_EQ(Ypkpack("list").ExitCode, 2);
    EXPECT_EQ(Ypkpack("list " + (Dir / "missing.Ypk").string()).ExitCode, 1);
    fs::remove_all(Dir);
}

} // namespace
