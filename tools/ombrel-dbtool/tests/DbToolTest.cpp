// ombrel-dbtool as a program: usage errors, configurations it cannot use, and an embedded
// Firebird database (forced writes on) created and upgraded from the fixture scripts, its
// version recorded.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "DbToolTestSupport.h"

namespace ombrel::test {
namespace {

std::string Describe(const TToolRun& R) { return "exit " + std::to_string(R.Code) + "\n" + R.Out + R.Err; }

// isql-fb's answer, in list form, to the statements (UTF-8, read from a file) on a database no
// process holds.
std::string Isql(const TToolRoot& Tool, const std::filesystem::path& Database, const std::string& Statements) {
    const auto In = Tool.Dir / "isql-in.sql", Out = Tool.Dir / "isql.txt";
    std::ofstream(In, std::ios::trunc) << "set list on;\n" << Statements << "\ncommit;\n";
    const std::string Command = ISQL_PROGRAM " -q -ch UTF8 -user SYSDBA -i '" + In.string() + "' '" +
                                Database.string() + "' >'" + Out.string() + "' 2>&1";
    return std::system(Command.c_str()) == 0 ? TToolRoot::Text(Out) : "isql-fb failed: " + TToolRoot::Text(Out);
}

// The single value a one-column, one-row query answers in list form ("NAME   value").
std::string IsqlValue(const TToolRoot& Tool, const std::filesystem::path& Database, const std::string& Query) {
    std::istringstream Answer(Isql(Tool, Database, Query));
    std::string Name, Value;
    Answer >> Name >> Value;
    return Value;
}

// isql-fb's answer to "select mon$forced_writes from mon$database".
std::string ForcedWrites(const TToolRoot& Tool, const std::filesystem::path& Database) {
    return Isql(Tool, Database, "select mon$forced_writes as fw from mon$database;");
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
        {"--root", Root, "upgrade", "1.0"},
        {"--root", Root, "upgrade", "--from"},
        {"--root", Root, "upgrade", "--from", "1.0", "extra"},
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

    // A version newer than the database's is refused, naming the one it holds.
    R = Tool.Run("upgrade", {"--from", "1.1"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_TRUE(R.Err.starts_with("The database holds version 1.0, not 1.1.\n")) << Describe(R);
    EXPECT_EQ(IsqlValue(Tool, Database, "select count(*) from RDB$RELATION_FIELDS where RDB$FIELD_NAME = 'NOTE';"),
              "0");
    // From 1.0 the 1.1 step runs; the same command again, or one without the version, does nothing.
    const struct {
        std::vector<std::string> From;
        const char* Out;
    } Runs[] = {
        {{"--from", "1.0"},
         "Upgraded the database from version 1.0 to 1.1.\n1 stored key(s) put in the key rule's form.\n"},
        {{"--from", "1.0"}, "The database is current (version 1.1).\n"},
        {{"--from", "1.1"}, "The database is current (version 1.1).\n"},
        {{}, "The database is current (version 1.1).\n"},
    };
    for (const auto& Run : Runs) {
        R = Tool.Run("upgrade", Run.From);
        EXPECT_EQ(R.Code, 0) << Describe(R);
        EXPECT_EQ(R.Out, Run.Out) << Describe(R);
    }
    EXPECT_EQ(IsqlValue(Tool, Database, "select Version from CAT_SchemaVersion;"), "1.1");
    // Versions the script does not know.
    for (const char* Unknown : {"0.9", "1.2", "9.9"}) {
        R = Tool.Run("upgrade", {"--from", Unknown});
        EXPECT_EQ(R.Code, 1) << Describe(R);
        EXPECT_TRUE(
            R.Err.starts_with("Unknown version " + std::string(Unknown) + "; the upgrade script knows 1.0, 1.1.\n"))
            << Describe(R);
    }
}

TEST(DbTool, TheRecordedVersionDecidesAndTheTablesWithoutIt) {
    TToolRoot Tool;
    Tool.WriteConfig(cFirebirdConfig);
    const auto Database = Tool.Root / "db" / "catalog.fdb";
    ASSERT_EQ(Tool.Run("init").Code, 0);
    // Each case changes the database of the one before.
    const struct {
        const char* Change;
        int Code;
        const char* Message;
    } Cases[] = {
        {"update CAT_SchemaVersion set Version = '9.9';", 1,
         "The database holds version 9.9, which the upgrade script does not know (1.0, 1.1).\n"},
        {"update CAT_SchemaVersion set Version = 'one';", 1,
         "The database holds version one, which the upgrade script does not know (1.0, 1.1).\n"},
        // No row: the tables show 1.0.
        {"delete from CAT_SchemaVersion;", 0,
         "Upgraded the database from version 1.0 to 1.1.\n1 stored key(s) put in the key rule's form.\n"},
        // No table: the tables show 1.1.
        {"drop table CAT_SchemaVersion;", 0, "The database is current (version 1.1).\n"},
    };
    for (const auto& C : Cases) {
        const std::string Changed = Isql(Tool, Database, C.Change);
        ASSERT_EQ(Changed.find("failed"), std::string::npos) << Changed;
        const auto R = Tool.Run("upgrade");
        EXPECT_EQ(R.Code, C.Code) << C.Change << "\n" << Describe(R);
        // Sanitizer builds add their report to standard error.
        if (C.Code == 0)
            EXPECT_EQ(R.Out, C.Message) << C.Change << "\n" << Describe(R);
        else
            EXPECT_TRUE(R.Err.starts_with(C.Message)) << C.Change << "\n" << Describe(R);
    }
    EXPECT_EQ(IsqlValue(Tool, Database, "select Version from CAT_SchemaVersion;"), "1.1");
}

TEST(DbTool, UpgradeNamesStoredKeysTheKeyRuleWouldMerge) {
    TToolRoot Tool;
    Tool.WriteConfig(cFirebirdConfig);
    const auto Database = Tool.Root / "db" / "catalog.fdb";
    ASSERT_EQ(Tool.Run("init").Code, 0);
    // Stored before the rule: " K" and "K" followed by a no-break space are the key "K".
    const std::string Inserted = Isql(Tool, Database,
                                      "insert into TOOL_KEYS (GUID, HRID) values ('{G-2}', 'K');\n"
                                      "insert into TOOL_KEYS (GUID, HRID) values ('{G-3}', ' K');\n"
                                      "insert into TOOL_KEYS (GUID, HRID) values ('{G-4}', 'K\u00A0');");
    ASSERT_EQ(Inserted.find("failed"), std::string::npos) << Inserted;
    auto R = Tool.Run("upgrade");
    EXPECT_EQ(R.Code, 1) << Describe(R);
    for (const std::string& Line :
         {std::string("The key rule makes stored keys equal; merge their rows before the upgrade."),
          std::string("TOOL_KEYS (HRID): ' K' of row {G-3} becomes 'K', the key of row {G-2}"),
          std::string("TOOL_KEYS (HRID): 'K\u00A0' of row {G-4} becomes 'K', the key of row {G-2}")})
        EXPECT_NE(R.Err.find(Line), std::string::npos) << Line << "\n" << Describe(R);
    // Nothing was rewritten, the lone key neither.
    EXPECT_EQ(IsqlValue(Tool, Database, "select count(*) from TOOL_KEYS where HRID = ' K';"), "1");
    EXPECT_EQ(IsqlValue(Tool, Database, "select char_length(HRID) from TOOL_KEYS where GUID like '{0%';"), "5");

    // Merged by hand, the upgrade rewrites the keys.
    Isql(Tool, Database, "delete from TOOL_KEYS where GUID in ('{G-3}', '{G-4}');");
    R = Tool.Run("upgrade");
    EXPECT_EQ(R.Code, 0) << Describe(R);
    EXPECT_EQ(R.Out, "The database is current (version 1.1).\n1 stored key(s) put in the key rule's form.\n")
        << Describe(R);
    EXPECT_EQ(IsqlValue(Tool, Database, "select char_length(HRID) from TOOL_KEYS where GUID like '{0%';"), "4");
}

TEST(DbTool, AFailedUpgradeStepFailsNamingTheStep) {
    TToolRoot Tool;
    Tool.WriteConfig(cFirebirdConfig);
    const auto Database = Tool.Root / "db" / "catalog.fdb";
    ASSERT_EQ(Tool.Run("init").Code, 0);
    const auto Script = Tool.Root / "_OmbrelResources" / "Private" / "Init" / "Firebird_UpgradeTables.sql";
    const std::string Fixture = TToolRoot::Text(Script);
    std::ofstream(Script, std::ios::app) << "[Version 1.2]\ninsert into TOOL_ONE (ID, NAME) values (2, 'two');\n"
                                            "insert into NO_SUCH_TABLE values (1);\n";
    auto R = Tool.Run("upgrade");
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_EQ(R.Out, "") << Describe(R);
    EXPECT_TRUE(R.Err.starts_with("Database upgrade script failed.\nIn the step to version 1.2: ")) << Describe(R);
    // The step before it holds; the failed one left nothing.
    EXPECT_EQ(IsqlValue(Tool, Database, "select Version from CAT_SchemaVersion;"), "1.1");
    EXPECT_EQ(IsqlValue(Tool, Database, "select count(*) from TOOL_ONE where ID = 2;"), "0");

    // Mended, the same command runs the step.
    std::ofstream(Script, std::ios::trunc)
        << Fixture << "[Version 1.2]\ninsert into TOOL_ONE (ID, NAME) values (2, 'two');\n";
    R = Tool.Run("upgrade");
    EXPECT_EQ(R.Code, 0) << Describe(R);
    // The key pass did not run after the failed step either.
    EXPECT_EQ(R.Out, "Upgraded the database from version 1.1 to 1.2.\n1 stored key(s) put in the key rule's form.\n")
        << Describe(R);
    EXPECT_EQ(IsqlValue(Tool, Database, "select count(*) from TOOL_ONE where ID = 2;"), "1");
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
