// The client layer and the connector through the private test server (scripts/services
// start): a TCP attach, and a wrong password or unknown user refused with the client's text. Skips with the reason
// when the server is not running.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/SystemConnectorsIBO.h>

#include "FirebirdTestSupport.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"

using namespace ombrel;
using ::testing::StartsWith;

namespace {

class IBOServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestLockFolder();
        Settings = test::TestServerSettings();
        if (Settings.empty())
            GTEST_SKIP() << "the Firebird test server is not running (scripts/services start)";
        // One file per test: tests may run side by side on the one server.
        const std::string File =
            Settings["FIREBIRD_DATA"] + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".fdb";
        Remote = Settings["FIREBIRD_HOST"] + "/" + Settings["FIREBIRD_PORT"] + ":" + File;
        std::filesystem::remove(File);
        CreateFirebirdDatabase(Remote, Settings["FIREBIRD_USER"], Settings["FIREBIRD_PASSWORD"]);
    }
    void TearDown() override { ReleaseFirebirdAttachments(); }

    std::map<std::string, std::string> Settings;
    std::string Remote;
};

TEST_F(IBOServerTest, AttachesOverTCPAndReadsWhatItWrote) {
    TIB_Session Session;
    TIB_Connection C(Session);
    C.Protocol = cpTCP_IP;
    C.DatabaseName = Remote;
    C.UserName = Settings["FIREBIRD_USER"];
    C.Password = Settings["FIREBIRD_PASSWORD"];
    C.Connect();
    TIB_Cursor Q(Session);
    Q.SetConnection(&C);
    Q.SetSQL("select mon$remote_protocol, cast(? as varchar(10)) from mon$attachments "
             "where mon$attachment_id = current_connection");
    Q.Prepare();
    Q.Param(0).SetAsString("é😀");
    Q.Open();
    EXPECT_THAT(Q.Field(0).AsString(), StartsWith("TCP"));
    EXPECT_EQ(Q.Field(1).AsString(), "é😀");
}

TEST_F(IBOServerTest, WrongPasswordOrUnknownUserIsRefusedAndTheConnectionStaysUsable) {
    TIB_Session Session;
    TIB_Connection C(Session);
    C.Protocol = cpTCP_IP;
    C.DatabaseName = Remote;
    for (const auto& [User, Password] : std::vector<std::pair<std::string, std::string>>{
             {Settings["FIREBIRD_USER"], "wrong"}, {"NOBODY", Settings["FIREBIRD_PASSWORD"]}}) {
        C.UserName = User;
        C.Password = Password;
        try {
            C.Connect();
            ADD_FAILURE() << "connected as " << User;
        } catch (const EIB_ISCError& E) {
            EXPECT_THAT(E.Message(), StartsWith("ISC ERROR CODE:335544472\r\n"));
            EXPECT_EQ(E.Message().find(Password), std::string::npos) << "the password is not in the message";
        }
        EXPECT_FALSE(C.Connected());
    }
    C.UserName = Settings["FIREBIRD_USER"];
    C.Password = Settings["FIREBIRD_PASSWORD"];
    C.Connect();
    EXPECT_TRUE(C.Connected());
}

TEST_F(IBOServerTest, TheConnectorGoesOverTCPWithAConnectionStringOrAServerAddress) {
    TIBOServiceConnector Connector;
    Connector.DBUserID = Settings["FIREBIRD_USER"];
    Connector.DBPassword = Settings["FIREBIRD_PASSWORD"];
    Connector.DBConnectionString = Remote;
    Connector.DBLocation = ":/nowhere";
    Connector.DBName = "none.fdb";
    for (int Form = 0; Form < 2; ++Form) {
        SCOPED_TRACE(Form);
        auto C = Connector.CreateConnection();
        C->SetProperty_Connected(true);
        auto R = C->CreateDBRecordset("select mon$remote_protocol from mon$attachments "
                                      "where mon$attachment_id = current_connection",
                                      "", false, nullptr);
        R->Open();
        EXPECT_THAT(R->GetProperty_Field(0).GetProperty_AsString(), StartsWith("TCP"));
        R.reset();
        C->SetProperty_Connected(false);
        // The server address form: "host/port:" and the folder as DBLocation.
        Connector.DBConnectionString.clear();
        const auto Colon = Remote.find(':');
        const auto Slash = Remote.rfind('/');
        Connector.DBLocation = Remote.substr(0, Slash);
        Connector.DBName = Remote.substr(Slash + 1);
        ASSERT_NE(Colon, std::string::npos);
    }
}

} // namespace
