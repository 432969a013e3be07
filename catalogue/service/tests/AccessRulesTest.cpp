// Who may call which catalogue web method, through the JSON handler on embedded Firebird: the
// administrator, a plain user of the administrators' organisation, another organisation's primary
// administrator and an anonymous caller; a refused call changes no row. Also the supplier options
// answered with their passwords masked, and the database files ValidateDBConnection accepts.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "_API_WebMethods.h"
#include "_CustomWebMethods.h"

#include "CatalogueWebMethodCalls.h"

namespace ombrel {
namespace {

namespace fs = std::filesystem;

// Each test starts with the web methods registered, one active supplier '{S-1}' and its options
// row '{O-1}'. A test builds a JSON body with the static helpers, As puts the caller's session on
// it, CallJSON sends it, and One or Snapshot then reads the database directly to see what the call
// left behind.
class AccessRules : public test::TWebMethodCalls {
protected:
    // The inherited part runs first because the rows below go through DataSource and the file
    // through Root, and neither belongs to this class.
    void SetUp() override {
        TWebMethodCalls::SetUp();
        Initialize_API_WebMethods();
        Initialize_CustomWebMethods();
        // Keep exactly one supplier and one options row: Snapshot reads both tables as scalar
        // subqueries, which fail on a second row.
        test::Run(*DataSource,
                  "insert into CAT_Supplier (GUID, HRID, Name, IsActive) values ('{S-1}', 'Alpha', 'Alpha', 1)");
        test::Run(*DataSource, "insert into CAT_SupplierOptions (GUID, SupplierGUID, FileName, Data, Interval) "
                               "values ('{O-1}', '{S-1}', '', '" +
                                   std::string(cStoredOptions) + "', 60)");
        // An empty file is enough, since SQLite opens a zero-length file as an empty database.
        std::ofstream(Allowed()).close();
    }

    // The text is spliced into an SQL literal above, so it must not hold a single quote. The
    // masking test repeats it in full with only the value after PWD= replaced, so both change
    // together.
    static constexpr const char* cStoredOptions =
        "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB Unicode};SERVER=x;UID=u;PWD=secret\n";

    std::string Allowed() const { return (Root.PrivateFolder() / "parts.db").string(); }

    // The text of the first column of the first row of SQL.
    std::string One(const std::string& SQL) {
        // The first row is read without checking that there is one, so the SQL passed in must
        // yield a row.
        auto Connection = DataSource->CreateDBConnection();
        auto RecordSet = Connection->GetRecordSet(SQL);
        RecordSet->Open();
        // Numbers come back as text too, which is why callers compare with "0" and not 0.
        return RecordSet->GetProperty_Field(0).GetProperty_AsString();
    }

    // Everything a refused write could have touched.
    std::string Snapshot() {
        // RDB$DATABASE is Firebird's one-row system table, so the outer select yields one row. A
        // fresh fixture gives "0/1/", then the stored options text, then "/1": no items, an active
        // supplier, one options row.
        return One("select (select count(*) from CAT_MItem) || '/' || (select IsActive from CAT_Supplier) || '/' || "
                   "(select Data from CAT_SupplierOptions) || '/' || (select count(*) from CAT_SupplierOptions) from "
                   "RDB$DATABASE");
    }

