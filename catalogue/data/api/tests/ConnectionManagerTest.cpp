// The connection manager over LocalOrrin.ini in a temporary root: lazy loads and their
// failures, one load under concurrent first use, replacing providers while their connections
// live, and saving the configuration.
#include "ServerTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <ombrel/api/APILayerStartup.h>
#include <ombrel/ini/IniText.h>
#include <ombrel/api/_jrv_ConnectionManager.h>
#include <ombrel/api/_jrv_GlobalConfig.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;
using namespace std::chrono_literals;

// Counts of the fake data sources of one test.
struct TFakeCounters {
    // Atomic because sources are made, tested and destroyed on whichever thread loads, replaces or
    // drops the last reference.
    std::atomic<int> Made{0}, Destroyed{0}, Tests{0};
    // Callers of DataSource() so far, and how many a test waits for before it answers.
    std::atomic<int> Callers{0};
    // A plain int, since a test sets it before it starts its threads. Zero turns the waiting off.
    int WaitForCallers = 0;
};

class TFakeConnection;

// A data source that accepts the password "right" and refuses any other with the server's
// text, as a real client would.
class TFakeDataSource : public TDataSource_Abstract {
public:
    // Counted in the constructor, so Made includes sources that later fail their test and those a
    // test builds itself through Fake.
    explicit TFakeDataSource(TFakeCounters& Counters) : FCounters(Counters) { ++FCounters.Made; }
    ~TFakeDataSource() override { ++FCounters.Destroyed; }

    TDatabaseKind DatabaseKind() const override { return TDatabaseKind::dkMySQL; }
    // Writes the password in plain form, which lets the save tests compare the whole file and then
    // look for the same text in the log.
    void ExportToIni(TIniText& Ini, std::string_view Section) const override {
        Ini.WriteString(Section, "DataSourceType", "MySQL");
        Ini.WriteString(Section, "User", FUser);
        Ini.WriteString(Section, "Password", FPassword);
    }
    // A missing key reads as empty, so a section without a password gives a source that
    // TestConnection refuses.
    void ImportFromIni(const TIniText& Ini, std::string_view Section) override {
        FUser = Ini.ReadString(Section, "User", "");
        FPassword = Ini.ReadString(Section, "Password", "");
    }
    std::unique_ptr<TDataConnection_Abstract> CreateConnection() const override;
    // Holds the loading thread until the expected number of callers has arrived, so that the
    // others really do meet a load in progress. With WaitForCallers at 12 it polls every 10 ms
    // until Callers reaches 12; at 0 it goes straight to the password check.
    void TestConnection() const override {
        ++FCounters.Tests;
        // The wait is bounded at 500 rounds of 10 ms, about five seconds, so a caller that never
        // arrives can't hang the test.
        for (int I = 0; I < 500 && FCounters.Callers < FCounters.WaitForCallers; ++I)
            std::this_thread::sleep_for(10ms);
        if (FCounters.WaitForCallers)
            std::this_thread::sleep_for(50ms); // the last caller reaches the load lock
        // The text names the user but not the password, so a password found in the log can't have
        // come from this message.
        if (FPassword != "right")
            throw EActionFailed("Access denied for user '" + FUser + "'");
    }
    void Initialize() override {}
    std::string Upgrade(std::string_view) override { return ""; }

    std::string FUser, FPassword;

private:
    // A reference to the fixture's counters, which must outlive every source, as the destructor
    // still writes to them.
    TFakeCounters& FCounters;
};

// Reads its data source's settings on every call, as a real connection uses its connector.
class TFakeConnection : public TDataConnection_Abstract {
public:
    // Borrows the source without sharing ownership: whoever holds the connection must also hold
    // the source, and release the connection first.
    explicit TFakeConnection(const TFakeDataSource& Source) : FSource(Source) {}
    const std::string& User() const { return FSource.FUser; }

