// libOmbrel.so as a web host loads it: ombrel-host on a copy of the catalogue root with its own
// LocalOrrin.ini one folder above, on embedded Firebird, on MariaDB and without a database; and
// the library loaded in a child process to call StartupProc a second time.
#include "HostedSuite.h"
#include "MariaDbServer.h"

#include <ombrel/server/isapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using ombrel::host::testing::HttpGet;
using ombrel::testing::THostedSuite;

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To) {
    for (auto At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
        Text.replace(At, From.size(), To);
    return Text;
}

std::string ReadFolder(const fs::path& Folder) {
    std::string Text;
    if (fs::exists(Folder))
        for (const auto& File : fs::directory_iterator(Folder)) {
            std::ifstream In(File.path());
            Text += std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        }
    return Text;
}

// Each line in turn, each after the one before; the first missing one, or empty.
std::string MissingInOrder(const std::string& Log, const std::vector<std::string>& Lines) {
    std::size_t At = 0;
    for (const auto& Line : Lines) {
        At = Log.find(Line, At);
        if (At == std::string::npos)
            return Line;
        At += Line.size();
    }
    return {};
}

// The health check's answer once it is 200, or after three minutes.
host::testing::THttpReply AwaitReady(int Port) {
    const auto Start = std::chrono::steady_clock::now();
    for (;;) {
        auto Health = HttpGet(Port, "/?cls=health");
        if (Health.Status == 200 || std::chrono::steady_clock::now() - Start >= std::chrono::minutes(3))
            return Health;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

const std::vector<std::string> cStartLines{"XApp Starting...",
                                           "Server cache validated",
                                           "Calling OnStart event handler (ServerMode=Plugin)",
                                           "---- Testing data source connection...",
                                           "---- Testing file storage connection...",
                                           "---- Testing access control connection...",
                                           "OnStart event completed",
                                           "Startup Completed"};
const std::vector<std::string> cStopLines{"Unloading XApp...", "Calling OnShutDown event hander (ServerMode=Plugin)",
                                          "XApp Shutdown Completed."};

// A copy of the built catalogue root below the suite's folder, LocalOrrin.ini beside it.
class CatalogueHosted : public ::testing::Test {
protected:
    CatalogueHosted() : Root(Suite.Dir / "root") {
        fs::copy(OMBREL_CATALOGUE_ROOT, Root, fs::copy_options::recursive);
        fs::create_directories(OMBREL_FB_LOCK_DIR);
        setenv("FIREBIRD_LOCK", OMBREL_FB_LOCK_DIR, 1);
    }

    void WriteConfig(const std::string& Text) const { std::ofstream(Suite.Dir / "LocalOrrin.ini") << Text; }
    int InitDatabase() const {
        const std::string Command = std::string("'") + DBTOOL_PROGRAM + "' --root '" + Root.string() + "' init >'" +
                                    (Suite.Dir / "dbtool.txt").string() + "' 2>&1";
        const int Status = std::system(Command.c_str());
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    }
    ::testing::AssertionResult Start() {
        return Suite.Start(Root, OMBREL_CATALOGUE_LIBRARY, {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
    }
    // The log below the data folder, and what was logged before the data folder was set.
    std::string Log(const fs::path& DataFolder) const {
        return ReadFolder(Root / "Log") + ReadFolder(DataFolder / "logs" / "Ombrel");
    }
    // Starts, checks the start-up and the shut-down lines, and returns the whole log.
    std::string StartAndStop(const fs::path& DataFolder) {
        EXPECT_TRUE(Start());
        EXPECT_EQ(MissingInOrder(Log(DataFolder), cStartLines), "") << Log(DataFolder);
        EXPECT_EQ(Suite.Stop(), 0);
        const std::string Text = Log(DataFolder);
        EXPECT_EQ(MissingInOrder(Text, cStopLines), "") << Text;
        EXPECT_EQ(Text.find("Loading Ombrel"), std::string::npos) << Text; // not running yet at the first load
        EXPECT_EQ(Text.find("FATAL"), std::string::npos) << Text;
        return Text;
    }

    THostedSuite Suite{"catalogue"};
    const fs::path Root;
};

TEST_F(CatalogueHosted, StartsAndStopsOnEmbeddedFirebirdAndNeverSendsPrivateFiles) {
    WriteConfig("[General]\nDataPath=data\n[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\n"
                "User=SYSDBA\nPassword=masterkey\n");
    ASSERT_EQ(InitDatabase(), 0) << ReadFolder(Suite.Dir);
    ASSERT_TRUE(fs::exists(Root / "db" / "catalog.fdb"));
    std::ofstream(Root / "public.txt") << "shown";
    ASSERT_TRUE(Start());
    EXPECT_EQ(HttpGet(Suite.Port, "/public.txt?cls=file").Body, "shown");
    for (const char* Target :
         {"/db/catalog.fdb?cls=file", "/db%2Fcatalog.fdb?cls=file", "/db/.catalog.fdb.serving?cls=file",
          "/_OmbrelResources/Private/Init/Firebird_CreateTables.sql?cls=file",
          "/_OmbrelResources/Private/FirebirdDbTemplate.fdb?cls=file",
          "/_OmbrelResources/Suppliers/Tessaly.so?cls=file", "/_OmbrelResources/Suppliers/Supplier_ODBC.so?cls=file",
          "/../LocalOrrin.ini?cls=file"})
        EXPECT_EQ(HttpGet(Suite.Port, Target).Status, 404) << Target;
    // The health check answers GET (and any other method): its reply allows no one method. It
    // answers 503 until the supplier plug-ins have loaded (30 s after the start), then 200.
    const auto Loading = HttpGet(Suite.Port, "/?cls=health");
    EXPECT_EQ(Loading.Status, 503) << Loading.Body;
    EXPECT_EQ(Loading.Body, "Supplier plug-ins still loading");
    EXPECT_EQ(Loading.Header("Allow"), "");
    const auto Health = AwaitReady(Suite.Port);
    EXPECT_EQ(Health.Status, 200) << Health.Body;
    EXPECT_EQ(Health.Body, "OK");
    EXPECT_EQ(Health.Header("Allow"), "");
    // A relative DataPath lies beside LocalOrrin.ini, not in the host's working folder.
    const std::string Text = StartAndStop(Suite.Dir / "data");
    EXPECT_EQ(Text.find("---- Invalid data source."), std::string::npos) << Text;
    EXPECT_TRUE(fs::is_directory(Suite.Dir / "data" / "cache"));
}

// The marker beside the embedded database: made at start with the host's process id, removed at a
// clean stop. One left behind (a killed host's) makes the next start validate the database before
// it serves, whatever process id it names; one a living host holds makes a second host refuse to
// start; a database that check cannot validate stops the start, and the marker stays.
TEST_F(CatalogueHosted, AMarkerLeftByAnUncleanStopMakesTheStartValidateTheDatabase) {
    // The process id of a killed host: above the largest the kernel gives (4,194,304), so that no
    // process that happens to run here has it.
    const std::string Gone = "4194305";
    WriteConfig("[General]\nDataPath=data\n[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\n"
                "User=SYSDBA\n");
    ASSERT_EQ(InitDatabase(), 0) << ReadFolder(Suite.Dir);
    const fs::path Database = Root / "db" / "catalog.fdb", Marker = Root / "db" / ".catalog.fdb.serving";
    const std::string Noticed = "The last process serving the Firebird database \"" + Database.string() + "\" (" +
                                Gone + ") did not stop cleanly: it is validated before it is served";
    auto MarkerText = [&] {
        std::ifstream In(Marker);
        return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    };
    ASSERT_TRUE(Start());
    EXPECT_EQ(MarkerText(), std::to_string(Suite.Pid()) + "\n");
    EXPECT_EQ(Suite.Stop(), 0);
    EXPECT_FALSE(fs::exists(Marker)) << "a clean stop left the marker";
    EXPECT_EQ(Log(Suite.Dir / "data").find("did not stop cleanly"), std::string::npos);

    std::ofstream(Marker) << Gone << "\n";
    const std::string Text = StartAndStop(Suite.Dir / "data");
    EXPECT_EQ(MissingInOrder(Text, {Noticed,
                                    "The validation of the Firebird database \"" + Database.string() +
                                        "\" after an unclean stop found 0 index page error(s), 0 other error(s)",
                                    "---- Testing data source connection..."}),
              "")
        << Text;
    EXPECT_FALSE(fs::exists(Marker));

    // A marker naming a process that runs (this test's) but that no process holds: the id was
    // taken again after the host that wrote it was killed; still an unclean stop.
    std::ofstream(Marker) << ::getpid() << "\n";
    ASSERT_TRUE(Start());
    EXPECT_EQ(MarkerText(), std::to_string(Suite.Pid()) + "\n");
    EXPECT_NE(Log(Suite.Dir / "data")
                  .find("The last process serving the Firebird database \"" + Database.string() + "\" (" +
                        std::to_string(::getpid()) + ") did not stop cleanly"),
              std::string::npos);

    // A second host on the same configuration, with a port of its own, refuses to start and
    // names the first; the first host's marker stays as it was, so a kill of the first is still
    // noticed at its next start.
    const std::string First = std::to_string(Suite.Pid());
    {
        host::testing::THostProcess Second({"--root", Root.string(), "--port",
                                            std::to_string(host::testing::FreePort()), "--library",
                                            OMBREL_CATALOGUE_LIBRARY},
                                           {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
        EXPECT_EQ(Second.WaitExit(), 1) << Second.Output();
        EXPECT_NE(Second.Output().find("The process " + First + " serves the Firebird database \"" + Database.string() +
                                       "\""),
                  std::string::npos)
            << Second.Output();
    }
    EXPECT_EQ(MarkerText(), First + "\n");
    // Its database still answers its health check, which says so also while the plug-ins load.
    const auto Health = HttpGet(Suite.Port, "/?cls=health");
    EXPECT_TRUE((Health.Status == 200 && Health.Body == "OK") ||
                (Health.Status == 503 && Health.Body == "Supplier plug-ins still loading"))
        << Health.Status << " " << Health.Body;
    // The refusal's lines are the second host's, not the next start's.
    fs::remove_all(Root / "Log");
    fs::remove_all(Suite.Dir / "data" / "logs");
    ::kill(Suite.Pid(), SIGKILL);
    Suite.Stop();
    const std::string Again = StartAndStop(Suite.Dir / "data");
    EXPECT_NE(Again.find("The last process serving the Firebird database \"" + Database.string() + "\" (" + First +
                         ") did not stop cleanly"),
              std::string::npos)
        << Again;
    EXPECT_FALSE(fs::exists(Marker));

    // Not a database: the start stops with the engine's reason, and the next start checks again.
    fs::rename(Database, Suite.Dir / "catalog.fdb");
    std::ofstream(Database) << std::string(20000, 'x');
    std::ofstream(Marker) << Gone << "\n";
    host::testing::THostProcess Host(
        {"--root", Root.string(), "--port", std::to_string(Suite.Port), "--library", OMBREL_CATALOGUE_LIBRARY},
        {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
    EXPECT_EQ(Host.WaitExit(), 1) << Host.Output();
    EXPECT_NE(
        Log(Suite.Dir / "data")
            .find("FATAL Could not validate the Firebird database \"" + Database.string() + "\": ISC ERROR CODE:"),
        std::string::npos)
        << Log(Suite.Dir / "data");
    EXPECT_EQ(MarkerText(), Gone + "\n");
}

// The supplier system is bound while the library loads: a missing Tessaly.so, a file that is no
// library and one lacking an export (the one nothing calls) each stop the start with their
// message and exit code 1; with the stub plug-in beside it the library starts.
TEST_F(CatalogueHosted, TheSupplierSystemIsBoundAtLoadOrTheStartStops) {
    WriteConfig("[General]\nDataPath=data\n[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\n"
                "User=SYSDBA\n");
    ASSERT_EQ(InitDatabase(), 0) << ReadFolder(Suite.Dir);
    const fs::path Library = Root / "_OmbrelResources" / "Suppliers" / "Tessaly.so";
    const fs::path Saved = Suite.Dir / "Tessaly.so";
    fs::copy_file(Library, Saved);
    struct Case {
        const char* What;
        std::function<void()> Lay;
        std::string Message;
    };
    const std::vector<Case> Cases{
        {"missing", [&] { fs::remove(Library); }, "Tessaly.so is missing"},
        {"no library", [&] { std::ofstream(Library) << "not a library"; },
         "Could not load Tessaly.so from " + Library.string()},
        {"export 15 missing",
         [&] { fs::copy_file(TESSALY_WITHOUT_DIR "/15/Tessaly.so", Library, fs::copy_options::overwrite_existing); },
         "Tessaly.so - failed to get address for \"Suppliers_Initialize_SearchSupplierByMyKeyword\" method"}};
    for (const Case& C : Cases) {
        C.Lay();
        host::testing::THostProcess Host(
            {"--root", Root.string(), "--port", std::to_string(Suite.Port), "--library", OMBREL_CATALOGUE_LIBRARY},
            {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
        EXPECT_EQ(Host.WaitExit(), 1) << C.What << ": " << Host.Output();
        EXPECT_NE(Host.Output().find(C.Message), std::string::npos) << C.What << ": " << Host.Output();
        EXPECT_NE(Log(Suite.Dir / "data")
                      .find("FATAL Module _RT_Supplier_Procs failed to start: EYRQException - " + C.Message),
                  std::string::npos)
            << C.What;
    }
    // The log names the path tried and the loader's error.
    EXPECT_NE(Log(Suite.Dir / "data").find("failed: " + Library.string() + ": file too short"), std::string::npos)
        << Log(Suite.Dir / "data");
    fs::remove_all(Root / "Log");
    fs::remove_all(Suite.Dir / "data" / "logs");
    fs::copy_file(Saved, Library, fs::copy_options::overwrite_existing);
    fs::copy_file(STUB_PLUGIN, Library.parent_path() / "Supplier_Stub.so");
    StartAndStop(Suite.Dir / "data");
}

TEST_F(CatalogueHosted, StartsAndStopsOnMariaDb) {
    std::string Why;
    auto Server = test::TMariaDbServer::Create(Why);
    if (!Server)
        GTEST_SKIP() << Why;
    WriteConfig("[General]\nDataPath=" + (Suite.Dir / "mariadb-data").string() +
                "\n[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() + "\nUser=" + Server->User() +
                "\nPassword=" + Server->Password() + "\nDatabaseName=" + Server->Database() + "\n");
    ASSERT_EQ(InitDatabase(), 0) << ReadFolder(Suite.Dir);
    const std::string Text = StartAndStop(Suite.Dir / "mariadb-data");
    EXPECT_EQ(Text.find("---- Invalid data source."), std::string::npos) << Text;
    EXPECT_EQ(Text.find(Server->Password()), std::string::npos) << "the password reached the log";
}

// A start that cannot serve stops: ombrel-host exits 1 with the cause on standard error, and the
// log holds it, naming the file, the key or the line. An empty DataPath puts logs and cache beside
// LocalOrrin.ini (never at the file-system root) also then.
TEST_F(CatalogueHosted, StartMistakesStopTheHostNamingTheCause) {
    const fs::path Ini = Suite.Dir / "LocalOrrin.ini", Database = Root / "db" / "catalog.fdb";
    const std::string Firebird = "[General]\nDataPath=\n[DataSource]\nDataSourceType=Firebird\n"
                                 "DatabaseFile=db/catalog.fdb\nUser=SYSDBA\n";
    WriteConfig(Firebird);
    ASSERT_EQ(InitDatabase(), 0) << ReadFolder(Suite.Dir);
    fs::rename(Database, Suite.Dir / "catalog.fdb");
    const std::string Named = "the database file \"" + Database.string() + "\"";
    const std::string Key = "DatabaseFile of [DataSource] in " + Ini.string() + ":5";
    struct Case {
        const char* What;
        std::optional<std::string> Config; // none: no LocalOrrin.ini
        std::function<void()> Lay;         // lays the database file
        std::string Cause;
    };
    const auto Good = [&] { fs::copy_file(Suite.Dir / "catalog.fdb", Database); };
    const std::vector<Case> Cases{
        {"no LocalOrrin.ini", std::nullopt, Good, "The configuration file \"" + Ini.string() + "\" does not exist"},
        {"DataSourceType misspelt", ReplaceAll(Firebird, "=Firebird", "=Firebrid"), Good,
         "No data source: DataSourceType \"Firebrid\" is no kind of data source"},
        {"no DataSourceType", std::string("[General]\nDataPath=\n"), Good, "No data source: DataSourceType is not set"},
        {"an unknown section", Firebird + "[DataSorce]\nUser=SYSDBA\n", Good,
         Ini.string() + ":7: unknown section [DataSorce]"},
        {"an unknown key", ReplaceAll(Firebird, "User=", "Usr="), Good,
         Ini.string() + ":6: unknown key \"Usr\" in section [DataSource]"},
        {"a line that is no entry", ReplaceAll(Firebird, "DataPath=", "DataPath"), Good,
         Ini.string() + ":2: not a \"name=value\" line: \"DataPath\""},
        {"an entry before any section", "DataPath=\n" + Firebird, Good,
         Ini.string() + ":1: the entry \"DataPath\" comes before any section"},
        {"no database file", Firebird, [] {}, "No data source: " + Named + " does not exist (" + Key + ")"},
        {"a folder in its place", Firebird, [&] { fs::create_directories(Database); },
         "No data source: " + Named + " is a folder (" + Key + ")"},
        {"an empty file", Firebird, [&] { std::ofstream{Database}; }, "No data source: "},
        {"a file that is no database", Firebird, [&] { std::ofstream(Database) << std::string(20000, 'x'); },
         "No data source: "},
        // Permissions bind every user but root.
        {"an unreadable file", Firebird,
         [&] {
             Good();
             fs::permissions(Database, fs::perms::none);
         },
         "No data source: " + Named + " cannot be read and written by the user the catalogue runs as"},
        {"a read-only database folder", Firebird,
         [&] {
             Good();
             fs::permissions(Database.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
         },
         "No data source: the folder \"" + Database.parent_path().string() +
             "\" of the database file cannot be written by the user the catalogue runs as"},
    };
    for (const Case& C : Cases) {
        if (C.Cause.find("the user the catalogue runs as") != std::string::npos && ::geteuid() == 0) {
            std::printf("[ skipped  ] %s: root passes every permission\n", C.What);
            continue;
        }
        fs::remove_all(Suite.Dir / "logs");
        fs::remove_all(Suite.Dir / "cache");
        fs::remove_all(Root / "Log");
        fs::remove(Ini);
        fs::remove_all(Database);
        if (C.Config)
            WriteConfig(*C.Config);
        C.Lay();
        host::testing::THostProcess Host(
            {"--root", Root.string(), "--port", std::to_string(Suite.Port), "--library", OMBREL_CATALOGUE_LIBRARY},
            {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
        EXPECT_EQ(Host.WaitExit(), 1) << C.What << ": " << Host.Output();
        EXPECT_NE(Host.Output().find("ombrel-host: the application failed to start: " + C.Cause), std::string::npos)
            << C.What << ": " << Host.Output();
        const std::string Text = Log(Suite.Dir);
        EXPECT_NE(Text.find("FATAL " + C.Cause), std::string::npos) << C.What << ": " << Text;
        EXPECT_EQ(Text.find("OnStart event completed"), std::string::npos) << C.What << ": " << Text;
        EXPECT_TRUE(fs::is_directory(Suite.Dir / "cache")) << C.What;
        // The engine's answer names the file and its key.
        if (C.Cause == "No data source: ") {
            EXPECT_NE(Text.find("(" + Named + ", " + Key + ")"), std::string::npos) << C.What << ": " << Text;
        }
        // A start that failed let go of the database: the next start has no unclean stop to check.
        EXPECT_FALSE(fs::exists(Root / "db" / ".catalog.fdb.serving")) << C.What;
        fs::permissions(Database.parent_path(), fs::perms::owner_all);
    }
    // The faults of a configuration are logged each with its line, at error level.
    WriteConfig(ReplaceAll(ReplaceAll(Firebird, "User=", "Usr="), "DataPath=", "DataPath") + "[Nope]\n");
    fs::remove_all(Database);
    Good();
    host::testing::THostProcess Host(
        {"--root", Root.string(), "--port", std::to_string(Suite.Port), "--library", OMBREL_CATALOGUE_LIBRARY},
        {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
    EXPECT_EQ(Host.WaitExit(), 1) << Host.Output();
    EXPECT_NE(Host.Output().find(":2: not a \"name=value\" line: \"DataPath\" (and 2 more, see the log)"),
              std::string::npos)
        << Host.Output();
    const std::string Text = Log(Suite.Dir);
    for (const std::string Line :
         {":2: not a \"name=value\" line", ":6: unknown key \"Usr\"", ":7: unknown section [Nope]"})
        EXPECT_NE(Text.find("ERROR " + Ini.string() + Line), std::string::npos) << Line << "\n" << Text;
}

// A database server that nothing answers for is waited for a bounded time, logged, then the start
// stops with the client's reason.
TEST_F(CatalogueHosted, ADatabaseServerThatDoesNotAnswerIsWaitedForThenStopsTheStart) {
    WriteConfig("[General]\nDataPath=data\n[DataSource]\nDataSourceType=MySQL\nDBLocation=127.0.0.1:" +
                std::to_string(host::testing::FreePort()) + "\nUser=cat\nPassword=x\nDatabaseName=cat\n");
    const auto Start = std::chrono::steady_clock::now();
    host::testing::THostProcess Host(
        {"--root", Root.string(), "--port", std::to_string(Suite.Port), "--library", OMBREL_CATALOGUE_LIBRARY});
    EXPECT_EQ(Host.WaitExit(), 1) << Host.Output();
    EXPECT_GE(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
    EXPECT_NE(Host.Output().find("ombrel-host: the application failed to start: No data source: The database does "
                                 "not answer at the moment"),
              std::string::npos)
        << Host.Output();
    const std::string Text = Log(Suite.Dir / "data");
    EXPECT_NE(Text.find("Can't connect to"), std::string::npos) << Text;
    EXPECT_NE(Text.find("The database server does not answer yet ("), std::string::npos) << Text;
    EXPECT_NE(Text.find("): the start waits up to 20 s for it"), std::string::npos) << Text;
}

// With a wrong password for MariaDB the start stops, with the server's answer and the file.
TEST_F(CatalogueHosted, AWrongMariaDbPasswordStopsTheStart) {
    std::string Why;
    auto Server = test::TMariaDbServer::Create(Why);
    if (!Server)
        GTEST_SKIP() << Why;
    WriteConfig("[General]\nDataPath=data\n[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() +
                "\nUser=" + Server->User() + "\nPassword=not-" + Server->Password() +
                "\nDatabaseName=" + Server->Database() + "\n");
    host::testing::THostProcess Host(
        {"--root", Root.string(), "--port", std::to_string(Suite.Port), "--library", OMBREL_CATALOGUE_LIBRARY});
    EXPECT_EQ(Host.WaitExit(), 1) << Host.Output();
    EXPECT_NE(
        Host.Output().find("ombrel-host: the application failed to start: No data source: Access denied for user"),
        std::string::npos)
        << Host.Output();
    EXPECT_NE(Log(Suite.Dir / "data").find("ERROR Data source connection failed: Access denied"), std::string::npos)
        << Log(Suite.Dir / "data");
    EXPECT_EQ(Host.Output().find(Server->Password()), std::string::npos) << "the password reached the output";
}

// StartupProc again after a successful start writes its two lines and changes nothing.
TEST_F(CatalogueHosted, ASecondStartupProcOnlyWritesItsTwoLines) {
    WriteConfig("[General]\nDataPath=data\n[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\n"
                "User=SYSDBA\n");
    ASSERT_EQ(InitDatabase(), 0) << ReadFolder(Suite.Dir);
    EXPECT_EXIT(
        {
            setenv("OMBREL_ROOT_DIRECTORY", Root.c_str(), 1);
            void* Library = dlopen(OMBREL_CATALOGUE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
            auto Startup = reinterpret_cast<void (*)()>(Library ? dlsym(Library, "StartupProc") : nullptr);
            auto Shutdown = reinterpret_cast<void (*)()>(Library ? dlsym(Library, "ShutdownProc") : nullptr);
            auto Version =
                reinterpret_cast<PFN_GETEXTENSIONVERSION>(Library ? dlsym(Library, "GetExtensionVersion") : nullptr);
            HSE_VERSION_INFO Info{};
            if (!Startup || !Shutdown || !Version || !Version(&Info))
                std::_Exit(1);
            Startup();
            if (!Version(&Info))
                std::_Exit(2);
            Shutdown();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string Text = Log(Suite.Dir / "data");
    EXPECT_EQ(MissingInOrder(Text, cStartLines), "") << Text;
    EXPECT_EQ(MissingInOrder(Text, {"Startup Completed", "Loading Ombrel [version 2018.1.0.2]...", "Startup Completed",
                                    "Unloading XApp...", "XApp Shutdown Completed."}),
              "")
        << Text;
    // The application ran once: one start, one start handler.
    auto Count = [&Text](const std::string& Line) {
        std::size_t N = 0;
        for (auto At = Text.find(Line); At != std::string::npos; At = Text.find(Line, At + 1))
            ++N;
        return N;
    };
    EXPECT_EQ(Count("XApp Starting..."), 1u) << Text;
    EXPECT_EQ(Count("Calling OnStart event handler"), 1u) << Text;
    EXPECT_EQ(Count("Loading Ombrel"), 1u) << Text;
}

} // namespace
} // namespace ombrel
