// The generic catalogue web methods end to end: libOmbrel.so served by ombrel-host on a copy of
// the catalogue root, its database an embedded Firebird file made by ombrel-dbtool (and the
// MariaDB server of scripts/services when it runs), sessions from a private identity stand-in.
#include "HostedSuite.h"
#include "IdentityStandIn.h"
#include "MariaDbServer.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <ombrel/runtime/XMLDocument.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace ombrel {
namespace {

namespace fs = std::filesystem;
using host::testing::HttpRequest;
using ombrel::testing::THostedSuite;

// The catalogue on a copy of the built root, LocalOrrin.ini beside it naming the identity
// stand-in and the database.
class TCatalogueSite {
public:
    explicit TCatalogueSite(const std::string& DataSource, const std::string& IdentityURL) : Root(Suite.Dir / "root") {
        fs::copy(OMBREL_CATALOGUE_ROOT, Root, fs::copy_options::recursive);
        fs::create_directories(OMBREL_FB_LOCK_DIR);
        setenv("FIREBIRD_LOCK", OMBREL_FB_LOCK_DIR, 1);
        std::ofstream(Suite.Dir / "LocalOrrin.ini")
            << "[General]\nDataPath=data\n[Services]\nIdentityServiceURL=" << IdentityURL << "\n"
            << "[Security]\nAdministratorAccountID=" << cSeedAccount << "\n"
            << DataSource;
        const std::string Command = std::string("'") + DBTOOL_PROGRAM + "' --root '" + Root.string() + "' init >'" +
                                    (Suite.Dir / "dbtool.txt").string() + "' 2>&1";
        const int Status = std::system(Command.c_str());
        Initialised = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    }
    ::testing::AssertionResult Start() {
        return Suite.Start(Root, OMBREL_CATALOGUE_LIBRARY, {"FIREBIRD_LOCK=" OMBREL_FB_LOCK_DIR});
    }

    boost::json::object JSON(const std::string& Method, const boost::json::object& Body) const {
        const std::string Text = boost::json::serialize(Body);
        auto Reply = HttpRequest(Suite.Port, "POST /?cls=json&jsonmethod=" + Method +
                                                 " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                                 "Content-Length: " +
                                                 std::to_string(Text.size()) + "\r\n\r\n" + Text);
        boost::system::error_code Error;
        boost::json::value Value = boost::json::parse(Reply.Body, Error);
        EXPECT_FALSE(Error) << Reply.Body;
        return Value.is_object() ? Value.as_object() : boost::json::object();
    }
    std::string SOAP(const std::string& Method, const std::string& Session, const std::string& Inner) const {
        const std::string Text = "<?xml version=\"1.0\"?><soap:Envelope "
                                 "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><SessionID>" +
                                 Session + "</SessionID></soap:Header><soap:Body><" + Method + ">" + Inner + "</" +
                                 Method + "></soap:Body></soap:Envelope>";
        auto Reply = HttpRequest(Suite.Port, "POST /?cls=soap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                             "text/xml\r\nContent-Length: " +
                                                 std::to_string(Text.size()) + "\r\n\r\n" + Text);
        // Every reply, records or fault, is the text the element tree gives for it (the reader
        // drops a text of blanks only, so such an element reads back empty).
        TXMLDocument Tree;
        Tree.Clear();
        Tree.SetValue(Reply.Body);
        static const std::regex Blanks("<([A-Za-z_:]+)> +</\\1>");
        EXPECT_EQ(Tree.Value() + "\r", std::regex_replace(Reply.Body, Blanks, "<$1 />"));
        return Reply.Body;
    }

