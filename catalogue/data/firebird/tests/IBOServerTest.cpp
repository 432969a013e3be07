// The client layer and the connector through the private test server (scripts/services
// start): a TCP attach, and a wrong password or unknown user refused with the client's text. Skips with the reason
// when the server is not running. And pooled attachments on a server of the test's own that it
// shuts a database of and stops: connects while it is stopped fail at once with the clear
// text, connections whose link broke fail their calls with it and are dropped, and it serves
// again once started.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/firebird/SystemConnectorsIBO.h>

#include <chrono>
#include <thread>

#include "FirebirdTestSupport.h"
#include "IBOAttachmentPool.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"
#include "IBOTransaction.h"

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

// A Firebird server of the test's own (scripts/services with its own folder), so that stopping
// it leaves the server of the other tests alone; stopped when it goes.
class TOwnFirebirdServer {
public:
    TOwnFirebirdServer() = default;
    ~TOwnFirebirdServer() { Services("stop"); }
    TOwnFirebirdServer(const TOwnFirebirdServer&) = delete;
    TOwnFirebirdServer& operator=(const TOwnFirebirdServer&) = delete;

    // Starts it and reads its firebird.env into Settings.
    ::testing::AssertionResult Start() {
        if (Services("start") != 0)
            return ::testing::AssertionFailure() << "scripts/services start firebird failed in " << FFolder.Path();
        std::ifstream In(FFolder.Path() / "firebird.env");
        for (std::string Line; std::getline(In, Line);)
            if (const auto Eq = Line.find('='); Eq != std::string::npos)
                Settings[Line.substr(0, Eq)] = Line.substr(Eq + 1);
        return ::testing::AssertionSuccess();
    }
    int Stop() { return Services("stop"); }
    // Its address of a database file in its data folder.
    std::string Address(const std::string& File) {
        return Settings["FIREBIRD_HOST"] + "/" + Settings["FIREBIRD_PORT"] + ":" + Settings["FIREBIRD_DATA"] + "/" +
               File;
    }
    // gfix with the server's SYSDBA on Address(File); its exit code.
    int Gfix(const std::string& Options, const std::string& File) {
        const std::string Command = std::string("env -u ISC_USER -u ISC_PASSWORD ") + GFIX_PROGRAM + " " + Options +
                                    " -user SYSDBA -password '" + Settings["FIREBIRD_PASSWORD"] + "' '" +
                                    Address(File) + "' > '" + FFolder.File("gfix.out") + "' 2>&1";
        return std::system(Command.c_str());
    }
    std::map<std::string, std::string> Settings;

private:
    int Services(const std::string& Action) {
        const std::string Command = "OMBREL_SERVICES_DIR='" + FFolder.Path().string() + "' '" + OMBREL_SOURCE_DIR +
                                    "/scripts/services' " + Action + " firebird > '" + FFolder.File(Action + ".out") +
                                    "' 2>&1";
        return std::system(Command.c_str());
    }
    test::TempFolder FFolder;
};

// A database on a server of the test's own, and the process's pool.
class IBOServerPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestLockFolder();
        ASSERT_TRUE(Server.Start());
        Remote = Server.Address(File);
        CreateFirebirdDatabase(Remote, "SYSDBA", Server.Settings["FIREBIRD_PASSWORD"]);
    }

    TOwnFirebirdServer Server;
    const std::string File = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".fdb";
    std::string Remote;
    TIB_AttachmentPool& Pool = IBAttachmentPool();
    TIB_Session Session;
};

// A pooled and the kept attachment of a database the server shut down (ending its attachments)
// and brought back are replaced at the next connect; once the server is stopped, the next
// connect fails with the clear text of a database that does not answer instead of waiting, and
// the pool keeps nothing.
TEST_F(IBOServerPoolTest, AttachmentsEndedByTheServerAreReplacedAndAStoppedServerFailsTheConnect) {
    TIB_Connection C(Session);
    C.Protocol = cpTCP_IP;
    C.DatabaseName = Remote;
    C.UserName = "SYSDBA";
    C.Password = Server.Settings["FIREBIRD_PASSWORD"];
    auto AttachmentId = [&] {
        TIB_Cursor Q(Session);
        Q.SetConnection(&C);
        Q.SetSQL("select mon$attachment_id from mon$attachments where mon$attachment_id = current_connection");
        Q.Open();
        return Q.Field(0).AsInt64();
    };
    C.Connect();
    const auto First = AttachmentId();
    C.DisconnectToPool();
    ASSERT_EQ(Pool.IdleCount(), 1u);
    ASSERT_EQ(Pool.KeptCount(), 1u);

    ASSERT_EQ(Server.Gfix("-shut full -force 0", File), 0);
    ASSERT_EQ(Server.Gfix("-online normal", File), 0);
    C.Connect();
    EXPECT_NE(AttachmentId(), First);
    C.DisconnectToPool();
    EXPECT_EQ(Pool.IdleCount(), 1u);
    EXPECT_EQ(Pool.KeptCount(), 1u);

    ASSERT_EQ(Server.Stop(), 0);
    try {
        C.Connect();
        ADD_FAILURE() << "connected to a stopped server";
    } catch (const EDbcUnreachable& E) {
        EXPECT_EQ(E.Message(), cDatabaseUnreachableMessage);
        EXPECT_EQ(E.ErrorCode(), isc_network_error);
    }
    EXPECT_FALSE(C.Connected());
    EXPECT_EQ(Pool.IdleCount(), 0u);
    EXPECT_EQ(Pool.KeptCount(), 0u);
}

