// catalogue-road.sh itself: what it refuses (with the reason and exit code 1, nothing started;
// node URLs that would change the balancer's configuration among them), the engine's gate set in
// LocalOrrin.ini, a second start in a folder whose catalogue runs, a stop that finds the catalogue
// without road.env, and a refused sign-in that does not repeat the password; the road on a
// Firebird server stores and reads through that server.
#include "CatalogueRoad.h"
#include "ClientCalls.h"
#include "OwnServices.h"

#include <fstream>
#include <sstream>
#include <signal.h>
#include <unistd.h>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

// The script with these arguments: its exit code and output.
int Road(const std::string& Arguments, std::string& Output) {
    // Arguments goes to bash unquoted, so each caller carries its own quoting. A script still
    // running after 120 seconds gives -1, which the checks for 1 do not accept.
    return RunShell("'" + RoadScript().string() + "' " + Arguments, Output, 120);
}

TEST(CatalogueRoadScript, RefusesWhatItCannotServeAndStopsWhatItStarted) {
    const fs::path State = FreshStateFolder("road-script");
    TIdentityStandIn StandIn(State / "services");
    ASSERT_TRUE(StandIn.Start());
    // A MariaDB address nobody serves: the name check comes before any connection.
    const fs::path NoServer = State / "no-server.env";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // script reads it.
    std::ofstream(NoServer) << "MARIADB_HOST=127.0.0.1\nMARIADB_PORT=1\nMARIADB_USER=u\nMARIADB_PASSWORD=p\n";
    const std::string Folder = "'" + (State / "refused").string() + "'";
    const std::string Identity = " --identity '" + StandIn.Url() + "'";
    struct Case {
        std::string Arguments, Reason;
    };
    // Reason is a part of the expected output. The single quotes in Arguments keep bash from
    // expanding $(touch pwned), so the script receives it as text and Reason expects it back
    // unexpanded. Values with a line break, such as 4 followed by [Security], would add a line of
    // their own if written to a configuration file. The case of the missing --uploads folder
    // expects another reason when the test does not run as root.
    const std::vector<Case> Cases{
        {"start nowhere " + Folder + Identity, "unknown road nowhere"},
        {"start host-firebird " + Folder + Identity + " --bogus", "unknown option --bogus"},
        {"start host-firebird " + Folder + Identity + " --build /nonexistent", "no build folder /nonexistent"},
        {"start host-mariadb " + Folder + Identity + " --mariadb-env /nonexistent", "no MariaDB server"},
        {"start host-fbserver " + Folder + Identity + " --firebird-env /nonexistent", "no Firebird server"},
        {"start host-mariadb " + Folder + Identity + " --mariadb-env '" + NoServer.string() +
             "' --database 'x`; DROP DATABASE y; -- '",
         "letters, digits and _ only"},
        {"start host-firebird " + Folder + Identity + " --plugin /nonexistent.so", "no plug-in /nonexistent.so"},
        {"start apache-mariadb " + Folder + Identity + " --threads 'x[$(touch pwned)]'",
         "--threads x[$(touch pwned)]: a number"},
        {"start host-firebird " + Folder + Identity + " --threads 0", "--threads 0: a number"},
        {"start host-firebird " + Folder + Identity + " --s3-env /nonexistent", "no s3rver.env /nonexistent"},
        {"start host-mariadb " + Folder + Identity + " --engine-requests 4",
         "--engine-requests serves the embedded Firebird road only"},
        {"start host-firebird " + Folder + Identity + " --engine-requests '4\n[Security]'", "--engine-requests 4"},
        {"start host-firebird " + Folder + Identity + " --engine-requests -1", "--engine-requests -1: a number"},
        {"start host-firebird " + Folder + Identity + " --trusted-proxy '127.0.0.1\n[Security]'",
         "--trusted-proxy 127.0.0.1"},
        {"start host-firebird " + Folder + Identity + " --trusted-proxy '10.0.0.1;10.0.0.2'",
         "--trusted-proxy 10.0.0.1;10.0.0.2: an IPv4 or IPv6 address"},
        {"start apache-mariadb " + Folder + Identity + " --uploads /tmp", "--uploads serves ombrel-host roads only"},
        {"start host-firebird " + Folder + Identity + " --uploads /nonexistent",
         geteuid() == 0 ? "no folder /nonexistent" : "--uploads mounts a folder: run as root"},
        {"balance " + Folder, "no node URL given"},
        {"balance " + Folder + " ftp://127.0.0.1:1", "unknown option ftp://127.0.0.1:1"},
        {"balance " + Folder + " --threads 'x[$(touch pwned)]' http://127.0.0.1:1",
         "--threads x[$(touch pwned)]: a number"},
        {"balance " + Folder + " 'http://127.0.0.1:1\" retry=0\nProxyPass / http://elsewhere/'",
         "node URL http://127.0.0.1:1\" retry=0"},
        {"balance " + Folder + " 'http://127.0.0.1:1/$(touch pwned)'", "node URL http://127.0.0.1:1/$(touch pwned)"},
        {"suppliers " + Folder + " --stub StubA=/nonexistent", "no catalogue started"},
        {"signin " + Folder, "no catalogue started"},
        {"whatever", "usage: catalogue-road.sh"}};
    for (const Case& C : Cases) {
        std::string Output;
        EXPECT_EQ(Road(C.Arguments, Output), 1) << C.Arguments << ": " << Output;
        EXPECT_NE(Output.find(C.Reason), std::string::npos) << C.Arguments << ": " << Output;
        // The cases share one folder, so a road.env written by one also fails those after it; the
        // first failure names the case to look at.
        EXPECT_FALSE(fs::exists(State / "refused" / "road.env")) << C.Arguments;
    }

    // The engine's gate set in LocalOrrin.ini beside a limit already there, on the first start
    // and again on the next; the trusted proxies at the end of [Security].
    TCatalogueRoad Catalogue("host-firebird", State / "served");
    ASSERT_TRUE(Catalogue.Start({"--identity", StandIn.Url(), "--engine-requests", "3"}));
    ASSERT_EQ(Catalogue.Stop(), 0);
    {
        // Appending puts the line into the last section, which the check below expects to be
        // [Limits]. The inner block closes the stream, so the line is in the file before the
        // second start.
        std::ofstream Ini(State / "served" / "LocalOrrin.ini", std::ios::app);
        Ini << "QueryTimeLimit=7\n";
    }
    ASSERT_TRUE(Catalogue.Start({"--identity", StandIn.Url(), "--engine-requests", "5", "--trusted-proxy", "127.0.0.1",
                                 "--trusted-proxy", "::1"}));
    std::stringstream Ini;
    Ini << std::ifstream(State / "served" / "LocalOrrin.ini").rdbuf();
    // One string spans the end of [Security] and the limits, so the order counts: both
    // --trusted-proxy values joined by a semicolon, the limit added by hand kept, and
    // EngineRequests=5 after it in place of the earlier 3.
    EXPECT_NE(Ini.str().find("\nTrustedProxies=127.0.0.1;::1\n[Limits]\nQueryTimeLimit=7\nEngineRequests=5\n"),
              std::string::npos)
        << Ini.str();
    EXPECT_EQ(Ini.str().find("EngineRequests=3"), std::string::npos) << Ini.str();
    const int Pid = std::stoi(Catalogue.Env("CATALOGUE_PID"));
    std::string Output;
    EXPECT_EQ(Road("start host-firebird '" + (State / "served").string() + "'" + Identity, Output), 1);
    EXPECT_NE(Output.find("a catalogue already runs in"), std::string::npos) << Output;
    // Road overwrites Output, so the two checks below see the output of this sign-in alone.
    EXPECT_EQ(Road("signin '" + (State / "served").string() + "' demo Wr0ng-Pa55word", Output), 1);
    EXPECT_NE(Output.find("ISLogin refused"), std::string::npos) << Output;
    EXPECT_EQ(Output.find("Wr0ng-Pa55word"), std::string::npos) << Output;
    // With a catalogue running, the script gets past the "no catalogue started" refusal seen above
    // and reaches the check of the options file.
    EXPECT_EQ(Road("suppliers '" + (State / "served").string() + "' --stub StubA=/nonexistent", Output), 1);
    EXPECT_NE(Output.find("no options file /nonexistent"), std::string::npos) << Output;
    // Without road.env (a start interrupted before writing it) the stop still finds the host.
    fs::remove(State / "served" / "road.env");
    EXPECT_EQ(Catalogue.Stop(), 0);
    EXPECT_NE(kill(Pid, 0), 0) << "the catalogue is still there";
    // Port still answers without road.env, because Catalogue holds the values it read at the start
    // in memory.
    EXPECT_FALSE(Listening(Catalogue.Port()));
}

