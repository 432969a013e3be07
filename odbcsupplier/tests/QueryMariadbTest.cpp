// MariaDB through its ODBC driver, on the server of scripts/services; skipped when it is not running.
#include "DatabaseTest.h"

namespace quillon::test {

namespace {

TEST(MariaDbConnectionTest, WrongPasswordsStayHidden) {
    std::string why;
    auto db = MariaDbDatabase::Create(&why);
    if (!db)
        GTEST_SKIP() << why;
    OdbcConnection connection(db->ConnectionString());
    std::string bad = db->ConnectionString();
    bad.replace(bad.find("PWD=") + 4, db->Password().size(), "wrong-" + db->Password());
    try {
        OdbcConnection refused(bad);
        FAIL() << "connected with a wrong password";
    } catch (const OdbcError& e) {
        EXPECT_EQ(std::string(e.what()).find(db->Password()), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace quillon::test
