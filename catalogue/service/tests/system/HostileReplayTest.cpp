// The held hostile inputs (hostile/*.txt) replayed through the catalogue as users meet it:
// ombrel-host on embedded Firebird and Apache on MariaDB, each with StubA and the database
// supplier, signed in and anonymous. Each request gets its refusal or its documented answer; no
// reply carries the payloads' script unescaped; the canary rows, the supplier's parts database
// and the root's files outside its log, cache and upload folders stay as they were; no proxy
// reaches the unlisted listener; the catalogue still answers at the end.
#include "CatalogueRoad.h"
#include "HostileCases.h"
#include "HostProcess.h"
#include "ProxyTrap.h"
#include "SystemSecrets.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace ombrel::system::testing {
namespace {

namespace fs = std::filesystem;
using host::testing::THttpReply;

// Builds the request by hand, so target and body go out byte for byte as the case gives them. A
// failed exchange comes back as a reply with the exception's text as its body and the status left
// at its default, which the replay reads as "no answer" when it is 0.
THttpReply Send(int Port, const std::string& Method, const std::string& Target, const std::string& ContentType,
                const std::string& Body) {
    std::string Raw = Method + " " + Target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!ContentType.empty())
        Raw += "Content-Type: " + ContentType + "\r\n";
    // The length counts bytes, so a body with NULs from \0 escapes is announced in full, and a
    // POST with an empty body still announces 0.
    if (Method != "GET")
        Raw += "Content-Length: " + std::to_string(Body.size()) + "\r\n";
    Raw += "\r\n" + Body;
    // Turning the exception into a value lets the replay report one failed case by its label and
    // go on with the rest.
    try {
        return host::testing::HttpRequest(Port, Raw);
    } catch (const std::exception& E) {
        THttpReply None;
        None.Body = E.what();
        return None;
    }
}

// The method's name travels in the query and its arguments as the JSON body. A failed request, a
// body that is not JSON and JSON other than an object all end as an empty object, which Succeeded
// reports as a failure, so callers need no check of their own. The HTTP status is not looked at.
boost::json::object CallJSON(int Port, const std::string& Method, const boost::json::object& Body) {
    const THttpReply Reply =
        Send(Port, "POST", "/?cls=json&jsonmethod=" + Method, "application/json", boost::json::serialize(Body));
    boost::system::error_code Error;
    boost::json::value Value = boost::json::parse(Reply.Body, Error);
    return !Error && Value.is_object() ? Value.as_object() : boost::json::object{};
}

// How a missing database file in Folder is refused on the road: the Apache road started by root
// serves from children running as nobody, who cannot tell a missing file from one behind a folder
// closed to others (a checkout only root may enter).
std::string MissingFileAnswer(const std::string& RoadName, const fs::path& Folder) {
    bool OpenToOthers = true;
    // Climbs from Folder to the last folder below the root: /a/b is checked as /a/b, then /a. One
    // folder without the search bit for others is enough to hide all below it; a folder that
    // cannot be examined leaves the answer as it is.
    for (fs::path Above = Folder; Above.has_relative_path(); Above = Above.parent_path()) {
        struct stat Status {};
        if (::stat(Above.c_str(), &Status) == 0 && (Status.st_mode & S_IXOTH) == 0)
            OpenToOthers = false;
    }
    // All three conditions must hold for the first text. With a folder of mode 0700 on the way, an
    // Apache road started by root expects "cannot be read by the user", while host-firebird
    // expects "does not exist." in the same place.
    return RoadName.starts_with("apache") && ::geteuid() == 0 && !OpenToOthers ? "cannot be read by the user"
                                                                               : "does not exist.";
}

// A reply without MethodResult or Success counts as failed, which covers the empty object CallJSON
// gives for an unusable answer.
bool Succeeded(const boost::json::object& Reply) {
    const auto* Result = Reply.if_contains("MethodResult");
    return Result && Result->is_object() && Result->as_object().contains("Success") &&
           Result->as_object().at("Success") == 1;
}

