// Attaching to embedded databases: the attach address rules, creating databases, connect
// failures that leave the connection usable, forced writes of the databases made and the
// warning for one without, a second process on a held file, the pool and kept attachments, and
// pooled attachments whose file was removed or replaced.

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <mutex>

#include <ombrel/dbc/DbcDriver.h>
#include <ombrel/runtime/Log.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FirebirdTestSupport.h"
#include "IBOAttachmentPool.h"
#include "IBOConnection.h"
#include "IBOError.h"
#include "IBOSession.h"
#include "IBOStatement.h"

using namespace ombrel;
using test::TWarningCapture;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

TEST(IBAttachAddressTest, EmptyHostOrLocalhostIsEmbeddedAnyOtherHostIsTCP) {
    struct Case {
        const char* ConnectionString;
        const char* Address;
        TIB_Protocol Protocol;
        const char* Name;
    };
    const Case Cases[] = {
        {"", ":/data/db.fdb", cpLocal, "/data/db.fdb"},
        {"", "localhost:/data/db.fdb", cpLocal, "/data/db.fdb"},
        {"", "LocalHost:/data/db.fdb", cpLocal, "/data/db.fdb"},
        {"", "/data/db.fdb", cpLocal, "/data/db.fdb"},
        {"", "myhost/3050:/data/db.fdb", cpTCP_IP, "myhost/3050:/data/db.fdb"},
        {"", "127.0.0.1:/data/db.fdb", cpTCP_IP, "127.0.0.1:/data/db.fdb"},
        {"srv/3051:/x.fdb", ":/data/db.fdb", cpTCP_IP, "srv/3051:/x.fdb"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Address);
        TIB_Protocol P = cpTCP_IP;
        std::string Name;
        IBAttachAddress(C.ConnectionString, C.Address, P, Name);
        EXPECT_EQ(P, C.Protocol);
        EXPECT_EQ(Name, C.Name);
    }
}

class IBOConnectionTest : public test::EmbeddedDatabaseTest {};

TEST_F(IBOConnectionTest, FailedConnectsRaiseTheClientTextAndLeaveItUsable) {
    const std::string NotADatabase = Folder().File("plain.fdb");
    std::ofstream(NotADatabase) << std::string(20000, 'x');
    // /proc takes no new files, whoever runs the test.
    const std::string Unwritable = "/proc/ombrel-test.fdb";
    struct Case {
        std::string Path;
        const char* Text;
    };
    const std::vector<Case> Cases = {
        {Folder().File("missing.fdb"), "ISC ERROR CODE:335544344"},
        {NotADatabase, "ISC ERROR CODE:"},
        {Folder().File("nofolder/x.fdb"), "ISC ERROR CODE:335544344"},
        {Unwritable, "ISC ERROR CODE:335544344"},
    };
    TIB_Session Session;
    TIB_Connection C(Session);
    C.UserName = "SYSDBA";
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Path);
        C.DatabaseName = K.Path;
        try {
            C.Connect();
            ADD_FAILURE() << "connected";
        } catch (const EIB_ISCError& E) {
            EXPECT_THAT(E.Message(), StartsWith(K.Text));
            EXPECT_THAT(E.Message(), HasSubstr("\r\n"));
        }
        EXPECT_FALSE(C.Connected());
    }
    // A server that cannot be reached answers with the text of a database that does not answer.
    C.DatabaseName = "127.0.0.1/1:" + Database();
    try {
        C.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EDbcUnreachable& E) {
        EXPECT_EQ(E.Message(), cDatabaseUnreachableMessage);
    }
    EXPECT_FALSE(C.Connected());
    // A database cannot be made in a folder that cannot be written, nor over an existing file.
    EXPECT_THROW(CreateFirebirdDatabase(Unwritable), EIB_ISCError);
    EXPECT_THROW(CreateFirebirdDatabase(Database()), EIB_ISCError);
    C.DatabaseName = Database();
    C.Connect();
    EXPECT_TRUE(C.Connected());
}

TEST_F(IBOConnectionTest, ACopyOfTheBuildsTemplateOpensAndTakesTables) {
    const std::string Copy = Folder().File("copy.fdb");
    std::filesystem::copy_file(FB_TEMPLATE, Copy);
    TIB_Session Session;
    TIB_Connection C(Session);
    C.DatabaseName = Copy;
    C.UserName = "SYSDBA";
    C.Connect();
    TIB_DSQL S(Session);
    S.SetConnection(&C);
    S.SetSQL("create table T (V varchar(5))");
    S.Execute();
    TIB_Cursor Q(Session);
    Q.SetConnection(&C);
    Q.SetSQL("select mon$sql_dialect, (select trim(rdb$character_set_name) from rdb$database) from mon$database");
    Q.Open();
    EXPECT_EQ(Q.Field(0).AsInteger(), 3);
    EXPECT_EQ(Q.Field(1).AsString(), "UTF8");
}

