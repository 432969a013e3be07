// ombrel-dbtool against the MariaDB server of scripts/services: a database created and
// upgraded from the fixture scripts, and a wrong password refused.
#include <gtest/gtest.h>

#include "DbToolTestSupport.h"
#include "MariaDbServer.h"

namespace ombrel::test {
namespace {

std::string Describe(const TToolRun& R) { return "exit " + std::to_string(R.Code) + "\n" + R.Out + R.Err; }

class DbToolMariaDb : public MariaDbTest {
protected:
    std::string Config(const std::string& Password) const {
        return "[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() + "\nUser=" + Server->User() +
               "\nPassword=" + Password + "\nDatabaseName=" + Server->Database() + "\n";
    }
    TToolRoot Tool;
};

TEST_F(DbToolMariaDb, CreatesAndUpgradesTheDatabase) {
    Tool.WriteConfig(Config(Server->Password()));
    auto R = Tool.Run("init");
    ASSERT_EQ(R.Code, 0) << Describe(R);
    Server->Run("SELECT ID, NAME FROM TOOL_ONE");

    R = Tool.Run("upgrade", {"--from", "1.0"});
    EXPECT_EQ(R.Code, 0) << Describe(R);
    Server->Run("SELECT NOTE FROM TOOL_ONE");
    R = Tool.Run("upgrade", {"--from", "1.0"});
    EXPECT_EQ(R.Code, 1) << Describe(R);
    R = Tool.Run("upgrade", {"--from", "1.1"});
    EXPECT_EQ(R.Code, 0) << Describe(R);
}

TEST_F(DbToolMariaDb, AWrongPasswordIsRefusedAndNotShown) {
    Tool.WriteConfig(Config("not-the-password"));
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
        EXPECT_EQ((C.Run.Out + C.Run.Err).find("not-the-password"), std::string::npos) << Describe(C.Run);
    }
    EXPECT_THROW(Server->Run("SELECT 1 FROM TOOL_ONE"), std::exception);
}

} // namespace
} // namespace ombrel::test