    THostedSuite Suite{"catalogue-webmethods"};
    const fs::path Root;
    bool Initialised = false;
};

const std::string cFirebirdSource = "[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\nUser=SYSDBA\n";

std::string MariaDbSource(const test::TMariaDbServer& Server) {
    return "[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server.Location() + "\nUser=" + Server.User() +
           "\nPassword=" + Server.Password() + "\nDatabaseName=" + Server.Database() + "\n";
}

bool Succeeded(const boost::json::object& Reply) {
    const auto* Result = Reply.if_contains("MethodResult");
    return Result && Result->is_object() && Result->as_object().contains("Success") &&
           Result->as_object().at("Success") == 1;
}

// Lists longer than a call may write are refused with their length before any record is made, a
// body of more values than a request may hold is refused whole, and nothing is stored.
void RecordListsAreCountedBeforeTheyAreMade(const TCatalogueSite& Site, const std::string& Session) {
    const auto Stored = [&] {
        const boost::json::object Got = Site.JSON("GetCAT_Statistics", {{"SessionID", Session}});
        EXPECT_TRUE(Succeeded(Got)) << boost::json::serialize(Got).substr(0, 300);
        return boost::json::serialize(Got.if_contains("CountMItems") ? Got.at("CountMItems") : nullptr);
    };
    const std::string Before = Stored();
    const auto Empties = [](std::size_t N) { return boost::json::array(N, boost::json::object()); };
    const auto GUIDs = [](std::size_t N) { return boost::json::array(N, boost::json::string()); };
    const auto Message = [](const boost::json::object& Reply) {
        const auto* Result = Reply.if_contains("MethodResult");
        return Result && Result->is_object() && Result->as_object().contains("Message")
                   ? std::string(Result->as_object().at("Message").as_string())
                   : boost::json::serialize(Reply).substr(0, 300);
    };
    // An element with N empty offers.
    const auto Offers = [&](std::size_t N) { return boost::json::object{{"BatchedSItems", Empties(N)}}; };
    const struct {
        const char* Method;
        const char* List;
        boost::json::array Entries;
        std::size_t Records;
    } Cases[] = {
        // Under the bound of values, the lists are counted before any record is made.
        {"AddCAT_MItems", "Records", Empties(2000), 2000},
        {"DeleteCAT_MItems", "GUIDList", GUIDs(2000), 2000},
        {"UpsertCAT_SupplierInformation", "BatchItems", boost::json::array{Offers(60000)}, 60001},
        {"UpsertCAT_SupplierInformation", "BatchItems", boost::json::array{Offers(600), Offers(600)}, 1202},
        // Past it (300,000 entries, 900 KB), they are counted as they are read and never made.
        {"AddCAT_MItems", "Records", Empties(300000), 300000},
        {"UpdateCAT_MItems", "Records", Empties(300000), 300000},
        {"DeleteCAT_MItems", "GUIDList", GUIDs(200000), 200000},
        {"UpsertCAT_SupplierInformation", "BatchItems", Empties(300000), 300000},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string(Case.Method) + " " + std::to_string(Case.Records));
        boost::json::object Body{{"SessionID", Session}, {"Options", boost::json::array{"x"}}};
        Body[Case.List] = Case.Entries;
        const boost::json::object Reply = Site.JSON(Case.Method, Body);
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply),
                  "Too many records in one request: " + std::to_string(Case.Records) + " (at most 1000).");
    }
    // A list no method reads costs nothing, also unsigned; values outside lists count against the bound.
    EXPECT_TRUE(Succeeded(Site.JSON("GetCAT_Suppliers", {{"Unknown", Empties(300000)}})));
    boost::json::object Wide;
    for (int I = 0; I < 70000; ++I)
        Wide["k" + std::to_string(I)] = I;
    const auto Error = [](const boost::json::object& Reply) {
        const auto* Text = Reply.if_contains("__jsonerror__");
        return Text && Text->is_string() ? std::string(Text->as_string())
                                         : boost::json::serialize(Reply).substr(0, 300);
    };
    EXPECT_EQ(Error(Site.JSON("GetCAT_Suppliers", {{"Unknown", Wide}})), "The request holds more than 65536 values");
    // A method that would read a list too long to be made answers the same.
    EXPECT_EQ(Error(Site.JSON("GetCAT_MItemDetails", {{"SessionID", Session}, {"MItemGUIDs", GUIDs(100000)}})),
              "The request holds more than 65536 values");
    // SOAP: a list made is counted by the method; a body of more elements is refused before its tree.
    std::string Items;
    for (int I = 0; I < 2000; ++I)
        Items += "<item/>";
    EXPECT_NE(Site.SOAP("AddCAT_MItems_", Session, "<Records>" + Items + "</Records>")
                  .find("Too many records in one request: 2000 (at most 1000)."),
              std::string::npos);
    EXPECT_NE(Site.SOAP("UpsertCAT_SupplierInformation_", Session,
                        "<BatchItems><item><BatchedSItems>" + Items + "</BatchedSItems></item></BatchItems>")
                  .find("Too many records in one request: 2001 (at most 1000)."),
              std::string::npos);
    for (int I = 0; I < 6; ++I)
        Items += Items;
    const std::string Fault = Site.SOAP("AddCAT_MItems_", Session, "<Records>" + Items + "</Records>");
    EXPECT_NE(Fault.find("The request holds more than 65536 elements"), std::string::npos) << Fault.substr(0, 600);
    EXPECT_EQ(Stored(), Before);
}

