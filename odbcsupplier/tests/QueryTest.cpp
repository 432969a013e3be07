// SQLite through its ODBC driver, on a database file made by the fixture.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "DatabaseTest.h"

namespace quillon::test {

namespace {

// The driver's own string is nested in quotes as the value of Extended Properties, so its
// semicolons must not end that value. Creating a table shows that the nested part reached the
// driver and opened a usable database.
TEST(OdbcConnectionTest, AcceptsTheAdoFormOfAConnectionString) {
    SqliteDatabase db;
    OdbcConnection connection("Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DRIVER=" +
                              SqliteDriverPath() + ";Database=" + db.Path() + "\"");
    connection.Execute("CREATE TABLE t (a INTEGER)");
}

TEST(OdbcConnectionTest, BrokenConnectionStringsFailWithoutShowingPasswords) {
    const std::string cases[] = {
        "",
        "   ",
        "DRIVER=/no/such/driver.so;PWD=topsecret",
        "DSN=NoSuchDsnAnywhere;UID=u;PWD=topsecret",
        "Provider=MSDASQL;Data Source=NoSuchDsn;User ID=u;Password=topsecret",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;Password=topsecret",
        "DRIVER=" + SqliteDriverPath() + ";Database=/no/such/folder/x.db;PWD=topsecret",
        "garbage;;;=;==;{",
    };
    // Each case must raise OdbcError from either the connection or the query, which is why both
    // stand inside the try. ADD_FAILURE, unlike FAIL, lets the remaining cases run.
    for (const std::string& c : cases) {
        try {
            OdbcConnection connection(c);
            OdbcQuery q(connection, "SELECT * FROM t", {});
            ADD_FAILURE() << "no error for " << c;
        } catch (const OdbcError& e) {
            EXPECT_EQ(std::string(e.what()).find("topsecret"), std::string::npos) << e.what();
        }
    }
}

// A database file that went away is an error, never a new empty database at its path.
TEST(OdbcConnectionTest, AMissingSqliteFileIsNotMade) {
    SqliteDatabase db;
    const std::string missing = db.Path() + ".missing";
    const std::string cases[] = {"DRIVER=" + SqliteDriverPath() + ";Database=" + missing,
                                 "DRIVER={SQLite3};Database=" + missing + ";",
                                 "DRIVER=" + SqliteDriverPath() + ";Database=" + missing + ";NoCreat=0"};
    // The throw alone would not show that no empty file was left behind, so the path is looked up
    // after each attempt. NoCreat=0 asks the driver to create the file, and even that request must
    // not win.
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        EXPECT_THROW(OdbcConnection connection(c), OdbcError);
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

// A server that accepts the connection and never answers must not hold the caller longer than the
// login time-out.
TEST(OdbcConnectionTest, LoginTimeoutEndsAWaitForADeadServer) {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Nothing calls accept, yet the kernel completes the handshake from the backlog. The client
    // therefore connects and then waits for a greeting that does not come.
    ASSERT_EQ(listen(listener, 4), 0);
    // Port 0, left by the zeroed address, let the system pick a free port. getsockname reads it
    // back in network byte order, hence the ntohs below.
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::string connection = "DRIVER=" + MariaDbDriverPath() +
                             ";SERVER=127.0.0.1;PORT=" + std::to_string(ntohs(address.sin_port)) + ";UID=u;PWD=p";
    auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(OdbcConnection(connection, OdbcTimeouts{2, 2}), OdbcError);
    auto waited = std::chrono::steady_clock::now() - start;
    // The bound is far above the time-outs of 2, so a slow machine still passes while an endless
    // wait does not.
    EXPECT_LT(waited, std::chrono::seconds(20));
    close(listener);
}

} // namespace
} // namespace quillon::test
