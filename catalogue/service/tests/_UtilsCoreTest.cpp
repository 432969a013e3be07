// The checks of the database supplier's options: connection strings against the SQLite and
// MariaDB ODBC drivers registered with unixODBC (a data source file of the test's own), the
// keys the server refuses, bounded logins, and options texts with their table and field maps.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <ombrel/runtime/FacadeText.h>
#include <ombrel/catalogue/SupplierSystemOwners.h>
#include "_UtilsCore.h"

#include "FakeSupplierSystem.h"
#include "LogCapture.h"
#include "TestDatabases.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// The password that must not turn up in any message. Some cases further down spell the same text
// out inside their literals, so a change here has to be made there too, or their searches for it
// stop proving anything.
constexpr const char* cSecret = "S3cretPw";

// The search goes on behind the inserted text, so a replacement that contains From is not replaced
// again. From must not be empty: an empty text is found at every position and the loop would not
// end.
std::string Replaced(std::string Text, const std::string& From, const std::string& To) {
    for (std::size_t At = Text.find(From); At != std::string::npos; At = Text.find(From, At + To.size()))
        Text.replace(At, From.size(), To);
    return Text;
}

// The connection string of a test database without its leading "DRIVER=<library path>;".
std::string WithoutDriver(const std::string& ConnectionString) {
    // With "DRIVER=/lib/x.so;Database=/tmp/a.db" the result is "Database=/tmp/a.db". Without a
    // semicolon, find gives npos, npos + 1 wraps to 0 and the whole string comes back.
    return ConnectionString.substr(ConnectionString.find(';') + 1);
}

// A database of one kind as the cases see it: its registered driver, the driver's library, the
// keys after the driver and a data source defined for it.
struct TTarget {
    // The name as registered, without braces; the cases add braces themselves and also try it in
    // upper case.
    std::string Driver;
    std::string Library;
    // Holds no DRIVER key, because the cases put their own driver in front of it.
    std::string Args;
    // Has to be defined through TDataSources before the cases run, since two of them connect by
    // this name alone.
    std::string DataSource;
};

// A user data source file of the test's own (ODBCINI), written before the first ODBC call.
class TDataSources {
public:
    // The process id in the folder name keeps test processes running side by side from writing to
    // each other's data source file.
    TDataSources() : Dir(fs::temp_directory_path() / ("validation-odbc-" + std::to_string(::getpid()))) {
        fs::create_directories(Dir);
        // The last argument 1 replaces an ODBCINI already set in the environment, so a data source
        // file of the user's own has no effect on the cases.
        setenv("ODBCINI", (Dir / "odbc.ini").c_str(), 1);
    }
    ~TDataSources() {
        std::error_code Error;
        fs::remove_all(Dir, Error);
    }
    // Appends one section, so sources defined by different tests stand in the file together.
    // "SERVER=a;PORT=1" becomes the two lines "SERVER=a" and "PORT=1" under the Driver line. The
    // stream closes on return, so the section is on file before the caller connects.
    void Define(const std::string& Name, const std::string& Driver, const std::string& Args) {
        std::ofstream Ini(Dir / "odbc.ini", std::ios::app);
        Ini << "[" << Name << "]\nDriver=" << Driver << "\n";
        for (const std::string& Key : Split(Args))
            Ini << Key << "\n";
    }
    const fs::path Dir;

private:
    // Cuts at every semicolon and drops empty pieces. Braces and quotes mean nothing here, so a
    // value that itself holds a semicolon would be torn in two.
    static std::vector<std::string> Split(const std::string& Args) {
        std::vector<std::string> Out;
        std::size_t Start = 0;
        while (Start < Args.size()) {
            // The min turns npos into the text's length, which makes the last piece end there. For
            // "A=1;;B=2" the pieces are found at 0 to 3, 4 to 4 (empty, dropped) and 5 to 8; Start
            // then becomes 9 and the loop ends.
            std::size_t End = std::min(Args.find(';', Start), Args.size());
            if (End > Start)
                Out.push_back(Args.substr(Start, End - Start));
            Start = End + 1;
        }
        return Out;
    }
};

// The SQLite database's file, which the checks open only when it exists (an empty file is an
// empty database), may be opened while this lives.
struct TAllowedFolder {
    // Opening in append mode creates the file when there is none and leaves the content of an
    // existing one alone. The folder list then holds just the database's own folder.
    explicit TAllowedFolder(const quillon::test::SqliteDatabase& Database) {
        std::ofstream(Database.Path(), std::ios::app).close();
        SetODBCFileFolders({fs::path(Database.Path()).parent_path().string()});
    }
    // Sets an empty list and not the one in force before, so two of these must not overlap: the
    // first to go would withdraw the folder of the other.
    ~TAllowedFolder() { SetODBCFileFolders({}); }
};