// Every class with all four methods: add, get, update, get, delete, get over JSON, and the SOAP get.
void RoundTripsEveryFullClass(const TCatalogueSite& Site, const std::string& Session) {
    const std::vector<std::string> Plurals = {
        "CAT_MOrganizations", "CAT_MOrganizationSynonyms", "CAT_SOrganizations", "CAT_MItemCategories",
        "CAT_MItems",         "CAT_SItemCategories",       "CAT_SItems",         "CAT_SItemHistories",
        "CAT_SItemPricings"};
    int N = 0;
    for (const std::string& Plural : Plurals) {
        SCOPED_TRACE(Plural);
        const std::string HRID = "E" + std::to_string(++N);
        boost::json::object Added = Site.JSON(
            "Add" + Plural, {{"SessionID", Session}, {"Records", boost::json::array{{{"GUID", ""}, {"HRID", HRID}}}}});
        ASSERT_TRUE(Succeeded(Added)) << boost::json::serialize(Added);
        boost::json::object Got =
            Site.JSON("Get" + Plural, {{"SessionID", Session}, {"Filter", "HRID = '" + HRID + "'"}});
        ASSERT_TRUE(Succeeded(Got)) << boost::json::serialize(Got);
        ASSERT_EQ(Got["Records"].as_array().size(), 1u);
        boost::json::object Record = Got["Records"].as_array()[0].as_object();
        Record["HRID"] = HRID + "u";
        ASSERT_TRUE(
            Succeeded(Site.JSON("Update" + Plural, {{"SessionID", Session}, {"Records", boost::json::array{Record}}})));
        const std::string Soap = Site.SOAP("Get" + Plural + "_", Session, "<Filter>HRID = '" + HRID + "u'</Filter>");
        EXPECT_NE(Soap.find(std::string(Record["GUID"].as_string())), std::string::npos) << Soap;
        ASSERT_TRUE(Succeeded(
            Site.JSON("Delete" + Plural, {{"SessionID", Session}, {"GUIDList", boost::json::array{Record["GUID"]}}})));
        Got = Site.JSON("Get" + Plural, {{"SessionID", Session}, {"Filter", "HRID = '" + HRID + "u'"}});
        EXPECT_TRUE(Got["Records"].as_array().empty());
    }
    // Without a session nothing is read; the supplier list answers anyone.
    EXPECT_FALSE(Succeeded(Site.JSON("GetCAT_MItems", {})));
    EXPECT_FALSE(Succeeded(Site.JSON("GetCAT_SupplierOptions", {})));
    EXPECT_TRUE(Succeeded(Site.JSON("GetCAT_Suppliers", {})));
    // A filter that tries to leave its condition is refused.
    boost::json::object Refused = Site.JSON("GetCAT_Suppliers", {{"Filter", "1=1; delete from CAT_Supplier"}});
    EXPECT_FALSE(Succeeded(Refused));
    EXPECT_NE(boost::json::serialize(Refused).find("Invalid filter."), std::string::npos);
    EXPECT_NE(Site.SOAP("DeleteCAT_Suppliers_", Session, "").find("Unknown operation"), std::string::npos);
    RecordListsAreCountedBeforeTheyAreMade(Site, Session);
    // A date and time meets a number on no database (each read one its own way) and a text on every one.
    boost::json::object Dated = Site.JSON(
        "AddCAT_MItems", {{"SessionID", Session}, {"Records", boost::json::array{{{"GUID", ""}, {"HRID", "Dated"}}}}});
    ASSERT_TRUE(Succeeded(Dated)) << boost::json::serialize(Dated);
    const auto Count = [&](const std::string& Filter) {
        boost::json::object Got = Site.JSON("GetCAT_MItems", {{"SessionID", Session}, {"Filter", Filter}});
        EXPECT_TRUE(Succeeded(Got)) << Filter << ": " << boost::json::serialize(Got);
        return Succeeded(Got) ? Got["Records"].as_array().size() : 0u;
    };
    EXPECT_EQ(Count("HRID = 'Dated' AND CreatedAt > '2000-01-01'"), 1u);
    EXPECT_EQ(Count("HRID = 'Dated' AND CreatedAt < '2000-01-01 12:00:00'"), 0u);
    for (const char* Filter :
         {"CreatedAt > 5", "CreatedAt BETWEEN 0 AND 99999999", "HRID = 'Dated' OR CreatedAt = 1.5"}) {
        boost::json::object Numbered = Site.JSON("GetCAT_MItems", {{"SessionID", Session}, {"Filter", Filter}});
        EXPECT_FALSE(Succeeded(Numbered)) << Filter;
        EXPECT_NE(boost::json::serialize(Numbered).find(
                      "Invalid filter. a date and time column is compared with a number at "),
                  std::string::npos)
            << Filter << ": " << boost::json::serialize(Numbered);
    }
    const boost::json::value GUID = Dated["MethodResult"].as_object()["Results"].as_array()[0].as_object()["GUID"];
    EXPECT_TRUE(
        Succeeded(Site.JSON("DeleteCAT_MItems", {{"SessionID", Session}, {"GUIDList", boost::json::array{GUID}}})));
}