    // Body is taken by value, so the same method body serves one caller after another without
    // keeping an earlier session. An empty session leaves the key out altogether, which is how the
    // anonymous caller is made.
    static TJSONObject As(const std::string& Session, TJSONObject Body) {
        if (!Session.empty())
            Body["SessionID"] = Session;
        return Body;
    }
    // Both GUIDs name the seeded rows, so a write meets the existing record, and only Data varies
    // between calls.
    static TJSONObject Options(const std::string& Data) {
        TJSONObject Record;
        Record["GUID"] = "{O-1}";
        Record["SupplierGUID"] = "{S-1}";
        Record["FileName"] = "";
        Record["Data"] = Data;
        Record["Interval"] = 60;
        return Record;
    }
    // The Update methods take a list of records; this makes a list of one.
    static TJSONObject Records(const TJSONObject& Record) {
        TJSONObject Body;
        Body["Records"] = TJSONList{Record};
        return Body;
    }
    // The upsert and clear methods take a single record under "Item" instead.
    static TJSONObject Item(const TJSONObject& Record) {
        TJSONObject Body;
        Body["Item"] = Record;
        return Body;
    }
};

// Runs all eight methods for all four callers, 32 calls on one database. What a permitted call
// writes stays for the calls after it, so the order of both tables matters.
TEST_F(AccessRules, EachCallerReachesWhatTheRulesAllowAndARefusalChangesNothing) {
    TJSONObject Deactivated;
    Deactivated["GUID"] = "{S-1}";
    Deactivated["HRID"] = "Alpha";
    Deactivated["Name"] = "Alpha";
    // The seeded supplier has IsActive 1, so a refused update that wrote anyway would show in
    // Snapshot.
    Deactivated["IsActive"] = 0;
    TJSONObject Part;
    Part["ManufacturerHRID"] = "TI";
    Part["Category1Name"] = "Amplifiers";
    TJSONObject Validate;
    // The file exists in an allowed folder, so only the caller decides whether this check
    // succeeds.
    Validate["ConnStr"] = "DRIVER=SQLite3;Database=" + Allowed();

    struct TMethod {
        std::string Name;
        TJSONObject Body;
        // False still requires a session; it only opens the method to callers who are not
        // administrators.
        bool AdministratorsOnly;
        // How the reply says the call went through.
        bool (*Passed)(const TJSONObject&);
    };
    // These three lambdas capture nothing, which lets them convert to the plain function pointer
    // in TMethod; a capture would not compile.
    const auto ByResult = [](const TJSONObject& Reply) { return Succeeded(Reply); };
    const auto BySuccess = [](const TJSONObject& Reply) { return JSONValueToBoolean(Reply.at("Success")) != 0; };
    // A refused upsert must still answer "Guid", as an empty text.
    const auto ByGuid = [](const TJSONObject& Reply) { return !JSONValueToString(Reply.at("Guid")).empty(); };
    std::vector<TMethod> Methods = {{"GetCAT_SupplierOptions", {}, true, ByResult},
                                    {"UpdateCAT_SupplierOptions", Records(Options("changed")), true, ByResult},
                                    {"UpsertCAT_SupplierOption", Item(Options("changed")), true, ByResult},
                                    {"ClearCAT_SupplierOptions", Item(Options("")), true, ByResult},
                                    {"ValidateDBConnection", Validate, true, BySuccess},
                                    {"UpdateCAT_Suppliers", Records(Deactivated), true, ByResult},
                                    {"GetCAT_MItems", {}, false, ByResult},
                                    {"UpsertCAT_ManufacturedItem", Part, false, ByGuid}};
    // The key goes to whichever entry is last, so UpsertCAT_ManufacturedItem has to stay at the
    // end of the list.
    Methods.back().Body["ItemSKU"] = "LM358DR";

    struct TCaller {
        std::string Session;
        bool Administrator;
    };
    // The administrator comes last, so for the methods reserved to administrators each refusal is
    // tried before the write that is permitted.
    const TCaller Callers[] = {
        {"", false}, {test::cPlainSession, false}, {test::cOtherOrganisationSession, false}, {test::cSession, true}};
    for (const TMethod& Method : Methods)
        for (const TCaller& Caller : Callers) {
            SCOPED_TRACE(Method.Name + " as '" + Caller.Session + "'");
            // For the plain session, UpdateCAT_Suppliers gives true && (false || false), a
            // refusal, while GetCAT_MItems gives true && (false || true), a pass.
            const bool Permitted = !Caller.Session.empty() && (Caller.Administrator || !Method.AdministratorsOnly);
            // Taken anew for each call, because permitted calls in between change the rows.
            const std::string Before = Snapshot();
            const TJSONObject Reply = CallJSON(Method.Name, As(Caller.Session, Method.Body));
            // Comparing for equality fails a call wrongly refused as well as one wrongly let
            // through.
            EXPECT_EQ(Method.Passed(Reply), Permitted) << JSON::Stringify(Reply);
            if (!Permitted) {
                EXPECT_EQ(Snapshot(), Before);
                // A refusal may leave "Records" out or answer it empty, but it may not carry a
                // row.
                EXPECT_FALSE(Reply.contains("Records") && !Reply.at("Records").as_array().empty());
                // The refusal text is compared only for callers with a session.
                if (!Caller.Session.empty()) {
                    // The connection check answers its refusal beside Success, as its Message.
                    const bool OwnFields = Method.Name == "ValidateDBConnection";
                    EXPECT_EQ(OwnFields ? JSONValueToString(Reply.at("Message")) : Message(Reply), cAdministratorsOnly);
                }
            }
        }
    // The administrator's writes took effect: the supplier is inactive, the part stored.
    EXPECT_EQ(One("select IsActive from CAT_Supplier"), "0");
    // Three callers with a session upsert the same part, yet one row remains: the later calls must
    // find the first one's item.
    EXPECT_EQ(Rows("CAT_MItem"), 1);
}

// The steps build on each other: each write is merged with the options text the previous one
// stored.
TEST_F(AccessRules, OptionsAnswerMaskedPasswordsAndAWriteKeepingTheMaskKeepsTheSecret) {
    TJSONObject Reply = CallJSON("GetCAT_SupplierOptions", As(test::cSession, {}));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    TJSONObject Answered = Reply.at("Records").as_array().at(0).as_object();
    const std::string Masked = JSONValueToString(Answered.at("Data"));
    EXPECT_EQ(Masked, "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB Unicode};SERVER=x;UID=u;PWD=***\n");

    // The answered record sent back, with a change beside the mask, keeps the stored password.
    Answered["Data"] = Masked + "[TABLE1]\nEnabled=False\n";
    Reply = CallJSON("UpdateCAT_SupplierOptions", As(test::cSession, Records(Answered)));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    // The stored password is back in place of the mask, and the added section is kept as sent.
    EXPECT_EQ(One("select Data from CAT_SupplierOptions"), std::string(cStoredOptions) + "[TABLE1]\nEnabled=False\n");
    // So does the upsert; a new password replaces it.
    ASSERT_TRUE(Succeeded(CallJSON("UpsertCAT_SupplierOption", As(test::cSession, Item(Options(Masked))))));
    // Masked has no [TABLE1] section, so that section disappears again: the new text replaces the
    // old one whole, and only the password is carried over.
    EXPECT_EQ(One("select Data from CAT_SupplierOptions"), cStoredOptions);
    ASSERT_TRUE(Succeeded(
        CallJSON("UpsertCAT_SupplierOption",
                 As(test::cSession, Item(Options("ConnectionString=DRIVER={MariaDB Unicode};SERVER=x;PWD=new"))))));
    // Without a mask nothing is filled in, and the text is stored exactly as sent.
    EXPECT_EQ(One("select Data from CAT_SupplierOptions"),
              "ConnectionString=DRIVER={MariaDB Unicode};SERVER=x;PWD=new");
}

TEST_F(AccessRules, AKeptMaskBesideAnotherConnectionIsRefusedAndNothingStored) {
    const std::string Before = Snapshot();
    // One case changes the server, one the user. The third keeps every original pair and adds a
    // second SERVER and a PORT after the mask, so looking only at the first SERVER would find no
    // change.
    const std::string Moved[] = {
        "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB Unicode};SERVER=y;UID=u;PWD=***\n",
        "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB Unicode};SERVER=x;UID=root;PWD=***\n",
        "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB Unicode};SERVER=x;UID=u;PWD=***;SERVER=127.0.0.1;PORT=3307\n",
    };
    for (const std::string& Data : Moved) {
        SCOPED_TRACE(Data);
        // Both calls are made while the list is built, before the loop body runs, so the Snapshot
        // after the loop covers both.
        for (const TJSONObject& Reply :
             {CallJSON("UpdateCAT_SupplierOptions", As(test::cSession, Records(Options(Data)))),
              CallJSON("UpsertCAT_SupplierOption", As(test::cSession, Item(Options(Data))))}) {
            EXPECT_FALSE(Succeeded(Reply)) << JSON::Stringify(Reply);
            EXPECT_EQ(Message(Reply), "The password must be given again when the connection changes.");
        }
        EXPECT_EQ(Snapshot(), Before);
    }
    // With the password given again the move is stored.
    const std::string Given = "[DatabaseLinks]\nConnectionString=DRIVER={MariaDB Unicode};SERVER=y;UID=u;PWD=other\n";
    const TJSONObject Stored = CallJSON("UpdateCAT_SupplierOptions", As(test::cSession, Records(Options(Given))));
    ASSERT_TRUE(Succeeded(Stored)) << JSON::Stringify(Stored);
    EXPECT_EQ(One("select Data from CAT_SupplierOptions"), Given);

    // A mask moved before the connection, which gives a password of its own, takes the stored
    // password into a table name; the check's message about that table shows it masked.
    const std::string Link = "[DatabaseLinks]\nConnectionString=DRIVER=SQLite3;Database=" + Allowed() + ";PWD=";
    // Link ends in an open "PWD=", so each use appends its own password: this one is stored, and
    // the next record brings "x".
    ASSERT_TRUE(Succeeded(
        CallJSON("UpdateCAT_SupplierOptions", As(test::cSession, Records(Options(Link + "StoredSecret42\n"))))));
    TJSONObject IntoTable = Options("[TABLE0]\nEnabled=True\nTableName=PWD=***\n" + Link + "x\n");
    IntoTable["FileName"] = "Supplier_Quillon.so";
    const TJSONObject Reply = CallJSON("UpsertCAT_SupplierOption", As(test::cSession, Item(IntoTable)));
    EXPECT_EQ(Message(Reply), "Field Supplier Part Num is missing for table PWD=***");
    // Searches the whole reply, so the password showing up in another field would fail as well.
    EXPECT_EQ(JSON::Stringify(Reply).find("StoredSecret42"), std::string::npos);
    // The failed upsert leaves the previous options, including their password, in place.
    EXPECT_EQ(One("select Data from CAT_SupplierOptions"), Link + "StoredSecret42\n");
}

// All calls use the administrator's session, so a refusal here comes from the path and not from
// the caller.
TEST_F(AccessRules, ValidateDBConnectionOpensOnlyExistingFilesInTheAllowedFolders) {
    // Never created, so that the end of the first loop can tell whether a check made it.
    const fs::path Missing = Root.PrivateFolder() / "missing.db";
    // This file does exist, one level above the private folder, so only its location can refuse
    // it.
    const fs::path Outside = Root.PrivateFolder().parent_path() / "outside.db";
    std::ofstream(Outside).close();
    // The link's own path lies in the allowed folder and only its target does not, so the link has
    // to be resolved before the folder is compared.
    fs::create_symlink(Outside, Root.PrivateFolder() / "link.db");
    struct TCase {
        std::string Database;
        bool Opens;
        std::string Message;
    };
    const std::string Folder = Root.PrivateFolder().string();
    // "/./" resolves to the allowed file and opens, while "/../" resolves outside. A folder, a
    // bare file name, a "file:" form and an empty value are all answered as files that do not
    // exist.
    const TCase Cases[] = {
        {Allowed(), true, ""},
        {Folder + "/./parts.db", true, ""},
        {"/etc/shadow", false, "The database file \"/etc/shadow\" is outside the folders allowed for database files."},
        {"/proc/self/environ", false, "is outside the folders allowed"},
        {Missing.string(), false, "\" does not exist."},
        {Outside.string(), false, "is outside the folders allowed"},
        {Folder + "/../outside.db", false, "is outside the folders allowed"},
        {Folder + "/link.db", false, "is outside the folders allowed"},
        {Folder, false, "does not exist."},
        {"parts.db", false, "does not exist."},
        {"file:" + Allowed() + "?mode=rw", false, "does not exist."},
        {"", false, "does not exist."}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Database);
        TJSONObject Check;
        Check["ConnStr"] = "DRIVER={SQLite3};Database=" + Case.Database;
        const TJSONObject Reply = CallJSON("ValidateDBConnection", As(test::cSession, Check));
        EXPECT_EQ(JSONValueToBoolean(Reply.at("Success")) != 0, Case.Opens) << JSON::Stringify(Reply);
        // Message is a fragment to search for; the empty one of the opening cases is found in any
        // text and so asserts nothing.
        EXPECT_NE(JSONValueToString(Reply.at("Message")).find(Case.Message), std::string::npos)
            << JSON::Stringify(Reply);
    }
    // SQLite by default creates a missing file on opening, so a file here would mean the check
    // went on to open it.
    EXPECT_FALSE(fs::exists(Missing));
    // Without a "Database" a SQLite driver is refused; a second reading's "Database" counts too.
    TJSONObject Check;
    Check["ConnStr"] = "DRIVER=SQLite3";
    EXPECT_EQ(JSONValueToString(CallJSON("ValidateDBConnection", As(test::cSession, Check)).at("Message")),
              "The connection string key \"Database\" is missing.");
    // Read with braces, X holds "{;Database=/etc/shadow}" and only the allowed file counts. Split
    // at each semicolon, a second Database appears. One reading naming an outside file is enough
    // to refuse.
    Check["ConnStr"] = "DRIVER=SQLite3;Database=" + Allowed() + ";X={;Database=/etc/shadow}";
    EXPECT_EQ(JSONValueToBoolean(CallJSON("ValidateDBConnection", As(test::cSession, Check)).at("Success")), 0);

