#include <ombrel/oracle/OracleDriver.h>

#include <gtest/gtest.h>

#include <ombrel/dbc/ZConnection.h>

namespace ombrel {
namespace {

// No Oracle client is installed here: every connect says so, with the loader's reason, and
// leaves nothing behind; a later connect tries again.
TEST(OracleDriverTest, MissingClientLibraryIsReportedAtEveryConnect) {
    RegisterOracleDriver();
    EXPECT_EQ(FindDbcDriver("oracle")->PlaceholderStyle(), TDbcPlaceholderStyle::ColonName);
    for (int I = 0; I < 2; ++I) {
        try {
            CreateZeosConnection("oracle", "127.0.0.1:1521", "scott", "ORCL", "tiger");
            FAIL() << "libclntsh.so is not installed on the test machine";
        } catch (const EDbcError& E) {
            std::string Message = E.what();
            const std::string Head = "Oracle client library libclntsh.so is not available: ";
            EXPECT_EQ(Message.rfind(Head, 0), 0u) << Message;
            EXPECT_GT(Message.size(), Head.size()) << "the loader's text follows";
        }
    }
}

} // namespace
} // namespace ombrel