// The statement that adds Count manufactured items numbered from 0, their GUIDs in that order:
// Columns makes GUID and HRID of the number n, One is the FROM of a one-row select.
std::string InsertItems(int Count, const std::string& Columns, const std::string& One) {
    std::string Digits = "(SELECT 0 AS d" + One;
    for (int D = 1; D < 10; ++D)
        Digits += " UNION ALL SELECT " + std::to_string(D) + One;
    Digits += ")";
    return "INSERT INTO CAT_MItem (GUID, HRID) SELECT " + Columns +
           " FROM (SELECT a.d + 10 * b.d + 100 * c.d + 1000 * e.d AS n FROM " + Digits + " a CROSS JOIN " + Digits +
           " b CROSS JOIN " + Digits + " c CROSS JOIN " + Digits + " e) s WHERE n < " + std::to_string(Count);
}

// The GUIDs of one sync page over JSON (SupplierGUID junk or absent: it changes nothing).
std::vector<std::string> SyncPageJSON(const TCatalogueSite& Site, const std::string& Session,
                                      const std::string& SupplierGUID = "") {
    boost::json::object Body{{"SessionID", Session}, {"APIVersion", "1"}, {"Options", boost::json::array{}}};
    if (!SupplierGUID.empty())
        Body["SupplierGUID"] = SupplierGUID;
    boost::json::object Reply = Site.JSON("GetItemsForSync", Body);
    EXPECT_TRUE(Succeeded(Reply)) << boost::json::serialize(Reply).substr(0, 500);
    EXPECT_EQ(Reply.size(), 2u);
    EXPECT_EQ(Reply.begin()->key(), "MethodResult");
    std::vector<std::string> GUIDs;
    if (const auto* Items = Reply.if_contains("Items"); Items && Items->is_array())
        for (const auto& Item : Items->as_array())
            GUIDs.emplace_back(Item.as_object().at("GUID").as_string());
    return GUIDs;
}

// The GUIDs of one sync page over SOAP: the result, then the items as an encoded array.
std::vector<std::string> SyncPageSOAP(const TCatalogueSite& Site, const std::string& Session) {
    const std::string Reply = Site.SOAP("GetItemsForSync_", Session, "<SupplierGUID>&lt;junk&gt;</SupplierGUID>");
    EXPECT_NE(Reply.find("<Success>true</Success>"), std::string::npos) << Reply.substr(0, 500);
    const std::size_t ItemsAt = Reply.find("<Items");
    EXPECT_LT(Reply.find("<MethodResult"), ItemsAt) << Reply.substr(0, 500);
    std::vector<std::string> GUIDs;
    for (std::size_t At = Reply.find("<GUID>", ItemsAt); At != std::string::npos; At = Reply.find("<GUID>", At + 1))
        GUIDs.push_back(Reply.substr(At + 6, Reply.find('<', At + 6) - At - 6));
    return GUIDs;
}