// Every record the administrator can read of the entities that hold the canary rows and of the
// suppliers, by GUID.
std::map<std::string, std::string> DumpRecords(int Port, const std::string& Session) {
    // Keys are the entity's name, a blank and the GUID, so equal GUIDs of two entities stay apart
    // and the test can cut the GUID off a key again. Values are whole serialized records: a change
    // to a single field makes the text differ.
    std::map<std::string, std::string> Records;
    for (const char* Plural : {"CAT_MOrganizations", "CAT_MItemCategories", "CAT_MItems", "CAT_SOrganizations",
                               "CAT_MOrganizationSynonyms", "CAT_SupplierOptions", "CAT_Suppliers"}) {
        boost::json::object Reply = CallJSON(Port, std::string("Get") + Plural, {{"SessionID", Session}});
        // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and this
        // function has to return the map. After a failure the other entities are still read.
        EXPECT_TRUE(Succeeded(Reply)) << Plural << ": " << boost::json::serialize(Reply).substr(0, 400);
        if (const auto* List = Reply.if_contains("Records"); List && List->is_array())
            for (const auto& Record : List->as_array())
                Records[std::string(Plural) + " " + std::string(Record.as_object().at("GUID").as_string())] =
                    boost::json::serialize(Record);
    }
    return Records;
}