    TDatabaseKind DatabaseKind() const override { return FSource.DatabaseKind(); }
    std::string GetBooleanFilter(std::string_view, bool) const override { return {}; }
    void StartTransaction() override {}
    void CommitTransaction() override {}
    void RollbackTransaction() override {}
    bool IsInTransaction() const override { return false; }
    TObjectPage GetObjects(std::string_view, TClass, std::span<const Variant>, std::span<const std::string>,
                           std::int32_t, std::int32_t, _JRV_ObjectList&) override {
        return {};
    }
    TObjectPage GetObjects(std::string_view, TClass, std::int32_t, std::int32_t, _JRV_ObjectList&) override {
        return {};
    }
    std::vector<TWriteOutcome> AddObjects(const TListItems<JRV_Object*>&, bool) override { return {}; }
    std::vector<TWriteOutcome> UpdateObjects(const TListItems<JRV_Object*>&, bool) override { return {}; }
    void DeleteObjects(const std::vector<std::string>&, TClass) override {}

private:
    const TFakeDataSource& FSource;
};

// Defined here because it needs the complete TFakeConnection, which in turn reads the fields of
// TFakeDataSource.
std::unique_ptr<TDataConnection_Abstract> TFakeDataSource::CreateConnection() const {
    return std::make_unique<TFakeConnection>(*this);
}

// Gives each test a temporary root, fresh counters and a manager's worth of fake providers.
// Managers are locals of the tests, so they and their sources are gone before the counters they
// report to.
struct ConnectionManager : ::testing::Test {
    TTestRoot Root;
    TFakeCounters Counters;

    void SetUp() override {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteFile("root/Ombrel.Ypk", Root.Archive.Bytes());
        setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
        XApp().Run();
    }
    std::filesystem::path ConfigPath() const { return Root.Dir / "LocalOrrin.ini"; }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load reads it.
    void WriteConfig(const std::string& Text) const { std::ofstream(ConfigPath(), std::ios::trunc) << Text; }
    // Read in binary so that line ends are compared as they were written.
    std::string ConfigText() const {
        std::ifstream In(ConfigPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    }
    // Registers one data source kind and leaves the other lists as they are, which is why "S3" and
    // "Cloud" are unknown storage kinds here. The factory captures the fixture, so the kinds must
    // not outlive it.
    TDataProviderKinds Kinds() {
        TDataProviderKinds K;
        K.DataSources.push_back({"MySQL", [this] { return std::make_unique<TFakeDataSource>(Counters); }});
        return K;
    }
    // Sets the fields directly and runs no connection test, so a source with a password other than
    // "right" can still be installed by a setter.
    std::unique_ptr<TFakeDataSource> Fake(std::string User, std::string Password) {
        auto F = std::make_unique<TFakeDataSource>(Counters);
        F->FUser = std::move(User);
        F->FPassword = std::move(Password);
        return F;
    }
    bool Logged(const std::string& Text) const { return Root.Capture->Text().find(Text) != std::string::npos; }
};

TEST_F(ConnectionManager, WithoutAUsableDataSourceEveryCallFailsTheSameWay) {
    const struct {
        const char* What;
        const char* Config; // null: no file
    } Cases[] = {
        {"no file", nullptr},
        {"empty file", ""},
        {"no kind", "[DataSource]\nUser=u\nPassword=right\n"},
        {"unknown kind", "[DataSource]\nDataSourceType=Postgres\nPassword=right\n"},
        {"kind in another section", "[General]\nDataSourceType=MySQL\n"},
        {"garbage", "\x01\x02[DataSource\nDataSourceType\n=MySQL\n"},
    };
    for (const auto& C : Cases) {
        // Clears the file of the case before, so that "no file" and the others each start from
        // nothing.
        std::filesystem::remove(ConfigPath());
        if (C.Config)
            WriteConfig(C.Config);
        TConnectionManager Manager(Kinds());
        try {
            Manager.DataSource();
            // Reached only when DataSource returns instead of throwing.
            ADD_FAILURE() << C.What;
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), cInvalidDataSourceMessage) << C.What;
        }
        // A value no call would produce, so the comparison below proves that the text was
        // overwritten.
        std::string Error = "stale";
        EXPECT_FALSE(Manager.CheckConnection(Error)) << C.What;
        EXPECT_EQ(Error, cInvalidDataSourceMessage) << C.What;
        EXPECT_EQ(Manager.GetDataSource(), nullptr) << C.What;
        // All six cases fail before a factory runs, even the one whose kind is named but unknown.
        EXPECT_EQ(Counters.Made, 0) << C.What;
    }
    EXPECT_TRUE(Logged("using " + ConfigPath().string()));
}