// The sync walk through both entries over 1,200 items loaded before: pages of 500, 500 and 200 whoever calls,
// then the walk again; refused calls leave the cursor; 1,000 items end with an empty page;
// several callers at once split one walk. Break(true) makes the item table unreadable, when the
// database allows it beside the server.
void SyncWalks(const TCatalogueSite& Site, const std::string& Session, const std::function<void(bool)>& Break) {
    const std::vector<std::string> First = SyncPageJSON(Site, Session, "junk' or '1'='1");
    ASSERT_EQ(First.size(), 500u);
    // Refused before the body: no session, or options that are no list.
    boost::json::object Refused = Site.JSON("GetItemsForSync", {{"SupplierGUID", "x"}});
    EXPECT_FALSE(Succeeded(Refused));
    EXPECT_TRUE(Refused.at("Items").as_array().empty());
    const std::string NotAList =
        boost::json::serialize(Site.JSON("GetItemsForSync", {{"SessionID", Session}, {"Options", "a=b"}}));
    EXPECT_NE(NotAList.find("__jsonerror__"), std::string::npos) << NotAList;
    const std::vector<std::string> Second = SyncPageSOAP(Site, Session);
    ASSERT_EQ(Second.size(), 500u);
    EXPECT_LT(First.back(), Second.front());
    const std::vector<std::string> Third = SyncPageJSON(Site, Session);
    ASSERT_EQ(Third.size(), 200u);
    EXPECT_EQ(SyncPageSOAP(Site, Session), First);

    if (Break) {
        Break(true);
        boost::json::object Failed = Site.JSON("GetItemsForSync", {{"SessionID", Session}});
        Break(false);
        EXPECT_FALSE(Succeeded(Failed));
        EXPECT_EQ(SyncPageJSON(Site, Session), First);
    }
    while (SyncPageJSON(Site, Session).size() == 500)
        ;

    // 1,000 items: two full pages, an empty one, then the first again.
    boost::json::array Gone;
    for (const std::string& GUID : Third)
        Gone.push_back(boost::json::value(GUID));
    const boost::json::object Deleted = Site.JSON("DeleteCAT_MItems", {{"SessionID", Session}, {"GUIDList", Gone}});
    ASSERT_TRUE(Succeeded(Deleted)) << boost::json::serialize(Deleted).substr(0, 600);
    std::vector<std::size_t> Sizes;
    for (int I = 0; I < 4; ++I)
        Sizes.push_back(I % 2 ? SyncPageSOAP(Site, Session).size() : SyncPageJSON(Site, Session).size());
    EXPECT_EQ(Sizes, (std::vector<std::size_t>{500, 500, 0, 500}));
    while (SyncPageJSON(Site, Session).size() == 500)
        ;

    // Six callers at once: two walks, each item exactly twice.
    std::vector<std::vector<std::string>> Pages(6);
    std::vector<std::thread> Callers;
    for (std::size_t T = 0; T < Pages.size(); ++T)
        Callers.emplace_back([&, T] { Pages[T] = SyncPageJSON(Site, Session); });
    for (std::thread& Caller : Callers)
        Caller.join();
    std::map<std::string, int> Seen;
    for (const auto& Page : Pages)
        for (const std::string& GUID : Page)
            ++Seen[GUID];
    EXPECT_EQ(Seen.size(), 1000u);
    for (const auto& [GUID, Times] : Seen)
        EXPECT_EQ(Times, 2) << GUID;
}

// What the SOAP::Lite client printed in that mode, signed in as ann at the identity stand-in.
std::string RunPeer(const char* Mode, const std::string& IdentityURL, int Port) {
    const std::string Command = std::string("perl '") + OMBREL_CATALOGUE_SOAPLITE_PEER + "' '" + IdentityURL +
                                "' 'http://127.0.0.1:" + std::to_string(Port) + "/?cls=soap' ann pw " + Mode + " 2>&1";
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r")) {
        char Buffer[512];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Output += Buffer;
        EXPECT_EQ(pclose(Pipe), 0) << Output;
    }
    return Output;
}

std::string Text(const boost::json::object& Object, std::string_view Key) {
    const auto* Value = Object.if_contains(Key);
    return Value && Value->is_string() ? std::string(Value->as_string()) : std::string();
}