    // The MariaDB driver's key and certificate files and folders lie in the allowed folders too; an
    // allowed one passes on to the connection (here to a port where no server listens).
    const TCase KeyCases[] = {
        {"SSLKEY=/etc/shadow", false, "The file of the key \"SSLKEY\" \"/etc/shadow\" is outside the folders allowed"},
        {"sslcert=" + Folder + "/../outside.db", false, "is outside the folders allowed"},
        {"SSLCA=" + Folder + "/link.db", false, "is outside the folders allowed"},
        {"SSLCRL=" + Missing.string(), false, "does not exist."},
        {"SSLCAPATH=/etc/ssl/certs", false, "The file of the key \"SSLCAPATH\" \"/etc/ssl/certs\" is outside"},
        {"X={;SERVERKEY=/etc/passwd}", false, "is outside the folders allowed"},
        {"SSLCA=" + Allowed() + ";SSLCAPATH=" + Folder, false, "Cannot connect to the database"}};
    // TCase is reused with Database holding extra key pairs. None of these cases opens, so the
    // message alone tells a refused path from one that got as far as connecting.
    for (const TCase& Case : KeyCases) {
        SCOPED_TRACE(Case.Database);
        // The refused cases must answer about their file and not about the connection, so paths
        // are checked before connecting. Key names match in any letter case, and SSLCAPATH accepts
        // a folder where Database does not.
        Check["ConnStr"] = "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=1;" + Case.Database;
        const TJSONObject Reply = CallJSON("ValidateDBConnection", As(test::cSession, Check));
        EXPECT_EQ(JSONValueToBoolean(Reply.at("Success")) != 0, Case.Opens) << JSON::Stringify(Reply);
        EXPECT_NE(JSONValueToString(Reply.at("Message")).find(Case.Message), std::string::npos)
            << JSON::Stringify(Reply);
    }
}

} // namespace
} // namespace ombrel
