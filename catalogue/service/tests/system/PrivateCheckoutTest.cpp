// The README's Apache roads run as root from a checkout in a folder only root may enter (as one in
// /root, mode 0700 on Debian): Apache's children and the stand-alone application serve as nobody,
// who cannot enter it. Each road ends in a priced part or a served page, or says in one line what
// to do. The by-hand Apache lines are run as the README prints them.
#include "CatalogueRoad.h"
#include <HostProcess.h>
#include <TestPorts.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;

// A folder only root may enter holding links to the checkout and its build, as a checkout in
// root's home folder is seen by other users.
struct TPrivateCheckout {
    explicit TPrivateCheckout(const std::string& Name) : Folder(FreshStateFolder(Name)) {
        // The links below are reached through this folder, so mode 0700 shuts other users out of
        // Checkout() and Build() even where the targets themselves are open to them.
        chmod(Folder.c_str(), 0700);
        fs::create_directory_symlink(SourceDir(), Folder / "checkout");
        fs::create_directory_symlink(BuildDir(), Folder / "build");
    }
    fs::path Folder;
    fs::path Checkout() const { return Folder / "checkout"; }
    fs::path Build() const { return Folder / "build"; }
};

// A value that is no object, a missing key and a value that is no string all give an empty string,
// so callers need only one check.
std::string Text(const boost::json::value& Value, const char* Key) {
    const auto* Found = Value.is_object() ? Value.as_object().if_contains(Key) : nullptr;
    return Found && Found->is_string() ? std::string(Found->as_string()) : std::string();
}

// Counts distinct names, not records: two records of StubA and one of ODBC give 2. A reply without
// a Records array gives 0, which the waiting loop takes as not priced yet.
std::size_t SuppliersPriced(const boost::json::value& Details) {
    std::set<std::string> Names;
    if (const auto* Records = Details.is_object() ? Details.as_object().if_contains("Records") : nullptr;
        Records && Records->is_array())
        for (const auto& Record : Records->as_array())
            Names.insert(Text(Record, "SItemSupplierName"));
    return Names.size();
}

TEST(PrivateCheckout, TheApacheRoadPricesAPartFromBothSuppliers) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only root's checkout is closed to Apache's children";
    if (!fs::exists(SourceDir() / "build/services/mariadb.env"))
        GTEST_SKIP() << "no MariaDB server (scripts/services start)";
    const TPrivateCheckout Checkout("private-apache");
    const fs::path State = Checkout.Folder / "many";
    std::string Output;
    // Later steps name odbc.options and parts.db in the folder given here, so the sample has to be
    // made before the suppliers are set up.
    ASSERT_EQ(RunShell("cd " + QuotedArgument(Checkout.Checkout().string()) + " && odbcsupplier/demo/make-sample " +
                           QuotedArgument(State.string()),
                       Output),
              0)
        << Output;
    TIdentityStandIn StandIn(Checkout.Folder / "services");
    ASSERT_TRUE(StandIn.Start());
    TCatalogueRoad Road("apache-mariadb", State);
    ASSERT_TRUE(Road.Start({"--build", Checkout.Build().string(), "--plugin",
                            (Checkout.Build() / "suppliers/Supplier_Stub.so").string(), "--identity", StandIn.Url(),
                            "--fresh", "--database", "private_checkout"}));
    ASSERT_TRUE(Road.SetUpSuppliers(
        {"--stub", "StubA=" + (Checkout.Checkout() / "tools/tessaly-cli/samples/stuba.options").string(), "--odbc",
         (State / "odbc.options").string()}));

    const std::string Session = Road.SignIn();
    ASSERT_FALSE(Session.empty());
    // The sample database where the options name it: Apache's child cannot read it, and says so.
    const boost::json::value Check =
        Road.JSON("ValidateDBConnection",
                  {{"SessionID", Session}, {"ConnStr", "DRIVER={SQLite3};Database=" + (State / "parts.db").string()}});
    // The message is compared whole, so it must name the file, the user and the cause; a bare
    // error passed on from the driver would fail here.
    EXPECT_EQ(Text(Check, "Message"), "The database file \"" + (State / "parts.db").string() +
                                          "\" cannot be read by the user \"nobody\" the catalogue runs as (it or a "
                                          "folder above it is closed to that user).");

    const boost::json::value Added = Road.JSON("UpsertCAT_ManufacturedItem", {{"SessionID", Session},
                                                                              {"ManufacturerHRID", "TI"},
                                                                              {"ManufacturerName", "Texas Instruments"},
                                                                              {"Category1Name", "Amplifiers"},
                                                                              {"ItemSKU", "LM358DR"}});
    const std::string Part = Text(Added, "Guid");
    ASSERT_FALSE(Part.empty()) << boost::json::serialize(Added);
    // Both suppliers' next refresh passes price it, within about a minute; three minutes at most.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    // Each pass overwrites the count, so a single reply has to show both suppliers; one priced
    // supplier seen twice stays at 1.
    std::size_t Priced = 0;
    while (Priced < 2 && std::chrono::steady_clock::now() < Until) {
        Priced = SuppliersPriced(
            Road.JSON("GETCAT_PricingDetails", {{"SessionID", Session}, {"MItemGUIDs", boost::json::array{Part}}}));
        if (Priced < 2)
            std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    EXPECT_EQ(Priced, 2u) << "StubA and ODBC did not both price LM358DR; the logs: " << Road.Env("CATALOGUE_LOGS");
    EXPECT_EQ(Road.Stop(), 0);
}