// MON$FORCED_WRITES of a database read over a new connection, and what IBForcedWrites tells.
std::pair<int, bool> ForcedWrites(const std::string& Database) {
    TIB_Session Session;
    TIB_Connection C(Session);
    C.DatabaseName = Database;
    C.UserName = "SYSDBA";
    C.Connect();
    TIB_Cursor Q(Session);
    Q.SetConnection(&C);
    Q.SetSQL("select mon$forced_writes from mon$database");
    Q.Open();
    return {Q.Field(0).AsInteger(), IBForcedWrites(*C.Handle())};
}

// The databases the system makes (a new one, a copy of the build's template) write their pages
// through; attaching one whose forced writes are off logs a warning, once.
TEST_F(IBOConnectionTest, MadeDatabasesHaveForcedWritesAndOneWithoutIsLoggedAtAttach) {
    const std::string Copy = Folder().File("copy.fdb");
    std::filesystem::copy_file(FB_TEMPLATE, Copy);
    TWarningCapture Warnings;
    EXPECT_EQ(ForcedWrites(Database()), std::make_pair(1, true));
    EXPECT_EQ(ForcedWrites(Copy), std::make_pair(1, true));
    EXPECT_THAT(Warnings.Messages(), ::testing::IsEmpty());

    const std::string Async = Folder().File("async.fdb");
    std::filesystem::copy_file(FB_TEMPLATE, Async);
    const std::string Command = std::string(GFIX_PROGRAM) + " -write async -user SYSDBA '" + Async + "' > '" +
                                Folder().File("gfix.out") + "' 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    for (int Attach = 0; Attach < 2; ++Attach) {
        EXPECT_EQ(ForcedWrites(Async), std::make_pair(0, false));
        ReleaseFirebirdAttachments();
    }
    EXPECT_THAT(Warnings.Messages(),
                ::testing::ElementsAre("The Firebird database \"" + Async +
                                       "\" has forced writes off: a crash of the process or the machine may damage "
                                       "it (gfix -write sync turns them on)"));
}

TEST_F(IBOConnectionTest, ASecondProcessCannotOpenAHeldFileAndTheFirstWorksOn) {
    TIB_Session Session;
    TIB_Connection C(Session);
    C.DatabaseName = Database();
    C.UserName = "SYSDBA";
    C.Connect();
    TIB_DSQL S(Session);
    S.SetConnection(&C);
    S.SetSQL("create table T (I integer)");
    S.Execute();

    const std::string Out = Folder().File("isql.out");
    const std::string Command = std::string("echo 'insert into T values (1); commit;' | ") + ISQL_PROGRAM +
                                " -q -user SYSDBA '" + Database() + "' > '" + Out + "' 2>&1";
    const int Rc = std::system(Command.c_str());
    std::ifstream In(Out);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_NE(WEXITSTATUS(Rc), 0);
    EXPECT_THAT(Text, HasSubstr("Statement failed"));

    S.SetSQL("insert into T values (2)");
    S.Execute();
    TIB_Cursor Count(Session);
    Count.SetConnection(&C);
    Count.SetSQL("select count(*), sum(I) from T");
    Count.Open();
    EXPECT_EQ(Count.Field(0).AsInteger(), 1);
    EXPECT_EQ(Count.Field(1).AsInteger(), 2);
}

TEST_F(IBOConnectionTest, PooledAttachmentsAreReusedAndOneStaysKeptUntilReleased) {
    TIB_AttachmentPool& Pool = IBAttachmentPool();
    TIB_Session Session;
    TIB_Connection C(Session);
    C.DatabaseName = Database();
    C.UserName = "SYSDBA";
    C.Connect();
    EXPECT_EQ(Pool.KeptCount(), 1u);
    TIB_Cursor Q(Session);
    Q.SetConnection(&C);
    Q.SetSQL("select mon$attachment_id from mon$attachments where mon$attachment_id = current_connection");
    Q.Open();
    const auto First = Q.Field(0).AsInt64();
    C.DisconnectToPool();
    EXPECT_FALSE(Q.Active()) << "statements are released before the attachment is pooled";
    EXPECT_EQ(Pool.IdleCount(), 1u);
    C.Connect();
    EXPECT_EQ(Pool.IdleCount(), 0u);
    Q.Open();
    EXPECT_EQ(Q.Field(0).AsInt64(), First);
    Q.Close();
    C.Disconnect();
    EXPECT_EQ(Pool.IdleCount(), 0u);

    TIB_Connection Other(Session);
    Other.DatabaseName = Database();
    Other.UserName = "OTHER";
    Other.Connect();
    Other.DisconnectToPool();
    TIB_Connection Again(Session);
    Again.DatabaseName = Database();
    Again.UserName = "SYSDBA";
    Again.Connect();
    EXPECT_EQ(Pool.IdleCount(), 1u) << "another user's attachment is not handed out";
    Again.Disconnect();
    EXPECT_EQ(Pool.KeptCount(), 2u);
    ReleaseFirebirdAttachments();
    EXPECT_EQ(Pool.KeptCount(), 0u);
    EXPECT_EQ(Pool.IdleCount(), 0u);
}