// The hand-written methods over JSON and SOAP: each answers with a session (the live searches
// without one), in its own shape and with the messages callers rely on.
void HandWrittenMethodsAnswer(const TCatalogueSite& Site, const std::string& Session) {
    auto Call = [&](const std::string& Method, boost::json::object Body) {
        Body["SessionID"] = Session;
        return Site.JSON(Method, Body);
    };
    boost::json::object Before = Call("GetCAT_Statistics", {});
    ASSERT_TRUE(Succeeded(Before)) << boost::json::serialize(Before);
    const std::int64_t MItems = Before["CountMItems"].to_number<std::int64_t>();
    const std::int64_t SItems = Before["CountSItems"].to_number<std::int64_t>();
    boost::json::object Part = Call("UpsertCAT_ManufacturedItem", {{"ManufacturerHRID", "ACME"},
                                                                   {"ManufacturerName", "Acme"},
                                                                   {"Category1Name", "Regulators"},
                                                                   {"ItemSKU", "LM317T"}});
    ASSERT_TRUE(Succeeded(Part)) << boost::json::serialize(Part);
    const std::string MItemGUID = Text(Part, "Guid");
    ASSERT_FALSE(MItemGUID.empty());
    // The rows record the signed-in user who wrote them, and read back with the user's name.
    boost::json::object Written = Call("GetCAT_MItems", {{"Filter", "GUID = '" + MItemGUID + "'"}});
    ASSERT_EQ(Written["Records"].as_array().size(), 1u) << boost::json::serialize(Written);
    for (const char* Key : {"CreatedByGUID", "LastModifiedByGUID"})
        EXPECT_EQ(Text(Written["Records"].as_array()[0].as_object(), Key), "U-ANN") << Key;
    for (const char* Key : {"CreatedByName", "LastModifiedByName"})
        EXPECT_EQ(Text(Written["Records"].as_array()[0].as_object(), Key), "Ann Lee") << Key;
    boost::json::object Organization = Call("UpsertCAT_SOrganization", {{"Item", {{"GUID", ""}, {"HRID", "Dist"}}}});
    ASSERT_TRUE(Succeeded(Organization)) << boost::json::serialize(Organization);
    EXPECT_EQ(Text(Organization["Item"].as_object(), "CreatedByGUID"), "U-ANN");
    const std::string OrganizationGUID = Text(Organization["Item"].as_object(), "GUID");
    boost::json::object Category =
        Call("UpsertCAT_SItemCategory",
             {{"Item", {{"GUID", ""}, {"HRID", "Parts"}, {"SOrganizationGUID", OrganizationGUID}}}});
    ASSERT_TRUE(Succeeded(Category)) << boost::json::serialize(Category);
    // Over SOAP, with the record's children in the Item element.
    const std::string SItem =
        Site.SOAP("UpsertCAT_SItem_", Session,
                  "<Item><SKU>D-1</SKU><MItemGUID>" + MItemGUID + "</MItemGUID><SItemCategoryGUID>" +
                      Text(Category["Item"].as_object(), "GUID") + "</SItemCategoryGUID></Item>");
    EXPECT_NE(SItem.find("<Success>true</Success>"), std::string::npos) << SItem;
    const std::string History = Site.SOAP("UpsertCAT_SItemHistory_", Session, "<Item><Currency>EUR</Currency></Item>");
    EXPECT_NE(History.find("<Message>Server error.</Message>"), std::string::npos) << History;

    boost::json::object Full = Call("GETCat_FullItem", {{"Guids", boost::json::array{MItemGUID}}});
    ASSERT_TRUE(Succeeded(Full)) << boost::json::serialize(Full);
    ASSERT_EQ(Full["Records"].as_array().size(), 1u);
    EXPECT_EQ(Full["Records"].as_array()[0].as_object()["SItems"].as_array().size(), 1u);
    boost::json::object Statistics = Call("GetCAT_Statistics", {});
    EXPECT_EQ(Statistics["CountMItems"], MItems + 1);
    EXPECT_EQ(Statistics["CountSItems"], SItems + 1);
    boost::json::object Keyword = Call("KeywordSearchCAT_MItems", {{"SearchText", "LM"}});
    EXPECT_FALSE(Succeeded(Keyword));
    EXPECT_TRUE(Keyword["Records"].as_array().empty());
    // The batch stores an element without searching any supplier when asked to skip.
    boost::json::object Batch =
        Call("UpsertCAT_SupplierInformation",
             {{"Options", boost::json::array{"SkipImmediatePriceUpdate"}},
              {"BatchItems", boost::json::array{{{"BatchedMItem",
                                                  {{"MOrganization", {{"GUID", ""}, {"HRID", "TI"}, {"Name", "Texas"}}},
                                                   {"MItemCategory", {{"GUID", ""}, {"HRID", "Amps"}}},
                                                   {"MItem", {{"GUID", ""}, {"SKU", "LM358"}}}}}}}}});
    ASSERT_TRUE(Succeeded(Batch)) << boost::json::serialize(Batch);
    EXPECT_EQ(Batch["DebugLog"], "");
    const auto& Child = Batch["MethodResult"].as_object().at("ChildrenResults").as_array();
    ASSERT_EQ(Child.size(), 1u) << boost::json::serialize(Batch);
    EXPECT_EQ(Child[0].as_object().at("Success"), 1) << boost::json::serialize(Batch);
    Statistics = Call("GetCAT_Statistics", {});
    EXPECT_EQ(Statistics["CountMItems"], MItems + 2);

    // Options: an empty file name stores any text; clearing keeps the row.
    boost::json::object Clear =
        Call("ClearCAT_SupplierOptions", {{"Item", {{"GUID", ""}, {"SupplierGUID", "{no-such}"}, {"Interval", 60}}}});
    EXPECT_TRUE(Succeeded(Clear)) << boost::json::serialize(Clear);
    boost::json::object Options = Call(
        "UpsertCAT_SupplierOption",
        {{"Item", {{"GUID", ""}, {"SupplierGUID", "{no-such}"}, {"FileName", ""}, {"Data", "a=b"}, {"Interval", 0}}}});
    EXPECT_TRUE(Succeeded(Options)) << boost::json::serialize(Options);
    boost::json::object Validated = Call("ValidateDBConnection", {{"ConnStr", "Driver=None;Database=/nowhere"}});
    EXPECT_EQ(Validated["Success"], 0) << boost::json::serialize(Validated);
    EXPECT_FALSE(Text(Validated, "Message").empty()) << boost::json::serialize(Validated);
    const std::string ValidatedSoap =
        Site.SOAP("ValidateDBConnection_", Session, "<ConnStr>Driver=None;Database=/nowhere</ConnStr>");
    EXPECT_NE(ValidatedSoap.find("<Success>false</Success>"), std::string::npos) << ValidatedSoap;

    // Detail queries answer with and without rows; an empty list runs nothing and succeeds.
    for (const char* Method : {"GETCAT_PricingDetails", "GetCAT_MItemDetails", "GetCAT_SItemDetails"}) {
        SCOPED_TRACE(Method);
        boost::json::object Details = Call(Method, {{"MItemGUIDs", boost::json::array{MItemGUID}}});
        EXPECT_TRUE(Succeeded(Details)) << boost::json::serialize(Details);
        EXPECT_EQ(Details["DebugLog"], "");
        boost::json::object Empty = Call(Method, {});
        EXPECT_TRUE(Succeeded(Empty)) << boost::json::serialize(Empty);
        EXPECT_TRUE(Empty["Records"].as_array().empty());
    }
    // The longest list a caller may send: embedded Firebird prepares its 500 parameters in deep
    // recursion on the request's thread.
    boost::json::array Longest{MItemGUID};
    for (int I = 1; I < 500; ++I)
        Longest.emplace_back("{unknown-" + std::to_string(I) + "}");
    for (const char* Method : {"GETCAT_PricingDetails", "GetCAT_MItemDetails", "GetCAT_SItemDetails"}) {
        SCOPED_TRACE(Method);
        boost::json::object Details = Call(Method, {{"MItemGUIDs", Longest}});
        EXPECT_TRUE(Succeeded(Details)) << boost::json::serialize(Details);
    }
    boost::json::object Details = Call("GetCAT_MItemDetails", {{"MItemGUIDs", boost::json::array{MItemGUID}}});
    EXPECT_EQ(Details["Records"].as_array().size(), 1u) << boost::json::serialize(Details);

    // Without a session the others answer the session check.
    EXPECT_FALSE(Succeeded(Site.JSON("GetCAT_Statistics", {})));
}