TEST_F(ConnectionManager, KindIgnoresCaseAndAFailedTestIsRetriedLater) {
    // Section and key names are in lower case too, and the load still gets as far as the password
    // check.
    WriteConfig("[datasource]\ndatasourcetype=mYsQl\nUser=cat\nPassword=wrong-secret\n");
    TConnectionManager Manager(Kinds());
    EXPECT_THROW(Manager.DataSource(), Exception);
    EXPECT_EQ(Counters.Made, 1);
    EXPECT_EQ(Counters.Destroyed, 1); // a data source that failed its test is not kept
    EXPECT_TRUE(Logged("Data source connection failed: Access denied for user 'cat'"));
    EXPECT_FALSE(Logged("wrong-secret"));

    WriteConfig("[DataSource]\nDataSourceType=MYSQL\nUser=cat\nPassword=right\n");
    const auto Source = Manager.DataSource();
    ASSERT_NE(Source, nullptr);
    EXPECT_EQ(Source->DatabaseKind(), TDatabaseKind::dkMySQL);
    EXPECT_EQ(static_cast<TFakeDataSource&>(*Source).FUser, "cat");
    EXPECT_EQ(Manager.DataSource(), Source); // kept: no further load
    // Two in all: the one refused for its password and the one now kept.
    EXPECT_EQ(Counters.Made, 2);
    std::string Error = "stale";
    EXPECT_TRUE(Manager.CheckConnection(Error));
    // Success clears the text instead of leaving the old one in place.
    EXPECT_EQ(Error, "");
}

TEST_F(ConnectionManager, StartUpTestLogsEachProviderInTurn) {
    // Each provider takes a different path: the data source is known but refused, the storage kind
    // is unknown, and access control has no section at all.
    WriteConfig("[DataSource]\nDataSourceType=MySQL\nPassword=bad\n[FileStorage]\nFileStorageType=S3\nPrivateKey=k\n");
    TConnectionManager Manager(Kinds());
    Manager.TestConnection();
    const auto Lines = Root.Capture->Lines();
    std::vector<std::string> Seen;
    // Collects the wanted texts in the order of the log, so the comparison checks order as well as
    // presence. The last text, about an invalid access control connection, is searched for but not
    // expected: its absence shows that the default access control passed.
    for (const std::string& Line : Lines)
        for (const char* Wanted :
             {"---- Testing data source connection...", "Data source connection failed: Access denied",
              "TConnectionManager.TestDataSourceConnection", "---- Testing file storage connection...",
              "---- Invalid file storage connection.", "---- Testing access control connection...",
              "---- Invalid access control connection."})
            if (Line.find(Wanted) != std::string::npos)
                Seen.push_back(Wanted);
    EXPECT_EQ(Seen, (std::vector<std::string>{
                        "---- Testing data source connection...", "Data source connection failed: Access denied",
                        "TConnectionManager.TestDataSourceConnection", "---- Testing file storage connection...",
                        "---- Invalid file storage connection.", "---- Testing access control connection..."}));
    EXPECT_EQ(Manager.FileStorage(), nullptr); // no storage kind is known
    ASSERT_NE(Manager.AccessControlManager(), nullptr);
    // Both accessors give the one manager, which was installed without any setting for it.
    EXPECT_EQ(Manager.AccessControlManager(), Manager.GetAccessManager());
}

