// tessaly-cli run as a user runs it: over the ODBC plug-in and a SQLite parts database made by the
// demo's script, with options a user may get wrong. What it finds goes to standard output, what
// the plug-in reports and a missing folder to standard error with exit code 1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ProgramRun.h"

namespace tessaly_cli {
namespace {

namespace fs = std::filesystem;
using program_run::ReadFile;
using program_run::TRun;

// The folder, its database and the options text are made once and shared by the whole suite. Tests
// only add files of their own names and never change the sample options, so their order does not
// matter.
class CliReportsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp overwrites the six X's in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tessaly-cli-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Folder = pattern;
        // Only standard output is discarded; what the script prints on standard error still shows
        // up in the test log.
        const std::string make = std::string(MAKE_SAMPLE) + " " + Folder.string() + " >/dev/null";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        Options = ReadFile(Folder / "odbc.options");
    }
    static void TearDownTestSuite() { fs::remove_all(Folder); }

    using TChanges = std::vector<std::pair<std::string, std::string>>;

    // The sample options with texts replaced by others, written to a file of their own.
    static std::string OptionsWith(const std::string& name, const TChanges& changes) {
        // Changes apply in order, each to the result of the one before, and a text that does not
        // occur changes nothing. The search resumes behind the inserted text, because that may
        // contain the text sought: "Parts" at 0 becomes "My Parts", and the next search starts at
        // 8, past the "Parts" now at 3. An empty text to replace would match without end.
        std::string text = Options;
        for (const auto& [from, to] : changes)
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        const fs::path file = Folder / (name + ".options");
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // program is given its path.
        std::ofstream(file) << text;
        return file.string();
    }

    // The program runs with Folder as its working directory, so a relative name such as "x" in the
    // arguments means an entry of Folder.
    static TRun Run(const std::string& arguments) { return program_run::RunProgram(TESSALY_CLI, arguments, Folder); }

    static std::string Plugin(const std::string& options) {
        return std::string("--plugin ") + ODBC_PLUGIN + " --options ODBC=" + options;
    }

    // Static, because the suite's setup runs before any test object exists and each test gets a
    // new object.
    static inline fs::path Folder;
    static inline std::string Options;
};

TEST_F(CliReportsTest, SearchesThatFindSomethingOrNothingSucceedQuietly) {
    const std::string options = (Folder / "odbc.options").string();
    // A search without a hit is no error: it too must exit with 0 and leave standard error empty.
    for (const char* search : {"--mpn LM358", "--mpn NOTHING-LIKE-IT", "--spn NO-SUCH-CODE", "--keyword zzzz"}) {
        const TRun run = Run(Plugin(options) + " " + search);
        EXPECT_EQ(run.exitCode, 0) << search << "\n" << run.err;
        EXPECT_EQ(run.err, "") << search;
    }
    // The loop does not look at the output, so one search is run again for it. The part found,
    // LM358DR, is longer than the text asked for.
    EXPECT_NE(Run(Plugin(options) + " --mpn LM358").out.find("\"ManufacturerPartNumber\":\"LM358DR\""),
              std::string::npos);
}

TEST_F(CliReportsTest, ErrorsThePluginReportsArePrintedAndFailTheRun) {
    struct TCase {
        const char* name;
        TChanges changes;
        const char* reported;
    };
    const std::string gone = (Folder / "gone.db").string();
    // Each case spoils one thing in options that otherwise work, so a change whose text no longer
    // occurs in the sample would let the run succeed and fail the case. Replacing is
    // case-sensitive: "Parts" leaves the file name parts.db alone.
    for (const TCase& c : std::vector<TCase>{
             {"column", {{"FieldNameOnly=MfrPartNumber", "FieldNameOnly=NoSuchColumn"}}, "NoSuchColumn"},
             {"table", {{"Parts", "NoSuchTable"}}, "NoSuchTable"},
             {"database", {{(Folder / "parts.db").string(), gone}}, "Cannot connect to the database"},
             {"blank", {{"Parts", "My Parts"}, {"Quote=\"", "Quote="}}, "needs quote texts"},
         }) {
        const TRun run = Run(Plugin(OptionsWith(c.name, c.changes)) + " --mpn LM358");
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find("tessaly-cli: ODBC: "), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.reported), std::string::npos) << c.name << ": " << run.err;
    }
    // SQLite by default creates a database file that is missing when it opens one, which would
    // turn a mistyped path into an empty database.
    EXPECT_FALSE(fs::exists(gone)) << "a missing database is not made";
}

TEST_F(CliReportsTest, MissingFolderOrPluginFailsWithItsName) {
    struct TCase {
        std::string arguments, reported;
    };
    const std::string nosuch = (Folder / "nosuch").string();
    // The last case names something that exists but is a file, and it must be reported like a
    // missing folder. The plug-in's expected text stops before ".so", which is enough for a
    // substring search.
    for (const TCase& c : {TCase{"--folder " + nosuch + " --list", "tessaly-cli: no folder " + nosuch},
                           TCase{"--plugin " + nosuch + ".so --list", "tessaly-cli: no plug-in file " + nosuch},
                           TCase{"--folder " + (Folder / "odbc.options").string(), "tessaly-cli: no folder "}}) {
        const TRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 1) << c.arguments;
        EXPECT_NE(run.err.find(c.reported), std::string::npos) << c.arguments << ": " << run.err;
    }
}

TEST_F(CliReportsTest, AFolderWithoutAPluginFailsSayingSo) {
    // The folder exists here, so the run gets past the missing folder message and fails for
    // finding nothing in it.
    const fs::path empty = Folder / "no-plugins";
    fs::create_directory(empty);
    const TRun run = Run("--folder " + empty.string() + " --list");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("tessaly-cli: no supplier plug-in in " + empty.string()), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

TEST_F(CliReportsTest, AWrongArgumentIsNamedWithTheUsage) {
    struct TCase {
        std::string arguments, reported;
    };
    // Exit code 2 sets a wrong command line apart from a run that failed, which gives 1. No folder
    // "x" is ever made, yet the message is about the argument, so arguments must be judged before
    // the folder is looked for.
    for (const TCase& c : {TCase{"--bogus", "tessaly-cli: unknown option --bogus\n"},
                           TCase{"--folder x --bogus 3", "tessaly-cli: unknown option --bogus\n"},
                           TCase{"--folder x --mpn", "tessaly-cli: missing value after --mpn\n"},
                           TCase{"--folder x --count ten", "tessaly-cli: bad value for --count: ten\n"},
                           TCase{"--folder x --skip 256", "tessaly-cli: bad value for --skip: 256\n"}}) {
        const TRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments;
        // Searching backwards from position 0 can match only at the very start, so the message has
        // to come first, ahead of the usage.
        EXPECT_EQ(run.err.rfind(c.reported, 0), 0u) << c.arguments << ": " << run.err;
        EXPECT_NE(run.err.find("usage: tessaly-cli"), std::string::npos) << c.arguments;
    }
}

TEST_F(CliReportsTest, HelpPrintsUsageAndSucceeds) {
    // The last case shows that help wins over a folder that does not exist.
    for (const char* arguments : {"--help", "-h", "--folder x --help"}) {
        const TRun run = Run(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments;
        EXPECT_EQ(run.out.rfind("usage: tessaly-cli", 0), 0u) << arguments;
        EXPECT_EQ(run.err, "") << arguments;
    }
}

} // namespace
} // namespace tessaly_cli