// The live searches through the real Tessaly.so once the plug-ins are loaded (the loading begins
// 30 s after the start, and until it ends the searches wait for it): the stub plug-in lies in the
// root as Supplier_StubA.so, so its brand StubA has a file of its own and StubB has none.
void LiveSearchesThroughTessaly(const TCatalogueSite& Site, const std::string& Session) {
    std::string StubA;
    for (int Attempt = 0; Attempt < 90 && StubA.empty(); ++Attempt) {
        boost::json::object Suppliers = Site.JSON("GetCAT_Suppliers", {});
        if (const auto* Records = Suppliers.if_contains("Records"); Records && Records->is_array())
            for (const auto& Record : Records->as_array())
                if (Text(Record.as_object(), "Name") == "StubA")
                    StubA = Text(Record.as_object(), "GUID");
        if (StubA.empty())
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    ASSERT_FALSE(StubA.empty()) << "the stub's brands were not registered";
    boost::json::object Options =
        Site.JSON("UpsertCAT_SupplierOption", {{"SessionID", Session},
                                               {"Item",
                                                {{"GUID", ""},
                                                 {"SupplierGUID", StubA},
                                                 {"FileName", ""},
                                                 {"Data", "item=LM317T|SP-1|TI|regulator|40|1.25@1,1.10@10|\n"},
                                                 {"Interval", 0}}}});
    ASSERT_TRUE(Succeeded(Options)) << boost::json::serialize(Options);
    // No session is needed.
    boost::json::object Found =
        Site.JSON("SearchByManufacturerPartNumber", {{"Supplier", "StubA"}, {"ManufacturerPartNumber", "LM317"}});
    ASSERT_EQ(Found["Result"].as_array().size(), 1u) << boost::json::serialize(Found);
    EXPECT_EQ(Text(Found["Result"].as_array()[0].as_object(), "SupplierPartNumber"), "SP-1");
    const std::string Soap = Site.SOAP("SearchBySupplierPartNumber_", "",
                                       "<Supplier>StubA</Supplier><SupplierPartNumber>SP-1</SupplierPartNumber>");
    EXPECT_NE(Soap.find("<SupplierPartNumber>SP-1</SupplierPartNumber>"), std::string::npos) << Soap;
    boost::json::object Keyword =
        Site.JSON("SearchByKeyWord", {{"Supplier", "StubA"}, {"Keywords", "regulator"}, {"RecordCount", 10}});
    EXPECT_EQ(Keyword["Result"].as_array().size(), 1u) << boost::json::serialize(Keyword);
    // StubB has no plug-in file of its own; names that leave the plug-in folder find nothing: the
    // reply says so.
    for (const std::string Name : {"StubB", "../x", "a/b", "", "Nobody"}) {
        boost::json::object None =
            Site.JSON("SearchByManufacturerPartNumber", {{"Supplier", Name}, {"ManufacturerPartNumber", "LM317"}});
        EXPECT_EQ(boost::json::serialize(None),
                  "{\"Result\":[],\"__jsonerror__\":\"Invalid supplier name " + Name + "\",\"__errorcode__\":\"-1\"}")
            << Name;
    }
}

class CatalogueWebMethodsHosted : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StandIn.Start());
        Session = StandIn.SignIn();
        ASSERT_FALSE(Session.empty());
    }
    TStandIn StandIn;
    std::string Session;
};