// Many threads ask at once: one load runs, all take its outcome.
// After the fixed line about a missing file storage, one more says which case it is: none is
// set (information, naming the setting), or the one set cannot be used (a warning naming it).
TEST_F(ConnectionManager, AMissingFileStorageIsExplained) {
    // Level is the text the log line must start with; Says may stand anywhere in that line.
    struct TCase {
        const char* Config;
        const char* Level;
        std::string Says;
    };
    const std::string None = "---- No file storage is configured (FileStorageType in section [FileStorage] of " +
                             ConfigPath().string() + "): files are neither stored nor served.";
    // An absent section and an empty setting count as the same case, "none configured"; only a
    // setting with a value gives the warning.
    for (const TCase& C : {TCase{"", "INFO ", None}, TCase{"[FileStorage]\nFileStorageType=\n", "INFO ", None},
                           TCase{"[FileStorage]\nFileStorageType=Cloud\n", "WARN ",
                                 "The file storage \"Cloud\" cannot be used (see the line before): files are "
                                 "neither stored nor served."}}) {
        WriteConfig(C.Config);
        // The capture keeps growing over the cases, so each case looks only at the lines after
        // this count.
        const std::size_t Before = Root.Capture->Lines().size();
        TConnectionManager Manager(Kinds());
        Manager.TestFileStorageConnection();
        const auto Lines = Root.Capture->Lines();
        // Exactly three new lines: one not examined here, the fixed line at Before + 1 and the
        // explanation at Before + 2. Asserted, since the indexes below depend on it.
        ASSERT_EQ(Lines.size(), Before + 3) << C.Config;
        EXPECT_NE(Lines[Before + 1].find("---- Invalid file storage connection."), std::string::npos) << C.Config;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(Lines[Before + 2].rfind(C.Level, 0), 0u) << Lines[Before + 2];
        EXPECT_NE(Lines[Before + 2].find(C.Says), std::string::npos) << Lines[Before + 2];
    }
}

TEST_F(ConnectionManager, ConcurrentFirstUseLoadsOnce) {
    constexpr int Threads = 12;
    for (const char* Password : {"right", "wrong"}) {
        WriteConfig(std::string("[DataSource]\nDataSourceType=MySQL\nPassword=") + Password + "\n");
        // The counters belong to the fixture and would otherwise carry over from the "right" round
        // into the "wrong" one.
        Counters.Made = Counters.Destroyed = Counters.Callers = 0;
        // Set before any thread starts; it makes the one load wait until all 12 callers have
        // announced themselves.
        Counters.WaitForCallers = Threads;
        TConnectionManager Manager(Kinds());
        // One slot for each thread, so the results need no lock.
        std::vector<std::shared_ptr<TDataSource_Abstract>> Got(Threads);
        std::atomic<int> Failures{0};
        std::vector<std::thread> Pool;
        for (int I = 0; I < Threads; ++I)
            Pool.emplace_back([&, I] {
                // Announced before the call, not inside it, which is why the fake pauses a little
                // longer after the last one.
                ++Counters.Callers;
                try {
                    Got[I] = Manager.DataSource();
                } catch (const Exception& E) {
                    if (E.Message() == cInvalidDataSourceMessage)
                        ++Failures;
                }
            });
        for (auto& T : Pool)
            T.join();
        // Holds for the wrong password too: callers that waited for a failing load share its
        // failure and don't each try again. Only a call made after that load has ended starts a
        // new one.
        EXPECT_EQ(Counters.Made, 1) << Password;
        if (std::string(Password) == "right") {
            EXPECT_EQ(Failures, 0);
            for (const auto& G : Got)
                EXPECT_EQ(G, Got[0]);
            EXPECT_NE(Got[0], nullptr);
        } else {
            // All 12 threads must get the fixed message; an exception with another text would not
            // be counted.
            EXPECT_EQ(Failures, Threads);
        }
    }
}