// Connections in use and pooled while the server stops: the next call of one in use fails with
// the clear text, and so does every later one of it without a client call; a write of a
// transaction is not taken for committed; handing the connection back drops it and every pooled
// attachment of the database; connects fail at once while the server is away; once it is
// started again (on its port), connects and statements succeed again and the written row that
// was committed is there.
TEST_F(IBOServerPoolTest, ConnectionsOfAStoppedServerFailClearlyAreDroppedAndServeAgainOnceItIsBack) {
    auto Connection = [&] {
        auto C = std::make_unique<TIB_Connection>(Session);
        C->Protocol = cpTCP_IP;
        C->DatabaseName = Remote;
        C->UserName = "SYSDBA";
        C->Password = Server.Settings["FIREBIRD_PASSWORD"];
        return C;
    };
    auto Run = [&](TIB_Connection& C, TIB_Transaction* Tr, const std::string& SQL) {
        TIB_DSQL Q(Session);
        Q.SetConnection(&C);
        Q.SetTransaction(Tr);
        Q.SetSQL(SQL);
        Q.Execute();
    };
    auto Rows = [&](TIB_Connection& C) {
        TIB_Cursor Q(Session);
        Q.SetConnection(&C);
        Q.SetSQL("select count(*) from T");
        Q.Open();
        return Q.Field(0).AsInt64();
    };
    const std::unique_ptr<TIB_Connection> Writer = Connection(), Reader = Connection(), Pooled = Connection();
    Writer->Connect();
    Run(*Writer, nullptr, "create table T (N integer)");
    Run(*Writer, nullptr, "insert into T values (1)");
    Reader->Connect();
    EXPECT_EQ(Rows(*Reader), 1);
    Pooled->Connect();
    Pooled->DisconnectToPool();
    ASSERT_EQ(Pool.IdleCount(), 1u);
    TIB_Transaction Open(Session);
    Open.SetConnection(Writer.get());
    Run(*Writer, &Open, "insert into T values (2)");

    ASSERT_EQ(Server.Stop(), 0);
    EXPECT_THROW(Open.Commit(), EDbcUnreachable);
    EXPECT_TRUE(Writer->LinkLost());
    EXPECT_FALSE(Open.InTransaction());
    EXPECT_THROW(Rows(*Reader), EDbcUnreachable);
    EXPECT_TRUE(Reader->LinkLost());
    // Later calls raise without a client call on the broken attachment.
    EXPECT_THROW(Rows(*Reader), EDbcUnreachable);
    EXPECT_THROW(Run(*Writer, nullptr, "insert into T values (3)"), EDbcUnreachable);
    Reader->DisconnectToPool();
    EXPECT_EQ(Pool.IdleCount(), 0u);
    EXPECT_EQ(Pool.KeptCount(), 0u);
    Writer->Disconnect();
    const auto Before = std::chrono::steady_clock::now();
    for (int I = 0; I < 20; ++I)
        EXPECT_THROW(Pooled->Connect(), EDbcUnreachable);
    EXPECT_LT(std::chrono::steady_clock::now() - Before, std::chrono::seconds(20)) << "connects waited";

    ASSERT_TRUE(Server.Start());
    ASSERT_EQ(Server.Address(File), Remote) << "the server came back on another port";
    const auto Back = std::chrono::steady_clock::now();
    while (!Pooled->Connected() && std::chrono::steady_clock::now() - Back < std::chrono::seconds(30)) {
        try {
            Pooled->Connect();
        } catch (const EDbcUnreachable&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_TRUE(Pooled->Connected()) << "no connect succeeded once the server was back";
    EXPECT_FALSE(Pooled->LinkLost());
    EXPECT_EQ(Rows(*Pooled), 1) << "the committed row is there, the uncommitted one not";
    Pooled->DisconnectToPool();
    Writer->Connect();
    Run(*Writer, nullptr, "insert into T values (4)");
    EXPECT_EQ(Rows(*Writer), 2);
}

} // namespace