// The first call creates the folder and sets ODBCINI, which is why tests call this as their first
// statement even when they define nothing. The object is held by a plain pointer and is not
// destroyed at exit, so the data source file stays in place while other statics go.
TDataSources& Sources() {
    static TDataSources* const Instance = new TDataSources;
    return *Instance;
}

// One connection string and its answer. "{drv}", "{lib}", "{args}", "{dsn}" and "{dir}" are
// replaced per database; an empty Message means the check passes.
struct TConnectionCase {
    const char* Name;
    const char* Text;
    // Looked for as a part of the answer, so a fragment such as "is a library path" is enough.
    const char* Message;
};

// Doubled braces are a placeholder inside ODBC's own braces: "DRIVER={{drv}}" becomes
// "DRIVER={SQLite3}". The hidden-key cases fix that keys count inside braced and quoted values
// too: "PWD={x;LoadExt=...;}" is refused for LoadExt, although a reader that honours the braces
// sees only a password. Likewise a second DRIVER is checked although the first one is acceptable.
// Every refusal listed here must come from the keys alone, as the runner demands the same message
// from the key check.
const TConnectionCase cConnectionCases[] = {
    {"registered driver", "DRIVER={drv};{args}", ""},
    {"registered driver in braces", "DRIVER={{drv}};{args}", ""},
    {"registered driver in other case", "driver={DRV};{args}", ""},
    {"unknown driver", "DRIVER=NoSuchDriver;{args}", "The ODBC driver \"NoSuchDriver\" is not installed."},
    {"driver path", "DRIVER={lib};{args}",
     "The ODBC driver \"{lib}\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
    {"driver path in braces", "DRIVER={{lib}};{args}", "is a library path"},
    {"defined data source", "DSN={dsn}", ""},
    {"undefined data source", "DSN=NoSuchSource;{args}", "The ODBC data source \"NoSuchSource\" is not defined."},
    {"neither driver nor data source", "{args}", "The connection string key \"DRIVER\" or \"DSN\" is missing."},
    {"empty", "", "The connection string key \"DRIVER\" or \"DSN\" is missing."},
    {"file data source", "FILEDSN={dir}/x.dsn;{args}", "The connection string key \"FILEDSN\" is not accepted."},
    {"saved file", "DRIVER={drv};{args};SAVEFILE={dir}/saved.dsn",
     "The connection string key \"SAVEFILE\" is not accepted."},
    {"SQLite extension", "DRIVER={drv};{args};LoadExt={dir}/ext.so",
     "The connection string key \"LoadExt\" is not accepted."},
    {"SQLite trace file", "DRIVER={drv};{args};tracefile={dir}/trace.txt",
     "The connection string key \"tracefile\" is not accepted."},
    {"MariaDB plug-in folder", "DRIVER={drv};{args};PLUGIN_DIR={dir}",
     "The connection string key \"PLUGIN_DIR\" is not accepted."},
    {"MariaDB option files", "DRIVER={drv};{args};USE_MYCNF=1",
     "The connection string key \"USE_MYCNF\" is not accepted."},
    {"MariaDB option bit for option files", "DRIVER={drv};{args};OPTION=65539",
     "The connection string key \"OPTION\" is not accepted."},
    {"key hidden in a braced value", "DRIVER={drv};{args};PWD={x;LoadExt={dir}/ext.so;}",
     "The connection string key \"LoadExt\" is not accepted."},
    {"driver hidden in a quoted value", "DRIVER={drv};{args};UID=\"u;DRIVER={lib};\"",
     "The ODBC driver \"{lib}\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
    {"second driver", "DRIVER={drv};DRIVER={lib};{args}",
     "The ODBC driver \"{lib}\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
    {"ADO form", "Provider=MSDASQL.1;Persist Security Info=False;Extended Properties=\"DRIVER={drv};{args}\"", ""},
    {"ADO form over a data source", "Provider=MSDASQL;Data Source={dsn}", ""},
    {"ADO form hiding a driver path", "Provider=MSDASQL;Extended Properties=\"DRIVER={lib};{args}\"",
     "The ODBC driver \"{lib}\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
    {"ADO form of another provider",
     "Provider=SQLOLEDB;Data Source=x;Password="
     "S3cretPw",
     "The provider \"SQLOLEDB\" is not available; give an ODBC connection string"},
    {"unbalanced braces", "DRIVER={{drv};{args}", "is not installed."},
};

// Runs the whole table against one database. The target's data source must be defined by then,
// otherwise the cases that name it are refused as undefined.
void RunConnectionCases(const TTarget& Target) {
    for (const TConnectionCase& Case : cConnectionCases) {
        std::string Text = Case.Text;
        std::string Expected = Case.Message;
        // The same pairs go over the expected message, so "{lib}" in it becomes the path used in
        // the text. The pairs apply in turn, and since the search minds letter case, "{DRV}" and
        // "{drv}" stay two different placeholders.
        for (auto [From, To] : {std::pair<std::string, std::string>{"{drv}", Target.Driver},
                                {"{DRV}", UpperCase(Target.Driver)},
                                {"{lib}", Target.Library},
                                {"{args}", Target.Args},
                                {"{dsn}", Target.DataSource},
                                {"{dir}", Sources().Dir.string()}}) {
            Text = Replaced(Text, From, To);
            Expected = Replaced(Expected, From, To);
        }
        SCOPED_TRACE(std::string(Case.Name) + ": " + Text);
        // Starts with a text no check gives, so a passing check that forgets to clear the message
        // is noticed.
        std::string Message = "stale";
        const bool Opened = ValidateODBCConnection(Text, Message, {.loginSeconds = 5, .querySeconds = 5});
        if (Expected.empty()) {
            EXPECT_TRUE(Opened) << Message;
            EXPECT_EQ(Message, "");
        } else {
            EXPECT_FALSE(Opened);
            EXPECT_NE(Message.find(Expected), std::string::npos) << Message;
            // The key check on its own must refuse with the very same text. A case that fails only
            // once the driver tries to connect would therefore break here and does not belong in
            // the table.
            std::string KeysMessage;
            EXPECT_FALSE(CheckODBCConnectionKeys(Text, KeysMessage));
            EXPECT_EQ(KeysMessage, Message);
        }
        EXPECT_EQ(Message.find(cSecret), std::string::npos) << Message;
    }
    // Refused keys wrote nothing and read nothing.
    EXPECT_FALSE(fs::exists(Sources().Dir / "saved.dsn"));
    EXPECT_FALSE(fs::exists(Sources().Dir / "trace.txt"));
}

TEST(ODBCConnectionValidation, SqliteCasesOpenOrRefuse) {
    Sources();
    quillon::test::SqliteDatabase Database;
    const TAllowedFolder Allowed(Database);
    // The added PWD gives the search for the secret something to find in the SQLite cases; those
    // expected to open must do so with it in the string.
    const TTarget Target{"SQLite3", quillon::test::SqliteDriverPath(),
                         WithoutDriver(Database.ConnectionString()) + ";PWD=" + cSecret, "ValidationSqlite"};
    // Defined without the added password, and before the run, because the data source cases look
    // it up in the file.
    Sources().Define(Target.DataSource, Target.Driver, WithoutDriver(Database.ConnectionString()));
    RunConnectionCases(Target);
}

TEST(ODBCConnectionValidation, MariaDbCasesOpenOrRefuseAndHideThePassword) {
    Sources();
    std::string Why;
    auto Database = quillon::test::MariaDbDatabase::Create(&Why);
    if (!Database)
        GTEST_SKIP() << Why;
    const std::string Args = WithoutDriver(Database->ConnectionString());
    const TTarget Target{"MariaDB Unicode", quillon::test::MariaDbDriverPath(), Args, "ValidationMariaDb"};
    // In the data source file the login keys are written as USER and PASSWORD instead of UID and
    // PWD; the other keys go in as they are.
    Sources().Define(Target.DataSource, Target.Driver, Replaced(Replaced(Args, "UID=", "USER="), "PWD=", "PASSWORD="));
    RunConnectionCases(Target);

    // A wrong password: the driver's own text, without the password.
    std::string Message;
    // Replaces the key together with its value, so the same characters elsewhere in the string,
    // such as in the database name, stay as they are. The driver is given by name, because the
    // test database's own string starts with a library path, which is refused.
    const std::string Wrong =
        "DRIVER={MariaDB Unicode};" + Replaced(Args, "PWD=" + Database->Password(), std::string("PWD=") + cSecret);
    EXPECT_FALSE(ValidateODBCConnection(Wrong, Message));
    // The server's refusal proves that the login was really tried. Only then does the next line
    // say something about how a driver's text is passed on.
    EXPECT_NE(Message.find("Access denied"), std::string::npos) << Message;
    EXPECT_EQ(Message.find(cSecret), std::string::npos) << Message;
}

TEST(ODBCConnectionValidation, ASilentServerFailsWithinTheLoginTimeOut) {
    Sources();
    const int Listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(Listener, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    // The port is still 0 from the zeroed address, so the system picks a free one. The getsockname
    // call below reads it back for the connection string, which is why it must come after the
    // bind.
    ASSERT_EQ(::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(::listen(Listener, 8), 0); // connections complete in the backlog and hear nothing
    ASSERT_EQ(::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length), 0);
    const std::string Text =
        "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=" + std::to_string(ntohs(Address.sin_port)) +
        ";UID=u;PWD=" + cSecret + ";DATABASE=d";
    std::string Message;
    const auto Start = std::chrono::steady_clock::now();
    EXPECT_FALSE(ValidateODBCConnection(Text, Message, {.loginSeconds = 1, .querySeconds = 1}));
    // Far above the one second allowed, so a slow machine does not fail the test, yet low enough
    // to catch a login that waits without a limit.
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(20));
    EXPECT_FALSE(Message.empty());
    EXPECT_EQ(Message.find(cSecret), std::string::npos) << Message;
    ::close(Listener);
}

// Options texts over a SQLite database: "{cs}" is its connection string.
struct TOptionsCase {
    const char* Name;
    // A std::string and not a pointer, since some texts hold NUL bytes that would end a C string
    // early.
    std::string Text;
    bool Valid;
    // Compared as a whole, unlike the fragments of the connection cases.
    const char* Message;
};

// Ends inside the section: keys that a case appends directly, such as LeftQuote, still belong to
// [DatabaseLinks]. Tables and maps have to follow after them.
const std::string cLinks = "[DatabaseLinks]\nConnectionString={cs}\n";
const std::string cPartsTable = "[TABLE1]\nEnabled=TRUE\nTableName=Parts\n";
// Maps the two parameters a table must have. The cases derive their variants from this text with
// Replaced, which changes every match: "=Parts|" to "=Other|" moves both maps to the other table
// and leaves TableName in the table's section alone.
const std::string cPartsMap = "[FIELDMAP1]\nOptions=TableNameOnly=Parts|FieldNameOnly=SPN|ParameterName=[Supplier "
                              "Part Num]\n[FIELDMAP2]\nOptions=TableNameOnly=Parts|FieldNameOnly=MPN|ParameterName=["
                              "Manufacturer Part Num]\n";

// The check of stored options further down spells this sentence out again; both have to change
// together.
const char* const cQuoteRefusal = "The quote texts of the options are not accepted: LeftQuote and RightQuote must be "
                                  "both empty, both \", both ` or [ and ]";

// A literal with the NUL bytes it holds.
template <std::size_t N>
std::string Bytes(const char (&Text)[N]) {
    // N counts the closing NUL of the literal, so it is taken off: "a\0b" has N = 4 and gives 3
    // bytes. Building the string without a length would stop after the "a".
    return std::string(Text, N - 1);
}

// The cases also fix the order of the checks: a refused connection string or quote pair is
// reported even when there are no tables. Tables and maps are joined by table name, not by number,
// so FIELDMAP3 serves TABLE2. In "unclosed quote" the quote takes in the rest of the line, so the
// parameter name is lost and the supplier field is reported. In "NUL bytes" the value goes on
// after TRUE and no longer enables the table.
std::vector<TOptionsCase> OptionsCases() {
    // 1 << 20 is 1048576 characters. The long items sit in a map no table needs, so the two proper
    // maps must still be found beside them.
    const std::string Big(1 << 20, 'x');
    return {
        {"empty", "", false, "No DBLink information provided"},
        {"not INI", Bytes("just some words\n\0\x01\xff"), false,
         "The connection string key \"DRIVER\" or \"DSN\" is missing."},
        {"refused connection before the tables", "[DatabaseLinks]\nConnectionString=DRIVER=/tmp/x.so\n", false,
         "The ODBC driver \"/tmp/x.so\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
        {"no tables", cLinks, false, "No tables found"},
        {"tables without Enabled", cLinks + "[TABLE1]\nTableName=Parts\n" + cPartsMap, false, "No tables found"},
        {"enabled table without a name", cLinks + "[TABLE1]\nEnabled=TRUE\n" + cPartsMap, false, "No tables found"},
        {"enabled in lower case", cLinks + "[table1]\nEnabled=true\nTableName=Parts\n" + cPartsMap, true, ""},
        {"enabled table without maps", cLinks + cPartsTable, false,
         "Field Supplier Part Num is missing for table Parts"},
        {"map of another table", cLinks + cPartsTable + Replaced(cPartsMap, "=Parts|", "=Other|"), false,
         "Field Supplier Part Num is missing for table Parts"},
        {"table name in other case", cLinks + cPartsTable + Replaced(cPartsMap, "=Parts|", "=pARTS|"), true, ""},
        {"longer parameter name", cLinks + cPartsTable + Replaced(cPartsMap, "Part Num]", "Part Number]"), true, ""},
        {"unclosed quote",
         cLinks + cPartsTable + Replaced(cPartsMap, "|ParameterName=[Supplier", "|\"ParameterName=[Supplier"), false,
         "Field Supplier Part Num is missing for table Parts"},
        {"doubled quotes inside a quoted item",
         cLinks + cPartsTable +
             Replaced(cPartsMap, "FieldNameOnly=SPN|ParameterName=[Supplier Part Num]",
                      "\"FieldNameOnly=S\"\"PN\"|\"ParameterName=[Supplier Part Num]\""),
         true, ""},
        {"trailing delimiter", cLinks + cPartsTable + Replaced(cPartsMap, "Num]\n", "Num]|\n"), true, ""},
        {"second table misses a field",
         cLinks + cPartsTable + cPartsMap +
             "[TABLE2]\nEnabled=True\nTableName=Second\n[FIELDMAP3]\nOptions=TableNameOnly=Second|FieldNameOnly=S|"
             "ParameterName=[Supplier Part Num]\n",
         false, "Field Manufacturer Part Num is missing for table Second"},
        {"NUL bytes", cLinks + Bytes("[TABLE1]\nEnabled=TRUE\0x\nTableName=Parts\n") + cPartsMap, false,
         "No tables found"},
        {"1 MB text", cLinks + cPartsTable + cPartsMap + "[FIELDMAP9]\nOptions=" + Big + "|" + Big + "\n", true, ""},
        {"1 MB quoted item", cLinks + cPartsTable + cPartsMap + "[FIELDMAP9]\nOptions=\"" + Big + "\n", true, ""},
        {"double quotes", cLinks + "LeftQuote=\"\nRightQuote=\"\n" + cPartsTable + cPartsMap, true, ""},
        {"back quotes", cLinks + "LeftQuote=`\nRightQuote=`\n" + cPartsTable + cPartsMap, true, ""},
        {"brackets", cLinks + "LeftQuote=[\nRightQuote=]\n" + cPartsTable + cPartsMap, true, ""},
        {"brackets the wrong way", cLinks + "LeftQuote=]\nRightQuote=[\n" + cPartsTable + cPartsMap, false,
         cQuoteRefusal},
        {"a left quote alone", cLinks + "LeftQuote=\"\n" + cPartsTable + cPartsMap, false, cQuoteRefusal},
        {"a sub-select as quote text",
         cLinks + "LeftQuote=(SELECT * FROM Secrets) AS s, \nRightQuote=\n" + cPartsTable + cPartsMap, false,
         cQuoteRefusal},
        {"refused quotes before the tables", cLinks + "LeftQuote='\nRightQuote='\n", false, cQuoteRefusal},
    };
}

TEST(OptionsTextValidation, TablesAndFieldMapsAnswerTheirMessages) {
    Sources();
    quillon::test::SqliteDatabase Database;
    const TAllowedFolder Allowed(Database);
    // Names the registered driver in place of the library path the database's own string starts
    // with; with the path each case would end at the connection check.
    const std::string ConnectionString = "DRIVER=SQLite3;" + WithoutDriver(Database.ConnectionString());
    for (const TOptionsCase& Case : OptionsCases()) {
        SCOPED_TRACE(Case.Name);
        std::string Message = "stale";
        EXPECT_EQ(ValidateDBLink(nullptr, Replaced(Case.Text, "{cs}", ConnectionString), Message), Case.Valid)
            << Message;
        EXPECT_EQ(Message, Case.Message);
    }
}

TEST(OptionsTextValidation, OptionsReachASupplierOnlyWithAnAcceptedConnectionString) {
    Sources();
    // This check looks at the connection string alone. A text without one passes, and so do a lone
    // LeftQuote and a database file outside the allowed folders, which CheckSupplierOptions treats
    // more strictly. Section and key names match in any letter case. Of two [DatabaseLinks]
    // sections the first counts, so the last case is refused for its DSN although the second
    // section names a proper driver.
    const struct {
        const char* Text;
        bool Passes;
        const char* Message;
    } Cases[] = {
        {"", true, ""},
        {"[Stub]\nResults=3\n", true, ""},
        {"[DatabaseLinks]\nLeftQuote=\"\n", true, ""},
        {"[DatabaseLinks]\nConnectionString=\n", true, ""},
        {"[DatabaseLinks]\nConnectionString=DRIVER=SQLite3;Database=/tmp/none.db\n", true, ""},
        {"[DatabaseLinks]\nConnectionString=DRIVER=/tmp/x.so;PWD=S3cretPw\n", false,
         "The ODBC driver \"/tmp/x.so\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
        {"[databaselinks]\nconnectionstring=FILEDSN=/etc/x.dsn\n", false,
         "The connection string key \"FILEDSN\" is not accepted."},
        {"[DatabaseLinks]\nConnectionString=DSN=NoSuchSource\n[DatabaseLinks]\nConnectionString=DRIVER=SQLite3\n",
         false, "The ODBC data source \"NoSuchSource\" is not defined."},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        std::string Message = "stale";
        EXPECT_EQ(CheckSupplierOptionsConnection(Case.Text, Message), Case.Passes);
        EXPECT_EQ(Message, Case.Message);
    }
}

TEST(OptionsTextValidation, TheSupplierSystemReceivesOnlyAcceptedOptions) {
    test::TFakeSupplierSystem Fake;
    Fake.AddBrand("/plugins/Supplier_ODBC.so", "ODBC");
    Fake.AddBrand("/plugins/Supplier_Stub.so", "StubA");
    test::TFakeSupplierSystemInstallation Installed(Fake);
    // Declared after the installation and so released before it, while the fake still stands in
    // for the supplier system.
    const TSupplierManagerOwner Manager = TSupplierManagerOwner::All(SupplierSystem(), "/plugins");
    const std::string Accepted = "[DatabaseLinks]\nConnectionString=DRIVER={SQLite3};Database=/tmp/parts.db\n";
    const struct {
        const char* Supplier;
        std::string Options;
        // The cases run in order on one fake, and the refused ones rely on the accepted ones
        // before them to have left options in place.
        bool HandedOver;
    } Cases[] = {
        {"StubA", "[Stub]\nResults=3\n", true},
        {"ODBC", Accepted, true},
        {"ODBC", "[DatabaseLinks]\nConnectionString=DRIVER=/tmp/evil.so;PWD=S3cretPw\n", false},
        {"ODBC", "[DatabaseLinks]\nConnectionString=Provider=MSDASQL;Extended Properties=\"DSN=x;SAVEFILE=/tmp/s\"\n",
         false},
        {"StubA", "[DatabaseLinks]\nConnectionString=FILEDSN=/etc/odbc.dsn\n", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Options);
        // A refusal must leave the supplier's earlier options standing: after the refused ODBC
        // cases the fake still holds Accepted, and after the last case StubA still holds its
        // "Results=3" text.
        const std::string Before = Fake.OptionsOf(Case.Supplier);
        // Cleared for each case, so the count below is that of this one call: 1 when handed over,
        // 0 when the options were stopped before reaching the fake.
        Fake.ClearCalls();
        test::TLogCapture Log;
        EXPECT_EQ(SupplierSystem().Suppliers_Set_Info(Manager.Handle(), Case.Supplier, Case.Options), Case.HandedOver);
        EXPECT_EQ(Fake.CallsOf("Suppliers_Set_Info").size(), Case.HandedOver ? 1u : 0u);
        EXPECT_EQ(Fake.OptionsOf(Case.Supplier), Case.HandedOver ? Case.Options : Before);
        const std::vector<std::string> Lines = Log.Messages();
        if (Case.HandedOver)
            continue;
        // An ASSERT, because Lines[0] is read below and must exist.
        ASSERT_EQ(Lines.size(), 1u);
        // The supplier's name and the reason, no password.
        std::string Reason;
        // Only the reason is wanted here; the log line must carry exactly this text. The check
        // that it is not empty keeps a log line without a reason from matching.
        CheckSupplierOptionsConnection(Case.Options, Reason);
        EXPECT_EQ(Lines[0],
                  std::string("The options of the supplier \"") + Case.Supplier +
                      "\" were not handed over: the catalogue does not accept their connection string: " + Reason);
        EXPECT_FALSE(Reason.empty());
        EXPECT_EQ(Lines[0].find("S3cretPw"), std::string::npos);
    }
}

TEST(OptionsTextValidation, OptionsAreCheckedAsStoredWithoutOpeningAConnection) {
    Sources();
    quillon::test::SqliteDatabase Database;
    const TAllowedFolder Allowed(Database);
    // The folder that Allowed has opened up, so "missing.db" in it passes the folder rule and is
    // refused just for not existing.
    const std::string Folder = fs::path(Database.Path()).parent_path().string();
    const std::string Links = "[DatabaseLinks]\nConnectionString=";
    const std::string Library = quillon::test::SqliteDriverPath();
    const struct {
        std::string Text;
        std::string Message; // empty: accepted
    } Cases[] = {
        {"", ""},
        {"[Stub]\nResults=3\n", ""},
        {Links + "DRIVER=SQLite3;Database=" + Database.Path() + "\n", ""},
        {Links + "DRIVER=SQLite3;Database=" + Database.Path() + "\nLeftQuote=[\nRightQuote=]\n", ""},
        // A connection is not opened: a server that is down now may be up at the next refresh.
        {Links + "DRIVER=SQLite3;Database=" + Database.Path() + ";PWD=S3cretPw;SERVER=10.255.255.1\n", ""},
        {"[DatabaseLinks]\nLeftQuote='\nRightQuote='\n",
         "The quote texts of the options are not accepted: LeftQuote and RightQuote must be both empty, both \", "
         "both ` or [ and ]"},
        {Links + "DRIVER=" + Library + ";PWD=S3cretPw\n",
         "The ODBC driver \"" + Library +
             "\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead."},
        {Links + "DRIVER=SQLite3;Database=/etc/passwd\n",
         "The database file \"/etc/passwd\" is outside the folders allowed for database files."},
        {Links + "DRIVER=SQLite3;Database=" + Folder + "/missing.db\n",
         "The database file \"" + Folder + "/missing.db\" does not exist."},
        {Links + "DRIVER=SQLite3\n", "The connection string key \"Database\" is missing."},
        {Links + "DRIVER=SQLite3;Database=" + Database.Path() + ";SSLKEY=/root/.ssh/id_rsa\n",
         "The file of the key \"SSLKEY\" \"/root/.ssh/id_rsa\" is outside the folders allowed for database files."},
        {Links + "FILEDSN=/etc/x.dsn\n", "The connection string key \"FILEDSN\" is not accepted."},
        {Links + "Provider=SQLOLEDB;Data Source=x\n",
         "The provider \"SQLOLEDB\" is not available; give an ODBC connection string"},
        {Links + "DRIVER=SQLite3;Database=" + Database.Path() + Bytes("\0\n"), ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        std::string Message = "stale";
        EXPECT_EQ(CheckSupplierOptions(Case.Text, Message), Case.Message.empty());
        // Compares only the length of the expected text, so an answer may go on after it. For an
        // accepted text this compares nothing with nothing, and the next line is what proves that
        // the message was cleared.
        EXPECT_EQ(Message.substr(0, Case.Message.size()), Case.Message);
        EXPECT_EQ(Case.Message.empty(), Message.empty()) << Message;
    }
    // SQLite creates a database file that does not exist when it opens one, so a file here would
    // show that the check had opened a connection.
    EXPECT_FALSE(fs::exists(Folder + "/missing.db"));
}

TEST(OptionsTextValidation, AKeptPasswordMaskGoesOnlyToTheSameConnection) {
    const std::string Stored = "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB};SERVER=db1;PORT=3306;DATABASE=parts;"
                               "UID=reader;PWD=StoredSecret42;SSLKEY=/etc/keys/client.key\n[TABLE1]\nEnabled=True\n";
    // The connection string of Stored with the mask in place of the password, as it comes back
    // from editing; the cases alter this one.
    const std::string Kept = "DRIVER={MariaDB};SERVER=db1;PORT=3306;DATABASE=parts;UID=reader;PWD=***;"
                             "SSLKEY=/etc/keys/client.key";
    // Key names match in any letter case and blanks around keys and values do not count, but
    // values are compared exactly: "DB1" is not "db1". Apart from passwords, any key added,
    // changed or moved makes it another connection, even a time-out that leads to the same server.
    // Keys inside braced values count as well, so a SERVER within a PASSWORD value is a
    // difference.
    const struct {
        const char* Name;
        std::string Edited; // the connection string sent back, the mask kept
        bool Same;
    } Cases[] = {
        {"unchanged", Kept, true},
        {"keys in other letter case",
         "driver={MariaDB};Server=db1;port=3306;Database=parts;uid=reader;pwd=***;"
         "SslKey=/etc/keys/client.key",
         true},
        {"blanks around keys and values",
         " DRIVER = {MariaDB} ; SERVER= db1;PORT =3306; DATABASE=parts ;UID=reader;"
         "PWD = *** ;SSLKEY=/etc/keys/client.key ",
         true},
        {"the driver", Replaced(Kept, "{MariaDB}", "{MySQL}"), false},
        {"the server", Replaced(Kept, "SERVER=db1", "SERVER=127.0.0.1"), false},
        {"the server in other letter case", Replaced(Kept, "SERVER=db1", "SERVER=DB1"), false},
        {"a host beside the server", Kept + ";HOST=127.0.0.1", false},
        {"the port", Replaced(Kept, "PORT=3306", "PORT=3307"), false},
        {"the database", Replaced(Kept, "DATABASE=parts", "DATABASE=mysql"), false},
        {"the user", Replaced(Kept, "UID=reader", "UID=root"), false},
        {"a data source", "DSN=Parts;" + Kept, false},
        {"the key file", Replaced(Kept, "client.key", "other.key"), false},
        {"a CA file added", Kept + ";SSLCA=/etc/keys/ca.pem", false},
        {"a second server later", Kept + ";SERVER=127.0.0.1", false},
        {"a server hidden in braces from one reading", Kept + ";DESCRIPTION={x;SERVER=127.0.0.1}", false},
        {"a server hidden in a password value", Kept + ";PASSWORD={x;SERVER=127.0.0.1}", false},
        {"keys reordered",
         "SERVER=db1;DRIVER={MariaDB};PORT=3306;DATABASE=parts;UID=reader;PWD=***;"
         "SSLKEY=/etc/keys/client.key",
         false},
        {"a time-out added", Kept + ";CONN_TIMEOUT=5", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // Enabled differs from the stored text on purpose: changes outside the connection string
        // must not affect the answer.
        const std::string Edited = "[DatabaseLinks]\nConnectionString=" + Case.Edited + "\n[TABLE1]\nEnabled=False\n";
        const std::string Restored = quillon::UnmaskSecrets(Edited, Stored);
        // The stored password is filled in for every case, also where the server has changed.
        // Unmasking does not look at the destination, so the comparison has to tell the two
        // connections apart.
        ASSERT_NE(Restored.find("StoredSecret42"), std::string::npos);
        EXPECT_EQ(SameConnectionButPasswords(Restored, Stored), Case.Same);
        // The answer must not depend on which text comes first.
        EXPECT_EQ(SameConnectionButPasswords(Stored, Restored), Case.Same);
    }
    // A new password, or none, to the same place; the ADO form names the same keys.
    EXPECT_TRUE(SameConnectionButPasswords(Replaced(Stored, "StoredSecret42", "new"), Stored));
    // Taking the PWD key out altogether counts as a password change, not as a different
    // connection.
    EXPECT_TRUE(SameConnectionButPasswords(Replaced(Stored, ";PWD=StoredSecret42", ""), Stored));
    EXPECT_TRUE(SameConnectionButPasswords(
        "[DatabaseLinks]\nConnectionString=Provider=MSDASQL;Data Source=Parts;User ID=reader;Password=a\n",
        "[DatabaseLinks]\nConnectionString=DSN=Parts;UID=reader;PWD=b\n"));
    // Another section's connection string, or one the first section's shadows, is not the one used.
    EXPECT_FALSE(SameConnectionButPasswords("[Other]\nConnectionString=" + Kept + "\n", Stored));
    // The appended section repeats [DatabaseLinks], and the first one is used, so its other server
    // changes nothing.
    EXPECT_TRUE(SameConnectionButPasswords(Stored + "[DatabaseLinks]\nConnectionString=SERVER=127.0.0.1\n", Stored));
    // Two texts without a connection string count as the same connection.
    EXPECT_TRUE(SameConnectionButPasswords("", "[TABLE1]\nEnabled=True\n"));
}

TEST(OptionsTextValidation, FieldMapsAreCheckedPerTable) {
    // Parsed directly and without a connection string, so the map checks are tried apart from the
    // connection check that comes before them in ValidateDBLink.
    const TIniText Ini = TIniText::Parse(cPartsTable + cPartsMap, IniOptionsTextRules);
    std::string Message = "stale";
    EXPECT_TRUE(ValidateFieldMapping(Ini, "PARTS", Message));
    EXPECT_EQ(Message, "");
    // No map names this table, so both fields are absent; the supplier field is the one reported.
    EXPECT_FALSE(ValidateFieldMapping(Ini, "Other", Message));
    EXPECT_EQ(Message, "Field Supplier Part Num is missing for table Other");
    EXPECT_TRUE(ValidateTableMapping(Ini, Message));
    EXPECT_EQ(Message, "");
    EXPECT_FALSE(ValidateTableMapping(TIniText::Parse("", IniOptionsTextRules), Message));
    EXPECT_EQ(Message, "No tables found");
}

} // namespace
} // namespace ombrel
