// ombrel-dbtool as a program: usage errors, configurations it cannot use, and an embedded
// Firebird database (forced writes on) created and upgraded from the fixture scripts.
#include <gtest/gtest.h>

#include "DbToolTestSupport.h"

namespace ombrel::test {
namespace {

std::string Describe(const TToolRun& R) { return "exit " + std::to_string(R.Code) + "\n" + R.Out + R.Err; }

// isql-fb's answer to "select mon$forced_writes from mon$database" on a database no process holds.
std::string ForcedWrites(const TToolRoot& Tool, const std::filesystem::path& Database) {
    const auto Out = Tool.Dir / "isql.txt";
    const std::string Command = "echo 'set list on; select mon$forced_writes as fw from mon$database;' | " ISQL_PROGRAM
                                " -q -user SYSDBA '" +
                                Database.string() + "' >'" + Out.string() + "' 2>&1";
    return std::system(Command.c_str()) == 0 ? TToolRoot::Text(Out) : "isql-fb failed: " + TToolRoot::Text(Out);
}

TEST(DbTool, UsageErrorsExitWithTwo) {
    TToolRoot Tool;
    const std::string Root = Tool.Root.string();
    const std::vector<std::vector<std::string>> Cases = {
        {},
        {"init"},
        {"--root"},
        {"--root", Root},
        {"--root", "", "init"},
        {"--root", Root, "frob"},
        {"--root", Root, "init", "extra"},
        {"--root", Root, "upgrade"},
        {"--root", Root, "upgrade", "--from"},
        {"--root", Root, "upgrade", "--from", "one.two"},
        {"--root", Root, "upgrade", "--to", "1.0"},
        {"--root", (Tool.Dir / "missing").string(), "init"},
        {"--root", (Tool.Root / "_OmbrelResources" / "Private" / "FirebirdDbTemplate.fdb").string(), "init"},
    };
    for (const auto& Args : Cases) {
        const auto R = Tool.Run(Args);
        EXPECT_EQ(R.Code, 2) << Describe(R);
        EXPECT_NE(R.Err.find("usage: ombrel-dbtool --root DIR init"), std::string::npos) << Describe(R);
    }
}

TEST(DbTool, ConfigurationsWithoutTheStepFail) {
    TToolRoot Tool;
    const struct {
        const char* Config; // null: no file
        const char* Message;
    } Cases[] = {
        {nullptr, "Invalid connection to data source."},
        {"[DataSource]\nDataSourceType=Postgres\n", "Invalid connection to data source."},
        {"[DataSource]\nDataSourceType=oracle\n", "is not set up or upgraded"},
        {"[DataSource]\nDataSourceType=MSSQL\n", "is not set up or upgraded"},
    };
    for (const auto& C : Cases) {
        std::filesystem::remove(Tool.Dir / "LocalOrrin.ini");
        if (C.Config)
            Tool.WriteConfig(C.Config);
        for (const auto& R : {Tool.Run("init"), Tool.Run("upgrade", {"--from", "1.0"})}) {
            EXPECT_EQ(R.Code, 1) << Describe(R);
            EXPECT_NE(R.Err.find(C.Message), std::string::npos) << Describe(R);
        }
    }
}

// The file named relative to the root with "\" separators, as a Windows-made file has it.
constexpr const char* cFirebirdConfig =
    "[DataSource]\r\nDataSourceType=firebird\r\nDatabaseFile=db\\catalog.fdb\r\nUser=SYSDBA\r\nPassword=masterkey\r\n";

TEST(DbTool, CreatesAndUpgradesAnEmbeddedFirebirdDatabase) {
    TToolRoot Tool;
    Tool.WriteConfig(cFirebirdConfig);
    const auto Database = Tool.Root / "db" / "catalog.fdb";

    auto R = Tool.Run("init");
    ASSERT_EQ(R.Code, 0) << Describe(R);
    ASSERT_TRUE(std::filesystem::exists(Database));
    // Forced writes on, as in the template it is copied from.
    EXPECT_NE(ForcedWrites(Tool, Database).find("FW                              1"), std::string::npos)
        << ForcedWrites(Tool, Database);
    const auto Created = TToolRoot::Text(Database);

    // An existing database is never replaced.
    R = Tool.Run("init");
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_NE(R.Err.find("already exists"), std::string::npos) << Describe(R);
    EXPECT_EQ(TToolRoot::Text(Database), Created);

    // From 1.0 only the 1.1 step runs; run twice, its column already exists.
    R = Tool.Run("upgrade", {"--from", "1.0"});
    EXPECT_EQ(R.Code, 0) << Describe(R);
    R = Tool.Run("upgrade", {"--from", "1.0"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
    // Nothing is newer than 1.1.
    R = Tool.Run("upgrade", {"--from", "1.1"});
    EXPECT_EQ(R.Code, 0) << Describe(R);
    // From 0.9 the 1.0 step would create the table again.
    R = Tool.Run("upgrade", {"--from", "0.9"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
}

TEST(DbTool, FailsWithoutTheTemplateOrTheDatabase) {
    TToolRoot Tool;
    Tool.WriteConfig(cFirebirdConfig);
    // Upgrading a database that was never made.
    auto R = Tool.Run("upgrade", {"--from", "1.0"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_FALSE(std::filesystem::exists(Tool.Root / "db" / "catalog.fdb"));

    std::filesystem::remove(Tool.Root / "_OmbrelResources" / "Private" / "FirebirdDbTemplate.fdb");
    R = Tool.Run("init");
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_NE(R.Err.find("Failed to create embedded Firebird database."), std::string::npos) << Describe(R);
}

} // namespace
} // namespace ombrel::test