// Replacing the data source keeps the old one alive for the connection made from it.
TEST_F(ConnectionManager, ReplacingTheDataSourceNeverFreesOneInUse) {
    WriteConfig("[General]\nDataPath=/srv/data\n; keep me\n[DataSource]\nDataSourceType=MySQL\nUser=old\n"
                "Password=right\n[AccessControl]\nAccessControlType=Other\n");
    TConnectionManager Manager(Kinds());
    // A request's context holds the data source beside the connection it made.
    auto Source = Manager.DataSource();
    auto Connection = Source->CreateConnection();

    // Installs the new source and also rewrites the configuration file; the null arguments bring
    // no storage and no access control.
    Manager.SetDataProviders(Fake("new", "n3w-secret"), nullptr, nullptr);
    // The manager has let go of the old source, but Source still holds it.
    EXPECT_EQ(Counters.Destroyed, 0);
    // Reads through the connection's reference into the old source, so it would touch freed memory
    // had the replacement destroyed it.
    EXPECT_EQ(static_cast<TFakeConnection&>(*Connection).User(), "old");
    EXPECT_EQ(Connection->DatabaseKind(), TDatabaseKind::dkMySQL);
    EXPECT_EQ(static_cast<TFakeDataSource&>(*Manager.DataSource()).FUser, "new");

    // The request ends: its connection, then its data source, and the old source goes.
    Connection.reset();
    // Second on purpose, as the connection refers to the source. This drops the last reference,
    // and the count of 1 is the old source alone, since the new one is still installed.
    Source.reset();
    EXPECT_EQ(Counters.Destroyed, 1);
    // A setter given nothing keeps what is installed.
    const auto Installed = Manager.GetDataSource();
    Manager.SetDataSource(nullptr);
    EXPECT_EQ(Manager.GetDataSource(), Installed);
}

// Requests use connections while another thread keeps replacing the data source.
TEST_F(ConnectionManager, ReplacingUnderLoadFreesNothingInUse) {
    WriteConfig("[DataSource]\nDataSourceType=MySQL\nUser=first\nPassword=right\n");
    TConnectionManager Manager(Kinds());
    std::atomic<int> Used{0};
    std::vector<std::thread> Pool;
    for (int T = 0; T < 4; ++T)
        Pool.emplace_back([&] {
            for (int I = 0; I < 300; ++I) {
                // Source is declared before Connection, so at the end of each round the connection
                // is destroyed first.
                const auto Source = Manager.DataSource();
                const auto Connection = Source->CreateConnection();
                // Gives the replacing thread a chance to swap the source between making the
                // connection and using it.
                std::this_thread::yield();
                // No user name in this test is empty ("first", "user0" to "user299"), so each
                // round must count, giving 4 * 300 = 1200.
                if (!static_cast<TFakeConnection&>(*Connection).User().empty())
                    ++Used;
            }
        });
    Pool.emplace_back([&] {
        for (int I = 0; I < 300; ++I)
            Manager.SetDataSource(Fake("user" + std::to_string(I), "right"));
    });
    for (auto& T : Pool)
        T.join();
    EXPECT_EQ(Used, 4 * 300);
    // One thread does all the replacing, so the last source it set is the one that stays.
    EXPECT_EQ(static_cast<TFakeDataSource&>(*Manager.GetDataSource()).FUser, "user299");
    // Made isn't compared with a fixed number: if the first replacement comes before any reader,
    // the file is never loaded, giving 300 sources, otherwise 301. Either way only the installed
    // one is left.
    EXPECT_EQ(Counters.Destroyed, Counters.Made - 1);
}