TEST(PrivateCheckout, ServeStandaloneServesAPageOrSaysWhatToDo) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only as root does nobody serve the stand-alone sample";
    const TPrivateCheckout Checkout("private-standalone");
    const fs::path Script = Checkout.Checkout() / "framework/documents/sample-root/serve-standalone";
    const int Port = host::testing::FreePort();
    // Both runs below share the port: RunShell gives the first one's exit status, so that run is
    // over before the second starts.
    const std::vector<std::string> Common = {"--build", Checkout.Build().string(), "--port", std::to_string(Port)};

    // A state inside the closed folder: one line saying what to do, nothing served.
    std::string Output;
    std::string Command = QuotedArgument(Script.string());
    for (const std::string& Argument : Common)
        Command += " " + QuotedArgument(Argument);
    // Exit status 1 together with the text below makes sure that the script stopped for this
    // reason and not for another failure.
    EXPECT_EQ(RunShell(Command + " --state " + QuotedArgument((Checkout.Folder / "standalone").string()), Output), 1);
    EXPECT_NE(Output.find("serve-standalone: nobody, who serves as root's stand-in, cannot enter " +
                          (Checkout.Folder / "standalone").string()),
              std::string::npos)
        << Output;

    // A state every user may enter: the page is served.
    const TServedFolder State(Checkout.Folder / "open");
    std::vector<std::string> Arguments = Common;
    Arguments.insert(Arguments.end(), {"--state", State.Path().string()});
    TScriptProcess Served(Script, Arguments);
    ASSERT_TRUE(Served.WaitFor("serve-standalone: the sample root", 60)) << Served.Output();
    host::testing::THttpReply Reply;
    const auto Until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    // The script's line does not prove that the server answers yet, so the page is asked for every
    // half second until it comes with 200 or two minutes are over.
    while (Reply.Status != 200 && std::chrono::steady_clock::now() < Until) {
        try {
            Reply = host::testing::HttpRequest(
                Port, "GET /Parts?cls=form HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        } catch (const std::exception&) {
            // A connection that fails counts as no reply yet. The reset also drops an earlier
            // try's status and body, so the checks below never judge an old reply.
            Reply = {};
        }
        if (Reply.Status != 200)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    EXPECT_EQ(Reply.Status, 200) << Served.Output();
    // Status 200 alone could come with another page; the Parts element shows that the form itself
    // was rendered.
    EXPECT_NE(Reply.Body.find("<div id=\"Parts\""), std::string::npos) << Reply.Body.substr(0, 400);
    Served.Signal(SIGINT);
    EXPECT_EQ(Served.Wait(60), 0) << Served.Output();
}

TEST(PrivateCheckout, TheByHandApacheSnippetAnswersAWebMethod) {
    if (geteuid() != 0)
        GTEST_SKIP() << "only as root do Apache's children serve as nobody";
    const TPrivateCheckout Checkout("private-snippet");
    // A checkout whose build folder is the build under test.
    const fs::path Tree = Checkout.Folder / "tree";
    fs::create_directory(Tree);
    fs::create_directory_symlink(SourceDir() / "hosts", Tree / "hosts");
    fs::create_directory_symlink(Checkout.Build(), Tree / "build");

    const std::string Port = std::to_string(host::testing::FreePort());
    std::string Snippet = ReadmeLines("s=$(mktemp -d /tmp/ombrel-manual-", "/usr/sbin/apache2 -f");
    ASSERT_FALSE(Snippet.empty()) << "the README's by-hand Apache lines are gone";
    // Every 8090 is replaced, so Apache listens on the same free port that the loop and the
    // request below use.
    Snippet = std::regex_replace(Snippet, std::regex("8090"), Port);
    // With TMPDIR set to /var/tmp, for example, /tmp/ombrel-manual- becomes
    // /var/tmp/ombrel-manual-.
    Snippet = std::regex_replace(Snippet, std::regex("/tmp/"), fs::temp_directory_path().string() + "/");
    // With exec, Apache takes the place of bash and keeps its process id, so the SIGTERM and the
    // exit status at the end are Apache's own and not the shell's.
    Snippet = std::regex_replace(Snippet, std::regex("/usr/sbin/apache2 -f"), "exec /usr/sbin/apache2 -f");
    TScriptProcess Apache("/bin/bash", {"-c", "cd " + QuotedArgument(Tree.string()) + " && " + Snippet});
    ASSERT_TRUE(Apache.WaitFor("ombrel-manual-", 30)) << Apache.Output();
    // The first line printed is the folder mktemp made, so it can be read only after the wait
    // above has seen its name.
    const fs::path Served = Apache.Output().substr(0, Apache.Output().find('\n'));
    struct TRemoved {
        fs::path Folder;
        // Runs on an early return from a failed ASSERT too. The error code keeps remove_all from
        // throwing out of a destructor.
        ~TRemoved() {
            std::error_code Ignored;
            fs::remove_all(Folder, Ignored);
        }
    } Removed{Served};

    // Searched for with the README's own port; 8090 gives way to the free port only in the text
    // found.
    std::string Curl = ReadmeLines("curl -X POST 'http://127.0.0.1:8090/?cls=json&jsonmethod=DummyWebMethod'",
                                   "jsonmethod=DummyWebMethod");
    ASSERT_FALSE(Curl.empty()) << "the README's request to the by-hand Apache is gone";
    Curl = std::regex_replace(Curl, std::regex("8090"), Port);
    // The option -s silences curl's progress meter, since the answer is compared with exactly {}
    // below.
    Curl = std::regex_replace(Curl, std::regex("^curl "), "curl -s ");
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The request is sent only once, so it waits for the port. A timeout is not reported here:
    // curl then fails and its exit status shows it.
    while (!host::testing::PortListening(std::stoi(Port)) && std::chrono::steady_clock::now() < Until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string Answer;
    EXPECT_EQ(RunShell(Curl, Answer, 120), 0) << Answer;
    EXPECT_EQ(Answer, "{}") << Apache.Output();
    Apache.Signal(SIGTERM);
    // Removed deletes the folder after this wait, when Apache has ended and no longer uses it.
    EXPECT_EQ(Apache.Wait(60), 0) << Apache.Output();
}

} // namespace
} // namespace ombrel::system::testing