TEST_F(CatalogueWebMethodsHosted, EveryClassRoundTripsOnEmbeddedFirebird) {
    TCatalogueSite Site(cFirebirdSource, StandIn.Url());
    ASSERT_TRUE(Site.Initialised);
    fs::copy_file(STUB_PLUGIN, Site.Root / "_OmbrelResources" / "Suppliers" / "Supplier_StubA.so");
    ASSERT_TRUE(Site.Start());
    RoundTripsEveryFullClass(Site, Session);
    // An outside SOAP client signs in itself and reads the items.
    ASSERT_TRUE(Succeeded(
        Site.JSON("AddCAT_MItems",
                  {{"SessionID", Session},
                   {"Records", boost::json::array{{{"GUID", ""}, {"HRID", "P1"}}, {{"GUID", ""}, {"HRID", "P2"}}}}})));
    const std::string Output = RunPeer("generic", StandIn.Url(), Site.Suite.Port);
    EXPECT_EQ(Output, "fault=0\nrecords=2\nhrid=P1,P2\nsuccess=true\nmore=false\n");
    HandWrittenMethodsAnswer(Site, Session);
    LiveSearchesThroughTessaly(Site, Session);
    // The same client through the hand-written methods.
    EXPECT_EQ(RunPeer("hand-written", StandIn.Url(), Site.Suite.Port), "fault=0\nguid=same\nmitems=5\nsearch=0\n");
}

TEST_F(CatalogueWebMethodsHosted, SyncWalkOnEmbeddedFirebird) {
    TCatalogueSite Site(cFirebirdSource, StandIn.Url());
    ASSERT_TRUE(Site.Initialised);
    // Loaded before the server holds the file.
    const std::string Script = (Site.Suite.Dir / "items.sql").string();
    std::ofstream(Script) << InsertItems(1200, "'00000000-0000-0000-0000-' || LPAD(n, 12, '0'), 'I' || n",
                                         " FROM RDB$DATABASE")
                          << ";\nCOMMIT;\n";
    const std::string Command = "isql-fb -q -user SYSDBA '" + (Site.Root / "db/catalog.fdb").string() + "' -i '" +
                                Script + "' >'" + (Site.Suite.Dir / "isql.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0);
    ASSERT_TRUE(Site.Start());
    SyncWalks(Site, Session, nullptr);
}

TEST_F(CatalogueWebMethodsHosted, EveryClassRoundTripsOnMariaDb) {
    std::string Why;
    auto Server = test::TMariaDbServer::Create(Why);
    if (!Server)
        GTEST_SKIP() << Why;
    TCatalogueSite Site(MariaDbSource(*Server), StandIn.Url());
    ASSERT_TRUE(Site.Initialised);
    ASSERT_TRUE(Site.Start());
    RoundTripsEveryFullClass(Site, Session);
    HandWrittenMethodsAnswer(Site, Session);
}

TEST_F(CatalogueWebMethodsHosted, SyncWalkOnMariaDb) {
    std::string Why;
    auto Server = test::TMariaDbServer::Create(Why);
    if (!Server)
        GTEST_SKIP() << Why;
    TCatalogueSite Site(MariaDbSource(*Server), StandIn.Url());
    ASSERT_TRUE(Site.Initialised);
    ASSERT_TRUE(Site.Start());
    const std::string Table = Server->Database() + ".CAT_MItem";
    Server->Run(InsertItems(1200, "CONCAT('00000000-0000-0000-0000-', LPAD(n, 12, '0')), CONCAT('I', n)", ""));
    SyncWalks(Site, Session, [&](bool Broken) {
        Server->Run(Broken ? "RENAME TABLE " + Table + " TO " + Table + "_Gone"
                           : "RENAME TABLE " + Table + "_Gone TO " + Table);
    });
}

} // namespace
} // namespace ombrel