TEST_F(ConnectionManager, SaveConfigWritesOurSectionsOwnerOnlyAndLogsNoSecret) {
    // Written with CRLF, a comment line, a section of another owner and all three provider
    // sections, so the comparison below shows what a save keeps and what it replaces.
    WriteConfig("[General]\r\nDataPath=/srv/data\r\n; keep me\r\n[DataSource]\r\nDataSourceType=MySQL\r\nUser=old\r\n"
                "Password=right\r\n[FileStorage]\r\nFileStorageType=S3\r\nPrivateKey=old-key\r\n[AccessControl]\r\n"
                "AccessControlType=Other\r\n");
    ::chmod(ConfigPath().c_str(), 0644);
    TConnectionManager Manager(Kinds());
    Manager.SetDataProviders(Fake("new", "n3w-secret"), nullptr, nullptr);
    // General and its comment survive, with plain line feeds. FileStorage and AccessControl are
    // gone because neither provider is installed at this point, and the old keys go with them.
    EXPECT_EQ(ConfigText(), "[General]\nDataPath=/srv/data\n; keep me\n[DataSource]\nDataSourceType=MySQL\nUser=new\n"
                            "Password=n3w-secret\n");
    struct stat St {};
    ASSERT_EQ(::stat(ConfigPath().c_str(), &St), 0);
    // The file was 0644 before the save, so 0600 shows that the save narrows the rights and
    // doesn't copy them. The mask keeps the permission bits and drops the file type.
    EXPECT_EQ(St.st_mode & 07777, 0600u);

    // Asking for the access control loads it. With its section gone from the file that gives the
    // default kind, which the next save writes out as "None".
    Manager.AccessControlManager();
    Manager.SaveConfig();
    const auto Saved = TIniText::Load(ConfigPath().string());
    EXPECT_EQ(Saved.Read("AccessControl", "AccessControlType"), "None");
    EXPECT_EQ(Saved.Read("General", "DataPath"), "/srv/data");
    EXPECT_EQ(Saved.FindSection("FileStorage"), nullptr);
    EXPECT_FALSE(Logged("n3w-secret"));
    EXPECT_FALSE(Logged("old-key"));

    // Loading afterwards reads what was saved.
    TConnectionManager Reloaded(Kinds());
    // A new manager has nothing installed and must read the file, so the refusal shows that the
    // saved password came back.
    EXPECT_THROW(Reloaded.DataSource(), Exception); // "n3w-secret" is refused by the fake
    EXPECT_FALSE(Logged("n3w-secret"));
}

TEST_F(ConnectionManager, SaveConfigLeavesAFileItCannotReplace) {
    // A directory in the file's place makes the write fail whatever rights the test runs with.
    std::filesystem::create_directory(ConfigPath());
    TConnectionManager Manager(Kinds());
    EXPECT_THROW(Manager.SetDataProviders(Fake("u", "p"), nullptr, nullptr), Exception);
    EXPECT_TRUE(std::filesystem::is_directory(ConfigPath()));
    // The order behind this: the new provider is installed first and the file written after, so a
    // failed save is reported by the exception without undoing the change in memory.
    EXPECT_NE(Manager.GetDataSource(), nullptr); // installed even though the file was not written
}

// The process's manager: one object for every thread, freed by the layer's shut-down.
TEST(ConnectionManagerGlobal, MadeOnceOnFirstUseAndFreedAtShutDown) {
    // The second round shows that the manager can be made again after a shut-down has freed it.
    for (int Round = 0; Round < 2; ++Round) {
        std::vector<TConnectionManager*> Seen(8);
        std::vector<std::thread> Pool;
        // Each thread writes its own element, and the vector isn't resized while they run.
        for (std::size_t I = 0; I < Seen.size(); ++I)
            Pool.emplace_back([&Seen, I] { Seen[I] = &GetConnectionManager(); });
        for (auto& T : Pool)
            T.join();
        for (auto* M : Seen)
            EXPECT_EQ(M, Seen[0]);
        EXPECT_EQ(GetConnectionManager().GetDataSource(), nullptr); // nothing loaded until asked
        // Frees the manager, so the pointers in Seen are compared before this and not used after
        // it.
        FinalizeAPILayer();
    }
    FreeGlobalConfig(); // nothing left to free
}

} // namespace
} // namespace ombrel
