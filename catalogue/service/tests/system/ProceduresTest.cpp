// The README's procedures of a running catalogue, run as the README prints them: a backup of the
// embedded database after a stop and of the MariaDB database while it serves, each restored and
// read back through the catalogue, holding what was written before the backup and not what came
// after it; the database's upgrade step of a software upgrade.
#include "CatalogueRoad.h"
#include "ClientCalls.h"

#include <regex>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

// How many parts of the catalogue have the SKU.
std::size_t PartsWithSKU(const TCatalogueRoad& Road, const std::string& Session, const std::string& SKU) {
    const TAnswer Found = Call(Road, "GetCAT_MItems", {{"SessionID", Session}, {"Filter", "SKU = '" + SKU + "'"}});
    EXPECT_EQ(Found.Success, 1) << Found.Message;
    const auto* Records = Found.Body.is_object() ? Found.Body.as_object().if_contains("Records") : nullptr;
    return Records && Records->is_array() ? Records->as_array().size() : 0;
}

// A checkout as the README's lines see it: build/demo is the road's state, build/services the
// services of the tests, build/bin the programs under test.
fs::path ReadmeTree(const fs::path& Folder, const fs::path& RoadState) {
    const fs::path Tree = Folder / "tree";
    fs::create_directories(Tree / "build");
    fs::create_directory_symlink(RoadState, Tree / "build/demo");
    fs::create_directory_symlink(SourceDir() / "build/services", Tree / "build/services");
    fs::create_directory_symlink(BuildDir() / "bin", Tree / "build/bin");
    return Tree;
}

// The README's lines from the first to the last holding the given texts, range after range.
using TReadmeRanges = std::vector<std::pair<std::string, std::string>>;

// Runs the README's lines of the ranges in Tree, after the given replacements.
::testing::AssertionResult RunReadmeLines(const fs::path& Tree, const TReadmeRanges& Ranges,
                                          const std::vector<std::pair<std::string, std::string>>& Replaced = {}) {
    std::string Lines;
    for (const auto& [First, Last] : Ranges) {
        const std::string Range = ReadmeLines(First, Last);
        if (Range.empty())
            return ::testing::AssertionFailure() << "the README's lines from \"" << First << "\" are gone";
        Lines += Range;
    }
    for (const auto& [Pattern, With] : Replaced)
        Lines = std::regex_replace(Lines, std::regex(Pattern), With);
    std::string Output;
    if (RunShell("set -e; cd " + QuotedArgument(Tree.string()) + "\n" + Lines, Output, 300) != 0)
        return ::testing::AssertionFailure() << Lines << "failed: " << Output;
    return ::testing::AssertionSuccess();
}

TEST(Procedures, TheEmbeddedDatabaseIsBackedUpAfterAStopAndRestored) {
    const fs::path State = FreshStateFolder("procedures-embedded");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("host-firebird", State / "road");
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url()}));
    const fs::path Tree = ReadmeTree(State, Road.State());
    std::string Session = Road.SignIn();
    ASSERT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "BACKED-UP")).Success, 1);

    // While it serves, the engine's tools cannot open the file, as the README says.
    std::string Output;
    EXPECT_NE(RunShell("gbak -b -user SYSDBA " + QuotedArgument(Road.Env("CATALOGUE_DATABASE")) + " " +
                           QuotedArgument((State / "live.fbk").string()),
                       Output),
              0);
    EXPECT_NE(Output.find("already opened"), std::string::npos) << Output;

    ASSERT_EQ(Road.Stop(), 0);
    ASSERT_TRUE(RunReadmeLines(Tree, {{"gbak -b -user SYSDBA build/demo/catalogue.fdb", "gbak -b"}}));
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url()}));
    Session = Road.SignIn();
    ASSERT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "AFTER-THE-BACKUP")).Success, 1);
    ASSERT_EQ(Road.Stop(), 0);

    ASSERT_TRUE(RunReadmeLines(Tree, {{"gbak -c -user SYSDBA build/catalogue.fbk", "gbak -c"}}));
    // The upgrade of the software's database step, on the restored database: it is current.
    ASSERT_TRUE(RunReadmeLines(Tree, {{"build/bin/ombrel-dbtool --root build/demo/root upgrade", "upgrade"}}));
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url()}));
    Session = Road.SignIn();
    EXPECT_EQ(PartsWithSKU(Road, Session, "BACKED-UP"), 1u);
    EXPECT_EQ(PartsWithSKU(Road, Session, "AFTER-THE-BACKUP"), 0u);
}

TEST(Procedures, TheMariaDbDatabaseIsBackedUpWhileItServesAndRestored) {
    if (!fs::exists(SourceDir() / "build/services/mariadb.env"))
        GTEST_SKIP() << "no MariaDB server (scripts/services start)";
    const fs::path State = FreshStateFolder("procedures-mariadb");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    const std::string Database = "procedures_backup";
    TCatalogueRoad Road("host-mariadb", State / "road");
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--fresh", "--database", Database}));
    const fs::path Tree = ReadmeTree(State, Road.State());
    const std::vector<std::pair<std::string, std::string>> OurDatabase{
        {"(--databases |EXISTS )catalogue\\b", "$1" + Database}};
    std::string Session = Road.SignIn();
    ASSERT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "BACKED-UP")).Success, 1);

    const std::string Clients = "M=\"--socket=build/services/mariadb/mariadb.sock";
    ASSERT_TRUE(RunReadmeLines(Tree, {{Clients, "mariadb-dump $M"}}, OurDatabase));
    EXPECT_EQ(PartsWithSKU(Road, Session, "BACKED-UP"), 1u) << "the catalogue served on through the backup";
    ASSERT_EQ(Call(Road, "UpsertCAT_ManufacturedItem", AddPart(Session, "AFTER-THE-BACKUP")).Success, 1);
    ASSERT_EQ(Road.Stop(), 0);

    ASSERT_TRUE(
        RunReadmeLines(Tree, {{Clients, Clients}, {"mariadb $M -e 'DROP DATABASE", "mariadb $M -e"}}, OurDatabase));
    ASSERT_TRUE(Road.Start({"--identity", StandIn.Url(), "--database", Database}));
    Session = Road.SignIn();
    EXPECT_EQ(PartsWithSKU(Road, Session, "BACKED-UP"), 1u);
    EXPECT_EQ(PartsWithSKU(Road, Session, "AFTER-THE-BACKUP"), 0u);
}

} // namespace
} // namespace ombrel::system::testing