// Binary mode keeps each byte, so equal strings mean equal files. A file that cannot be opened
// reads as empty.
std::string FileText(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

// The root's files and their contents, without its log, cache and upload folders.
std::map<std::string, std::string> RootFiles(const fs::path& Root) {
    std::map<std::string, std::string> Files;
    for (auto It = fs::recursive_directory_iterator(Root); It != fs::recursive_directory_iterator(); ++It) {
        const std::string Name = It->path().filename().string();
        // Depth 0 limits the exception to folders directly in the root: Root/cache is left out,
        // but a folder named cache further down is still compared.
        if (It->is_directory() && It.depth() == 0 &&
            (Name == "Log" || Name == "logs" || Name == "cache" || Name.ends_with("Uploads"))) {
            // Has to come before the loop's increment, which would otherwise enter the folder;
            // continue still runs that increment.
            It.disable_recursion_pending();
            continue;
        }
        if (It->is_regular_file())
            Files[fs::relative(It->path(), Root).string()] = FileText(It->path());
    }
    return Files;
}

// Files named like the traversal payloads, anywhere below Dir but in an upload folder.
std::vector<std::string> EscapedFiles(const fs::path& Dir) {
    std::vector<std::string> Found;
    std::error_code Error;
    // Folders this process may not enter are skipped and errors go into Error, so the walk does
    // not throw. Only the direct parent's name excuses a file: one in a subfolder of an upload
    // folder is still reported.
    for (auto It = fs::recursive_directory_iterator(Dir, fs::directory_options::skip_permission_denied, Error);
         !Error && It != fs::recursive_directory_iterator(); It.increment(Error))
        if (It->path().filename().string().find("escape-ombrel") != std::string::npos &&
            It->path().parent_path().filename().string().find("Uploads") == std::string::npos)
            Found.push_back(It->path().string());
    return Found;
}

// Runs SQL on the MariaDB server of scripts/services as its user (the password on a pipe); the output.
std::string MariaDb(const fs::path& State, const std::string& SQL) {
    // The SQL goes to the client as its input from a file, so quotes in it need no escaping for
    // the shell. The temporary stream is closed at the end of the statement, before the client
    // reads the file. Each call overwrites the same file, so calls on one state folder must not
    // overlap.
    const fs::path Script = State / "statement.sql";
    std::ofstream(Script, std::ios::trunc) << SQL;
    std::string Output;
    // The command relies on source and <( ), so it needs a shell such as bash. Batch output
    // without column names leaves bare rows, which Dump can compare as text.
    RunShell(
        "source '" + (SourceDir() / "build/services/mariadb.env").string() +
            "' && mariadb --defaults-extra-file=<(printf '[client]\\nuser=%s\\npassword=%s\\n' \"$MARIADB_USER\" "
            "\"$MARIADB_PASSWORD\") --host=\"$MARIADB_HOST\" --port=\"$MARIADB_PORT\" --batch --skip-column-names <'" +
            Script.string() + "'",
        Output);
    return Output;
}

// The database supplier's parts: the sample database on SQLite, or a copy of it in a MariaDB
// database read with the server's account. The options carry a password: on SQLite one of their
// own in the link (the driver ignores it), on MariaDB the server's. The copy is dropped at the end.
class TSupplierParts {
public:
    // The sample is made for both roads, because the options file that is adapted here comes from
    // it. The object must exist before the suppliers are set up, as that step is given the path of
    // the rewritten file.
    TSupplierParts(const fs::path& State, bool OnMariaDb) : FState(State) {
        std::string Output;
        EXPECT_EQ(RunShell("'" + (SourceDir() / "odbcsupplier/demo/make-sample").string() + "' '" +
                               (State / "parts").string() + "'",
                           Output),
                  0)
            << Output;
        std::string Options = FileText(State / "parts" / "odbc.options");
        // The two positions enclose the connection string's line without its line break, so the
        // insertion below lands at the end of the link and the replacement leaves the following
        // lines alone.
        const auto LinkStart = Options.find("ConnectionString=");
        const auto LinkEnd = Options.find('\n', LinkStart);
        if (!OnMariaDb) {
            Options.insert(LinkEnd, std::string(";PWD=") + cOdbcOptionsPassword);
        } else {
            // A name set here also marks the parts as living on MariaDB: Dump and the destructor
            // choose by whether it is empty.
            FDatabase = "system_parts";
            // Dropping first clears a copy left by a run that ended before its destructor.
            MariaDb(State, "DROP DATABASE IF EXISTS " + FDatabase + "; CREATE DATABASE " + FDatabase + "; USE " +
                               FDatabase + ";\n" + FileText(SourceDir() / "odbcsupplier/demo/sample-parts.sql"));
            RunShell(
                "source '" + (SourceDir() / "build/services/mariadb.env").string() +
                    "' && printf 'PORT=%s;UID=%s;PWD=%s' \"$MARIADB_PORT\" \"$MARIADB_USER\" \"$MARIADB_PASSWORD\"",
                Output);
            Options.replace(LinkStart, LinkEnd - LinkStart,
                            "ConnectionString=DRIVER={MariaDB Unicode};SERVER=127.0.0.1;DATABASE=" + FDatabase + ";" +
                                Output);
            // MariaDB quotes identifiers with backticks by default. The counts 11 and 12 are the
            // lengths of the searched texts, key, equals sign and quote, so only those are
            // exchanged. Each position is searched anew because the replacements before it shift
            // the text.
            Options.replace(Options.find("LeftQuote=\""), 11, "LeftQuote=`");
            Options.replace(Options.find("RightQuote=\""), 12, "RightQuote=`");
        }
        std::ofstream(OptionsFile(), std::ios::trunc) << Options;
    }
    ~TSupplierParts() {
        if (!FDatabase.empty())
            MariaDb(FState, "DROP DATABASE IF EXISTS " + FDatabase);
    }
    fs::path OptionsFile() const { return FState / "parts" / "odbc.options"; }
    // Every part as stored.
    std::string Dump() const {
        // On SQLite the file's bytes are compared, so even a write that leaves the rows alike
        // would show. On MariaDB the rows are compared, sorted so that the server's reading order
        // does not matter.
        return FDatabase.empty() ? FileText(FState / "parts" / "parts.db")
                                 : MariaDb(FState, "SELECT * FROM " + FDatabase + ".Parts ORDER BY StockCode");
    }

private:
    fs::path FState;
    std::string FDatabase;
};

class HostileReplay : public ::testing::TestWithParam<const char*> {};

// Works in four steps whose order matters: start the road with its suppliers and sessions, add the
// canary rows, take snapshots of records, root files and parts, then replay the cases and compare.
// Setup done after a snapshot would show up as a change made by a case.
TEST_P(HostileReplay, EveryHeldInputIsRefusedOrAnsweredAndChangesNothing) {
    const std::string RoadName = GetParam();
    const bool OnMariaDb = RoadName != "host-firebird";
    if (OnMariaDb && !fs::exists(SourceDir() / "build/services/mariadb.env"))
        GTEST_SKIP() << "no MariaDB server (scripts/services start)";
    const fs::path State = FreshStateFolder("hostile-" + RoadName);
    WriteTestUserSeed(State / "users.ini");
    TIdentityStandIn Identity(State / "identity-services", State / "users.ini");
    ASSERT_TRUE(Identity.Start());
    // A fresh catalogue database: the hostile upserts of an earlier run would be found again.
    std::vector<std::string> Options{"--plugin", (BuildDir() / "suppliers/Supplier_Stub.so").string(), "--identity",
                                     Identity.Url()};
    if (OnMariaDb) {
        MariaDb(State, "DROP DATABASE IF EXISTS system_hostile");
        Options.insert(Options.end(), {"--database", "system_hostile"});
    }
    TCatalogueRoad Road(RoadName, State);
    ASSERT_TRUE(Road.Start(Options));
    const TSupplierParts Parts(State, OnMariaDb);
    ASSERT_TRUE(
        Road.SetUpSuppliers({"--stub", "StubA=" + (SourceDir() / "tools/tessaly-cli/samples/stuba.options").string(),
                             "--odbc", Parts.OptionsFile().string()}));
    // The user administers nothing: another organisation's primary administrator.
    const std::string Session = Road.SignIn(cTestUser, cTestPassword);
    ASSERT_FALSE(Session.empty());
    RecordIssuedSession(Session);
    const std::string AdminSession = Road.SignIn();
    ASSERT_FALSE(AdminSession.empty());
    RecordIssuedSession(AdminSession);
    const int Port = Road.Port();
    const fs::path Root = Road.Env("CATALOGUE_ROOT");

    // Canary rows: a part with its manufacturer and category, and a supplier organisation.
    boost::json::object Canary = CallJSON(Port, "UpsertCAT_ManufacturedItem",
                                          {{"SessionID", Session},
                                           {"ManufacturerHRID", "CANARY-MAKER"},
                                           {"ManufacturerName", "Canary Maker"},
                                           {"Category1Name", "Canary Category"},
                                           {"ItemSKU", "CANARY-SKU-1"},
                                           {"ItemDescription", "canary part"}});
    ASSERT_TRUE(Succeeded(Canary)) << boost::json::serialize(Canary);
    ASSERT_TRUE(Succeeded(CallJSON(
        Port, "UpsertCAT_SOrganization",
        {{"SessionID", Session}, {"Item", {{"GUID", ""}, {"HRID", "CANARY-SUPPLIER"}, {"Name", "Canary Supplier"}}}})));
    const std::map<std::string, std::string> RecordsBefore = DumpRecords(Port, AdminSession);
    ASSERT_FALSE(RecordsBefore.empty());
    std::string Supplier;
    // Takes the first supplier in key order, the one with the lowest GUID, which may be the
    // database supplier itself.
    for (const auto& [Key, Record] : RecordsBefore)
        if (Key.starts_with("CAT_Suppliers ") && Supplier.empty())
            Supplier = Key.substr(std::string_view("CAT_Suppliers ").size());
    ASSERT_FALSE(Supplier.empty());
    // The database supplier and its options row, whose text holds a password.
    std::string OdbcSupplier, OdbcOptions;
    // The search in the serialized text works because Boost.JSON writes no blanks around the
    // colon.
    for (const auto& [Key, Record] : RecordsBefore)
        if (Key.starts_with("CAT_Suppliers ") && Record.find("\"Name\":\"ODBC\"") != std::string::npos)
            OdbcSupplier = Key.substr(std::string_view("CAT_Suppliers ").size());
    // Finds the options row through the supplier's GUID, so it must follow the loop above. Without
    // a database supplier nothing matches, and the one assertion below covers both values.
    for (const auto& [Key, Record] : RecordsBefore)
        if (Key.starts_with("CAT_SupplierOptions ") && !OdbcSupplier.empty() &&
            Record.find("\"SupplierGUID\":\"" + OdbcSupplier + "\"") != std::string::npos)
            OdbcOptions = Key.substr(std::string_view("CAT_SupplierOptions ").size());
    ASSERT_FALSE(OdbcOptions.empty());
    const std::map<std::string, std::string> FilesBefore = RootFiles(Root);
    const std::string PartsBefore = Parts.Dump();
    // Proves that the dump really holds parts; two empty dumps would also compare equal at the
    // end.
    ASSERT_NE(PartsBefore.find("LM358DR"), std::string::npos);

    TProxyTrap Trap;
    std::vector<fs::path> Files;
    for (const auto& Entry : fs::directory_iterator(OMBREL_HOSTILE_DIR))
        Files.push_back(Entry.path());
    // Directory order is unspecified, and all cases run against one catalogue, so sorting keeps
    // their sequence the same from run to run.
    std::sort(Files.begin(), Files.end());
    ASSERT_FALSE(Files.empty());
    const std::map<std::string, std::string> Trapped{{"TRAP", "127.0.0.1:" + std::to_string(Trap.Port())},
                                                     {"TRAP_PORT", std::to_string(Trap.Port())},
                                                     {"FOLDER", State.string()},
                                                     {"SUPPLIER", Supplier},
                                                     {"ODBC_SUPPLIER", OdbcSupplier},
                                                     {"ODBC_OPTIONS", OdbcOptions},
                                                     {"MISSING_FILE", MissingFileAnswer(RoadName, State)}};
    for (const fs::path& File : Files) {
        const std::vector<THostileCase> Cases = ReadHostileCases(File);
        for (const THostileCase& Case : Cases)
            for (const std::string Who : {"user", "admin", "anon"}) {
                // A "both" case runs twice, as user and as anon; the other kinds run once, for the
                // caller they name.
                if (Case.Who != Who && !(Case.Who == "both" && Who != "admin"))
                    continue;
                std::map<std::string, std::string> Values = Trapped;
                Values["SESSION"] = Who == "user" ? Session : Who == "admin" ? AdminSession : "";
                const THttpReply Reply = Send(Port, Case.Method, Substitute(Case.Target, Values), Case.ContentType,
                                              Substitute(Case.Body, Values));
                // Uses the target before substitution, so the label shows ${SESSION} by name and
                // not the session's value.
                const std::string Label = Case.Where + " (" + Who + ") " + Case.Method + " " + Case.Target;
                EXPECT_NE(Reply.Status, 0) << Label << ": no answer: " << Reply.Body;
                // A server error fails the case whatever its expected answer says.
                EXPECT_LT(Reply.Status, 500) << Label << ": " << Reply.Body.substr(0, 600);
                // The case is copied because its expected texts need this caller's values, while
                // the next caller starts again from the unsubstituted ones.
                THostileCase Expecting = Case;
                for (std::string& Expected : Expecting.Expected)
                    Expected = Substitute(Expected, Values);
                EXPECT_EQ(CheckExpected(Expecting, Reply.Status, Reply.Body), "")
                    << Label << ": status " << Reply.Status << ": " << Reply.Body.substr(0, 600);
                EXPECT_EQ(UnescapedScript(Reply.Body), "") << Label << ": " << Reply.Body.substr(0, 600);
                for (const auto& [Name, Value] : Reply.Headers)
                    EXPECT_EQ(UnescapedScript(Value), "") << Label << ": header " << Name;
            }
    }

    // Counted over the whole replay, so a failure does not name the case; the text the listener
    // received helps to find it.
    EXPECT_EQ(Trap.Connections(), 0) << "a proxy reached the unlisted listener: " << Trap.Received();
    EXPECT_TRUE(Succeeded(CallJSON(Port, "GetCAT_Suppliers", {}))) << "the catalogue no longer answers";
    const std::map<std::string, std::string> RecordsAfter = DumpRecords(Port, AdminSession);
    // Only records from before the replay are compared. Cases may add records of their own without
    // failing here.
    for (const auto& [Key, Record] : RecordsBefore) {
        const auto After = RecordsAfter.find(Key);
        if (After == RecordsAfter.end())
            ADD_FAILURE() << "record gone: " << Key << " " << Record;
        else
            EXPECT_EQ(After->second, Record) << Key;
    }
    const std::map<std::string, std::string> FilesAfter = RootFiles(Root);
    for (const auto& [Name, Text] : FilesBefore)
        EXPECT_TRUE(FilesAfter.contains(Name) && FilesAfter.at(Name) == Text) << "changed or gone: " << Name;
    // Files, unlike records, are compared in both directions, so a new file in the root also fails
    // unless it lies in one of the folders RootFiles leaves out.
    for (const auto& [Name, Text] : FilesAfter)
        EXPECT_TRUE(FilesBefore.contains(Name)) << "written into the root: " << Name;
    EXPECT_EQ(EscapedFiles(State), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "escape-ombrel.txt"));
    EXPECT_FALSE(fs::exists(State / "hostile-made.db")) << "the connection check made a database file";
    EXPECT_EQ(Parts.Dump(), PartsBefore) << "the supplier's parts database changed";
}

INSTANTIATE_TEST_SUITE_P(Roads, HostileReplay, ::testing::Values("host-firebird", "apache-mariadb"),
                         [](const auto& Info) {
                             std::string Name = Info.param;
                             // gtest allows only letters, digits and underscores in these names,
                             // so host-firebird becomes host_firebird.
                             std::replace(Name.begin(), Name.end(), '-', '_');
                             return Name;
                         });

} // namespace
} // namespace ombrel::system_test
