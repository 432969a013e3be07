// ombrel-dbtool against the MariaDB server of scripts/services: a database created and
// upgraded from the fixture scripts, and a wrong password refused.
#include <gtest/gtest.h>

#include "DbToolTestSupport.h"
#include "MariaDbServer.h"

namespace ombrel::test {
namespace {

// Attached to the expectations so that a failure shows the exit code and both output streams of
// the run.
std::string Describe(const TToolRun& R) { return "exit " + std::to_string(R.Code) + "\n" + R.Out + R.Err; }

class DbToolMariaDb : public MariaDbTest {
protected:
    // The password is a parameter so that a test can write a configuration that is right in
    // everything else.
    std::string Config(const std::string& Password) const {
        return "[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() + "\nUser=" + Server->User() +
               "\nPassword=" + Password + "\nDatabaseName=" + Server->Database() + "\n";
    }
    // A new root folder for each test, as the fixture is built anew for each one.
    TToolRoot Tool;
};

TEST_F(DbToolMariaDb, CreatesAndUpgradesTheDatabase) {
    Tool.WriteConfig(Config(Server->Password()));
    auto R = Tool.Run("init");
    ASSERT_EQ(R.Code, 0) << Describe(R);
    // Server->Run throws when a statement fails, so the bare call is the check that init made the
    // table.
    Server->Run("SELECT ID, NAME FROM TOOL_ONE");

    // A version newer than the database's is refused, naming the one it holds.
    R = Tool.Run("upgrade", {"--from", "1.1"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_TRUE(R.Err.starts_with("The database holds version 1.0, not 1.1.\n")) << Describe(R);
    // The missing NOTE column shows that the refused upgrade had not begun to change the tables.
    EXPECT_THROW(Server->Run("SELECT NOTE FROM TOOL_ONE"), std::exception);

    R = Tool.Run("upgrade", {"--from", "1.0"});
    EXPECT_EQ(R.Code, 0) << Describe(R);
    EXPECT_EQ(R.Out, "Upgraded the database from version 1.0 to 1.1.\n1 stored key(s) put in the key rule's form.\n")
        << Describe(R);
    Server->Run("SELECT NOTE FROM TOOL_ONE");
    // Again, with the same command or without the version: nothing to do.
    for (const auto& From : {std::vector<std::string>{"--from", "1.0"}, {"--from", "1.1"}, {}}) {
        // After the upgrade the database holds 1.1, yet "--from 1.0" still succeeds: an older
        // known version is accepted, only a newer one is refused.
        R = Tool.Run("upgrade", From);
        EXPECT_EQ(R.Code, 0) << Describe(R);
        EXPECT_EQ(R.Out, "The database is current (version 1.1).\n") << Describe(R);
    }
    // A version the script does not list gets its own message, not the one about the version held.
    R = Tool.Run("upgrade", {"--from", "9.9"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
    EXPECT_TRUE(R.Err.starts_with("Unknown version 9.9; the upgrade script knows 1.0, 1.1.\n")) << Describe(R);
}

TEST_F(DbToolMariaDb, AWrongPasswordIsRefusedAndNotShown) {
    Tool.WriteConfig(Config("not-the-password"));
    // The runs happen while the array is filled, in the order written: init first, then the
    // upgrade.
    const struct {
        TToolRun Run;
        const char* Message;
    } Cases[] = {
        {Tool.Run("init"), "Failed to create MySQL database."},
        {Tool.Run("upgrade", {"--from", "1.0"}), "Access denied for user"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(C.Run.Code, 1) << Describe(C.Run);
        EXPECT_NE(C.Run.Err.find(C.Message), std::string::npos) << Describe(C.Run);
        // Both streams are searched, since the password must not leak through a server message
        // either.
        EXPECT_EQ((C.Run.Out + C.Run.Err).find("not-the-password"), std::string::npos) << Describe(C.Run);
    }
    // The refused init must not have left a table behind.
    EXPECT_THROW(Server->Run("SELECT 1 FROM TOOL_ONE"), std::exception);
}

} // namespace
} // namespace ombrel::test
