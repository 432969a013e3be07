// The SQL monitor: option lines to monitor and statement groups, the monitor's settings, and
// the lines client calls send: statement texts and counts, never values or passwords.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DBMonitor.h"
#include "FirebirdTestSupport.h"
#include "IBOConnection.h"
#include "IBOSession.h"
#include "IBOStatement.h"

using namespace ombrel;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::Each;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace {

// Feeds option lines to SQLMonitorGroupsFromOptions and compares both group masks. A name is
// matched as a prefix of the line, so a longer option can decide a shorter one when it stands
// first.
TEST(DBMonitorTest, AnOptionIsDecidedByTheFirstLineBeginningWithItsName) {
    struct Case {
        std::vector<std::string> Lines;
        std::uint32_t Monitor, Statement;
    };
    // In the first case "StatementInfo=True" also begins with "Statement", so it turns mgStatement
    // on and the later "Statement=False" is not reached; with the lines swapped the mask is 0.
    // Likewise "ExecuteImmediate=True" sets sgExecute. Case and blanks around the equals sign do
    // not matter, "yes" does not count as true, and a line with a leading blank matches no name.
    const Case Cases[] = {
        {{"StatementInfo=True", "Statement=False"}, mgStatement, sgStatementInfo},
        {{"Statement=False", "StatementInfo=True"}, 0, sgStatementInfo},
        {{"connection=true", "Connection=False"}, mgConnection, 0},
        {{"ROW = TRUE", "Blob=yes", "Array=True", "ClientTrace=TRUE", "Profile=True"},
         mgRow | mgArray | mgClientTrace | mgProfile,
         0},
        {{"ExecuteImmediate=True", "Execute=False", "Prepare=True"}, 0, sgExecute | sgExecuteImmediate | sgPrepare},
        {{"Allocate=False", "Describe=TRUE", "ServerCursor=true", "Transaction=true"},
         mgTransaction,
         sgDescribe | sgServerCursor},
        {{"", " Connection=True", "=TRUE"}, 0, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(::testing::PrintToString(C.Lines));
        // Starting from 99 shows that both masks are overwritten even when no line matches, as in
        // the last case.
        std::uint32_t Monitor = 99, Statement = 99;
        SQLMonitorGroupsFromOptions(C.Lines, Monitor, Statement);
        EXPECT_EQ(Monitor, C.Monitor);
        EXPECT_EQ(Statement, C.Statement);
    }
}

// Depends on no monitor existing when it begins, so it frees the one it creates. The first call
// must leave no trace, which the disabled, empty monitor then confirms.
TEST(DBMonitorTest, SettingsApplyOnlyToAnExistingMonitor) {
    ApplySQLDBMonitorSettings(true, {"Connection=True"});
    TDBMonitor& M = SQLDBMonitor();
    EXPECT_FALSE(M.Enabled()) << "created disabled; settings made before it existed are gone";
    EXPECT_EQ(M.MonitorGroups(), 0u);
    ApplySQLDBMonitorSettings(true, {"Connection=True", "Prepare=True"});
    EXPECT_TRUE(M.Enabled());
    EXPECT_EQ(M.MonitorGroups(), std::uint32_t{mgConnection});
    EXPECT_EQ(M.StatementGroups(), std::uint32_t{sgPrepare});
    // Disabling still takes over the new groups, and they replace the old ones: Row alone is left,
    // not Connection and Row.
    ApplySQLDBMonitorSettings(false, {"Row=True"});
    EXPECT_FALSE(M.Enabled());
    EXPECT_EQ(M.MonitorGroups(), std::uint32_t{mgRow});
    FreeSQLDBMonitor();
    // With the monitor freed again, this call has nothing to apply to and only has to return
    // normally.
    ApplySQLDBMonitorSettings(true, {"Row=True"});
}

// Collects the monitor's lines while Run drives a real embedded database. The monitor is installed
// with no groups set and not enabled, so each test chooses what it wants to hear before calling
// Run.
class DBMonitorLinesTest : public test::EmbeddedDatabaseTest {
protected:
    void SetUp() override {
        EmbeddedDatabaseTest::SetUp();
        // The text arrives as a view, so each line is copied into a string of its own.
        Monitor.OnMonitorOutput = [this](TIB_Monitor&, std::string_view Text) { Lines.emplace_back(Text); };
        SetIBMonitor(&Monitor);
    }
    void TearDown() override {
        // The monitor is registered by address and is a member of this fixture, so it must be
        // unregistered before the fixture is destroyed.
        SetIBMonitor(nullptr);
        EmbeddedDatabaseTest::TearDown();
    }
    // Connects with a password, runs a statement with a parameter and reads a blob.
    void Run() {
        TIB_Session S;
        TIB_Connection C(S);
        C.DatabaseName = Database();
        C.UserName = "SYSDBA";
        C.Password = "secret-pw";
        C.Connect();
        TIB_DSQL D(S);
        D.SetConnection(&C);
        // RECREATE drops an existing T first, which lets a test call Run twice on the same
        // database.
        D.SetSQL("recreate table T (V varchar(20), B blob)");
        D.Execute();
        D.SetSQL("insert into T values (?, ?)");
        D.Prepare();
        // Both values begin with "hidden-", so one search of the lines finds a leak of either.
        D.Param(0).SetAsString("hidden-value");
        D.Param(1).SetBytes("hidden-bytes");
        D.Execute();
        TIB_Cursor Q(S);
        Q.SetConnection(&C);
        Q.SetSQL("select V, B from T");
        Q.Open();
        // Reading the blob back proves that the real value went through the client calls, and it
        // also causes the blob read line.
        EXPECT_EQ(Q.Field(1).Bytes(), "hidden-bytes");
        Q.Close();
        C.Disconnect();
    }

    TIB_Monitor Monitor;
    std::vector<std::string> Lines;
};

TEST_F(DBMonitorLinesTest, EnabledGroupsSendOneLinePerCallWithoutValuesOrPasswords) {
    Monitor.SetMonitorGroups(mgConnection | mgTransaction | mgStatement | mgRow | mgBlob | mgArray | mgClientTrace |
                             mgProfile);
    Monitor.SetStatementGroups(sgAllocate | sgPrepare | sgDescribe | sgStatementInfo | sgExecute | sgExecuteImmediate |
                               sgServerCursor);
    Monitor.SetEnabled(true);
    Run();
    EXPECT_THAT(Lines, Contains(StartsWith("[Connection] Attach: " + Database())));
    EXPECT_THAT(Lines, Contains("[Connection] Detach"));
    EXPECT_THAT(Lines, Contains("[Transaction] Commit"));
    EXPECT_THAT(Lines, Contains("[Statement] Prepare: insert into T values (?, ?)"));
    EXPECT_THAT(Lines, Contains("[Statement] Execute: insert into T values (?, ?)"));
    EXPECT_THAT(Lines, Contains("[Statement] Open cursor: select V, B from T"));
    EXPECT_THAT(Lines, Contains("[Row] Fetch: select V, B from T"));
    // "hidden-bytes" is 12 characters long; the line gives the size but not the content.
    EXPECT_THAT(Lines, Contains("[Blob] Write: 12 bytes"));
    EXPECT_THAT(Lines, Contains("[Blob] Read: B"));
    // The time between the two parts differs from run to run, so only the text around it is
    // matched.
    EXPECT_THAT(Lines, Contains(AllOf(StartsWith("[Profile] Execute "), HasSubstr(" ms: insert into T"))));
    EXPECT_THAT(Lines, Each(AllOf(Not(HasSubstr("secret-pw")), Not(HasSubstr("hidden-")))));
}

TEST_F(DBMonitorLinesTest, DisabledOrUnselectedGroupsSendNothing) {
    Monitor.SetMonitorGroups(mgStatement);
    Monitor.SetStatementGroups(sgExecute);
    Run();
    // Groups were chosen but the monitor was not enabled, so the whole first run must be silent.
    EXPECT_TRUE(Lines.empty()) << "disabled";
    Monitor.SetEnabled(true);
    // Empties the attachment pool, so the second run cannot begin with an attachment kept there
    // from the first.
    ReleaseFirebirdAttachments();
    Run();
    EXPECT_THAT(Lines, Each(StartsWith("[Statement] Execute: ")));
    // Each also holds for an empty list, so this makes sure that the second run did send lines.
    EXPECT_FALSE(Lines.empty());
}

} // namespace