// Whether one of the process's open files is File.
bool HoldsOpen(int Pid, const fs::path& File) {
    // Entries of /proc/PID/fd are links to the open files, so File must be the absolute path the
    // kernel reports. With the error code, a folder that cannot be read or a descriptor closed
    // meanwhile counts as no match, so a process that is gone gives false too.
    std::error_code Error;
    for (const auto& Entry : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", Error))
        if (fs::read_symlink(Entry.path(), Error) == File)
            return true;
    return false;
}

TEST(CatalogueRoadScript, ServesFromTheFirebirdServer) {
    const fs::path State = FreshStateFolder("road-fbserver");
    TIdentityStandIn StandIn(State / "identity");
    ASSERT_TRUE(StandIn.Start());
    TOwnServices Server(State / "services", "firebird");
    ASSERT_TRUE(Server.Start());
    // Declared last, so destroyed first: when an ASSERT leaves the test early, the catalogue is
    // stopped before the objects for the services it uses go.
    TCatalogueRoad Catalogue("host-fbserver", State / "road");
    ASSERT_TRUE(Catalogue.Start({"--identity", StandIn.Url(), "--firebird-env", Server.EnvFile("firebird").string()}));
    const std::string Session = Catalogue.SignIn();
    ASSERT_FALSE(Session.empty());

    const TAnswer Added = Call(Catalogue, "UpsertCAT_ManufacturedItem",
                               {{"SessionID", Session},
                                {"ManufacturerHRID", "TI"},
                                {"Category1Name", "Amplifiers"},
                                {"ItemSKU", "FBSERVER-1"}});
    EXPECT_EQ(Added.Success, 1) << Added.Message;
    // The test began with a fresh folder, so the filter is expected to find the item just added
    // and nothing else.
    const TAnswer Read = Call(Catalogue, "GetCAT_MItems", {{"SessionID", Session}, {"Filter", "SKU = 'FBSERVER-1'"}});
    ASSERT_EQ(Read.Success, 1) << Read.Message;
    EXPECT_EQ(Read.Body.at("Records").as_array().size(), 1u);
    // The server holds the database file, the host does not.
    const fs::path Database = Catalogue.Env("CATALOGUE_DATABASE");
    std::ifstream ServerPid(State / "services" / "firebird" / "firebird.pid");
    // Stays 0 when the pid file is missing or holds no number; /proc has no entry 0, so the first
    // check below then fails instead of looking at some other process.
    int Pid = 0;
    ServerPid >> Pid;
    EXPECT_TRUE(HoldsOpen(Pid, Database)) << Database;
    EXPECT_FALSE(HoldsOpen(std::stoi(Catalogue.Env("CATALOGUE_PID")), Database)) << Database;
    EXPECT_EQ(Catalogue.Stop(), 0);
}

} // namespace
} // namespace ombrel::system::testing