// The attachments other than its own that another process (isql) finds on a database through
// MON$ATTACHMENTS; -1 when it cannot attach (a process holding the file keeps others out).
int AttachmentsSeenByAnotherProcess(const std::string& Database, const std::string& Out) {
    const std::string Command =
        std::string("echo 'set list on; select count(*) as OTHERS from mon$attachments "
                    "where mon$system_flag = 0 and mon$attachment_id <> current_connection;' | ") +
        ISQL_PROGRAM + " -q -user SYSDBA '" + Database + "' > '" + Out + "' 2>&1";
    if (std::system(Command.c_str()) != 0)
        return -1;
    std::ifstream In(Out);
    for (std::string Word; In >> Word;)
        if (Word == "OTHERS" && In >> Word)
            return std::stoi(Word);
    return -1;
}

// A pooled or kept attachment on a file that was moved away from its name is never used again:
// the next connect detaches every attachment of the name that the pool holds and attaches anew,
// failing with the client's error when no file is there any more, reaching the new file when one
// was put in its place. While a connection in use still holds the former file, a connect (which
// the engine joins to the file it holds under that name, even with no file there) fails clearly instead; once that connection is back
// in the pool the next connect succeeds. Afterwards nothing holds the former file.
TEST_F(IBOConnectionTest, AttachmentsOfAFileRemovedOrReplacedUnderItsNameAreReplaced) {
    struct Case {
        const char* Name;
        bool Replaced;  // else removed: nothing under the name
        bool HeldInUse; // a connection in use holds the former file during the swap
    };
    const Case Cases[] = {
        {"removed", false, false},
        {"replaced", true, false},
        {"removed while in use", false, true},
        {"replaced while in use", true, true},
    };
    TIB_AttachmentPool& Pool = IBAttachmentPool();
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Name);
        const std::string Path = Folder().File("swapped.fdb"), Former = Folder().File("former.fdb");
        CreateFirebirdDatabase(Path);
        TIB_Session Session;
        TIB_Connection C(Session), Held(Session);
        for (TIB_Connection* Each : {&C, &Held}) {
            Each->DatabaseName = Path;
            Each->UserName = "SYSDBA";
        }
        C.Connect();
        {
            TIB_DSQL S(Session);
            S.SetConnection(&C);
            S.SetSQL("create table FORMER_ONLY (I integer)");
            S.Execute();
        }
        // An attachment made before a schema change does not go back to the pool: attach anew.
        C.Disconnect();
        C.Connect();
        C.DisconnectToPool();
        ASSERT_EQ(Pool.IdleCount(), 1u);
        ASSERT_EQ(Pool.KeptCount(), 1u);
        if (K.HeldInUse)
            Held.Connect();

        std::filesystem::rename(Path, Former);
        if (K.Replaced) {
            CreateFirebirdDatabase(Folder().File("new.fdb"));
            std::filesystem::rename(Folder().File("new.fdb"), Path);
        }
        if (K.HeldInUse) {
            try {
                C.Connect();
                ADD_FAILURE() << "connected while the former file is held";
            } catch (const EIB_ISCError& E) {
                EXPECT_THAT(E.Message(), HasSubstr("was removed or replaced while an attachment to the former "
                                                   "file is in use"));
            }
            EXPECT_FALSE(C.Connected());
            Held.DisconnectToPool();
        }
        if (K.Replaced) {
            C.Connect();
            TIB_Cursor Q(Session);
            Q.SetConnection(&C);
            Q.SetSQL("select count(*) from rdb$relations where rdb$relation_name = 'FORMER_ONLY'");
            Q.Open();
            EXPECT_EQ(Q.Field(0).AsInteger(), 0) << "the connect reached the former file";
            Q.Close();
            C.DisconnectToPool();
            EXPECT_EQ(Pool.IdleCount(), 1u);
            EXPECT_EQ(Pool.KeptCount(), 1u);
        } else {
            try {
                C.Connect();
                ADD_FAILURE() << "connected to a removed file";
            } catch (const EIB_ISCError& E) {
                EXPECT_THAT(E.Message(), StartsWith("ISC ERROR CODE:335544344"));
            }
            EXPECT_EQ(Pool.IdleCount(), 0u);
            EXPECT_EQ(Pool.KeptCount(), 0u);
        }
        EXPECT_EQ(AttachmentsSeenByAnotherProcess(Former, Folder().File("isql.out")), 0);
        ReleaseFirebirdAttachments();
        std::filesystem::remove(Former);
        std::filesystem::remove(Path);
    }
}

} // namespace
