// The catalogue's hand-written web methods through the JSON and SOAP handlers, on an embedded
// Firebird catalogue with an identity client double: the method table and both registries, the
// record upserts and their keys, the manufactured-item upsert, the batched supplier information,
// the catalogue queries, and hostile or malformed inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <ombrel/server/XApp.h>
#include "_API_WebMethods.h"
#include "_CustomWebMethods.h"
#include <ombrel/catalogue/_SupplierCache.h>
#include "_UpdateThread.h"

#include "CatalogueWebMethodCalls.h"
#include "FakeSupplierSystem.h"

namespace ombrel {
namespace {

using test::cBlankSession;
using test::Escape;

// Texts a client may send as names and keys; they are stored and found again as sent.
const std::vector<std::string> cAwkwardTexts = {
    "O'Brien", "back\\slash", "100%", "a_b", "M\xc3\xbcller \xe2\x82\xac", "x' OR '1'='1"};
// Longer than any key column: refused.
const std::string cHugeText(10240, 'k');

// The common ground of the tests below. A test builds a JSON body with Record and WithItem, sends
// it signed with Call, and then looks at the reply as well as at the tables, since a reply alone
// does not show what was stored. SOAP calls go to the same methods under names ending in an
// underscore.
class HandWrittenWebMethods : public test::TWebMethodCalls {
protected:
    // The base is set up first, then the hand-written methods are published. The generated record
    // methods such as AddCAT_MItems are not part of this; a test that calls them runs
    // Initialize_API_WebMethods itself.
    void SetUp() override {
        TWebMethodCalls::SetUp();
        Initialize_CustomWebMethods();
    }

    // The reply of a signed JSON call.
    TJSONObject Call(const std::string& Method, TJSONObject Body) { return CallJSON(Method, Signed(std::move(Body))); }

    static std::string Text(const TJSONObject& Object, std::string_view Key) {
        return JSONValueToString(Object.at(Key));
    }
    // The GUID starts blank, so a record is matched by its other keys. A GUID among the fields
    // replaces the blank one, which is how the update case further down names stored rows.
    static TJSONObject Record(std::initializer_list<std::pair<std::string, std::string>> Fields) {
        TJSONObject R;
        R["GUID"] = "";
        for (const auto& [Key, Value] : Fields)
            R[Key] = Value;
        return R;
    }
    static TJSONObject WithItem(const TJSONObject& Item) {
        TJSONObject Body;
        Body["Item"] = Item;
        return Body;
    }

    // A supplier organisation and a category of it; answers the category's GUID.
    std::string SupplierCategory(const std::string& HRID) {
        // The organisation has to be stored first, because a category without SOrganizationGUID is
        // refused. For the HRID "cat" this stores the organisation "SO-cat" and under it the
        // category "cat".
        TJSONObject Organization = Call("UpsertCAT_SOrganization", WithItem(Record({{"HRID", "SO-" + HRID}})));
        EXPECT_TRUE(Succeeded(Organization)) << JSON::Stringify(Organization);
        const std::string OrganizationGUID = Text(Organization.at("Item").as_object(), "GUID");
        TJSONObject Category = Call("UpsertCAT_SItemCategory",
                                    WithItem(Record({{"HRID", HRID}, {"SOrganizationGUID", OrganizationGUID}})));
        EXPECT_TRUE(Succeeded(Category)) << JSON::Stringify(Category);
        return Text(Category.at("Item").as_object(), "GUID");
    }

    // The manufactured-item upsert over JSON with the texts given; answers the reply.
    TJSONObject UpsertPart(std::initializer_list<std::pair<std::string, std::string>> Texts) {
        // Only the texts given become members of the body. A key left out is really absent from
        // the request, not sent as an empty text.
        TJSONObject Body;
        for (const auto& [Key, Value] : Texts)
            Body[Key] = Value;
        return Call("UpsertCAT_ManufacturedItem", Body);
    }

    // The text of the first column of the first row of SQL.
    std::string One(const std::string& SQL) {
        // Reads the tables over a connection of its own, past the web methods, so the tests see
        // what was stored and not what a reply claims. SQL must give at least one row; of several,
        // the first is read.
        auto Connection = DataSource->CreateDBConnection();
        auto RecordSet = Connection->GetRecordSet(SQL);
        RecordSet->Open();
        return RecordSet->GetProperty_Field(0).GetProperty_AsString();
    }
};

// The table is the one list of the methods: each is published once, under the name its class
// declares, in both registries (the wire transcripts pin the table's order).
TEST_F(HandWrittenWebMethods, EveryMethodOfTheTableIsPublishedOnceInBothRegistries) {
    // Collects the names seen so far: a failed insert shows a name listed twice, and the final
    // size is compared with the table.
    std::set<std::string_view> Names;
    ASSERT_NE(StubManager().StubByName("_CustomWebMethods"), nullptr);
    for (const TAPIWebMethod& Method : CustomWebMethods()) {
        SCOPED_TRACE(std::string(Method.Name));
        EXPECT_FALSE(Method.Name.empty());
        EXPECT_TRUE(Names.insert(Method.Name).second);
        TBoundStubMethod Bound;
        // The stub registry that serves SOAP knows each method with a trailing underscore, the
        // JSON registry by the plain name. Both must lead to the two functions of the same table
        // entry.
        ASSERT_TRUE(StubManager().GetStubMethodByName(std::string(Method.Name) + "_", Bound));
        EXPECT_EQ(Bound.Method, Method.Stub);
        EXPECT_EQ(JSONMethods().GetJSONWebMethod(Method.Name), Method.JSON);
    }
    // Near misses of the two odd spellings are no methods.
    for (const std::string& Name : {std::string("GetCAT_PricingDetails_x"), std::string("GETCat_FullItems")})
        EXPECT_EQ(JSONMethods().GetJSONWebMethod(Name), nullptr) << Name;
    // Publishing a second time must not add entries to the table: its size still equals the number
    // of distinct names.
    Initialize_CustomWebMethods();
    EXPECT_EQ(CustomWebMethods().size(), Names.size());
}

TEST_F(HandWrittenWebMethods, RecordUpsertsMergeByTheirKeysOverJSONAndSoap) {
    // The texts hold quotes, a backslash, the LIKE wildcards % and _ and letters outside ASCII.
    // Each one goes through storing, finding again and updating, so a key that was escaped wrongly
    // or matched as a pattern would show here.
    for (const std::string& HRID : cAwkwardTexts) {
        SCOPED_TRACE(HRID.substr(0, 20));
        TJSONObject First = Call("UpsertCAT_SOrganization", WithItem(Record({{"HRID", HRID}, {"Name", "one"}})));
        ASSERT_TRUE(Succeeded(First)) << JSON::Stringify(First).substr(0, 400);
        const std::string GUID = Text(First.at("Item").as_object(), "GUID");
        EXPECT_FALSE(GUID.empty());
        // The same key again updates the stored organisation and answers its GUID.
        TJSONObject Second = Call("UpsertCAT_SOrganization", WithItem(Record({{"HRID", HRID}, {"Name", "two"}})));
        ASSERT_TRUE(Succeeded(Second));
        // The second call sent a blank GUID too, so only the HRID can have led it to the stored
        // row.
        EXPECT_EQ(Text(Second.at("Item").as_object(), "GUID"), GUID);
        EXPECT_EQ(One("select Name from CAT_SOrganization where GUID = '" + GUID + "'"), "two");

        TJSONObject Category =
            Call("UpsertCAT_SItemCategory", WithItem(Record({{"HRID", HRID}, {"SOrganizationGUID", GUID}})));
        ASSERT_TRUE(Succeeded(Category)) << JSON::Stringify(Category).substr(0, 400);
        const std::string CategoryGUID = Text(Category.at("Item").as_object(), "GUID");
        // The category just stored over JSON is sent again over SOAP and must come back with the
        // same GUID. The text is escaped for XML, as a raw & or < would break the request.
        const std::string Soap =
            CallSoap("UpsertCAT_SItemCategory_", "<Item><HRID>" + Escape(HRID) + "</HRID><SOrganizationGUID>" + GUID +
                                                     "</SOrganizationGUID></Item>");
        EXPECT_NE(Soap.find("<Success>true</Success>"), std::string::npos) << Soap.substr(0, 400);
        EXPECT_NE(Soap.find("<GUID>" + CategoryGUID + "</GUID>"), std::string::npos) << Soap.substr(0, 400);
        // The reply carries the record before the method's result.
        EXPECT_LT(Soap.find("<Item"), Soap.find("<MethodResult")) << Soap.substr(0, 400);
    }
    // One row per text, although each was sent twice as an organisation and twice as a category.
    EXPECT_EQ(Rows("CAT_SOrganization"), static_cast<int>(cAwkwardTexts.size()));
    EXPECT_EQ(Rows("CAT_SItemCategory"), static_cast<int>(cAwkwardTexts.size()));
    TJSONObject Huge = Call("UpsertCAT_SOrganization", WithItem(Record({{"HRID", cHugeText}})));
    EXPECT_FALSE(Succeeded(Huge));
    // Bytes that are no UTF-8 make no JSON request.
    const std::string Raw = Post<TJSONServer>("cls=json&jsonmethod=UpsertCAT_SOrganization",
                                              "{\"SessionID\":\"S-VALID\",\"Item\":{\"HRID\":\"\xff\xfe\"}}");
    // The bytes FF and FE occur nowhere in UTF-8, so the request fails while it is being read and
    // no method runs; the row count below is unchanged.
    EXPECT_NE(Raw.find("__jsonerror__"), std::string::npos) << Raw;
    EXPECT_EQ(Rows("CAT_SOrganization"), static_cast<int>(cAwkwardTexts.size()));
}

// Two kinds of bad input are told apart here. An absent or incomplete Item reaches the method,
// which answers an ordinary failure; an Item or Options of the wrong JSON kind is turned down as
// __jsonerror__ while the request is read.
TEST_F(HandWrittenWebMethods, MissingOrMalformedItemsAnswerTheirOwnMessages) {
    // An empty Message stands for a refusal without a text: the supplier item under the unknown
    // category {nope} fails, and its message element is empty.
    struct TCase {
        std::string Method, Soap, Message;
    };
    // Without Item the record stays empty and the merge names what is missing.
    const std::vector<TCase> Cases = {
        {"UpsertCAT_SItemCategory", "", "SItemCategory.HRID can not be blank"},
        {"UpsertCAT_SOrganization", "", "SupplierOrganisation.HRID can not be blank"},
        {"UpsertCAT_SItemCategory", "<Item><HRID>x</HRID></Item>", "SItemCategory.SOrganizationGUID can not be blank"},
        {"UpsertCAT_SItem", "<Item><SItemCategoryGUID>{nope}</SItemCategoryGUID></Item>", ""}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Method + Case.Soap);
        const std::string Soap = CallSoap(Case.Method + "_", Case.Soap);
        EXPECT_NE(Soap.find("<Success>false</Success>"), std::string::npos) << Soap;
        EXPECT_NE(Soap.find(Case.Message.empty() ? "<Message />" : "<Message>" + Case.Message + "</Message>"),
                  std::string::npos)
            << Soap;
    }
    // An Item of another JSON kind is refused before anything runs.
    for (const std::string& Body :
         {std::string(R"({"Item":"x","SessionID":"S-VALID"})"), std::string(R"({"Item":[1],"SessionID":"S-VALID"})"),
          std::string(R"({"Item":{},"Options":"x","SessionID":"S-VALID"})")}) {
        SCOPED_TRACE(Body);
        const std::string Reply = Post<TJSONServer>("cls=json&jsonmethod=UpsertCAT_SOrganization", Body);
        EXPECT_NE(Reply.find("__jsonerror__"), std::string::npos) << Reply;
    }
    // No session: nothing is stored.
    TJSONObject Reply = CallJSON("UpsertCAT_SOrganization", WithItem(Record({{"HRID", "no"}})));
    // The body was sent without a session and the record in it was a valid one, so the refusal can
    // only come from the session check.
    EXPECT_EQ(Message(Reply), cBlankSession);
    EXPECT_EQ(Rows("CAT_SOrganization"), 0);
    EXPECT_EQ(Rows("CAT_SItem"), 0);
}

TEST_F(HandWrittenWebMethods, SupplierItemsAndPricesMergeUnderTheirCategory) {
    // A supplier item needs both sides in place: a category under a supplier organisation and the
    // manufactured item it offers. Both are stored through the web methods, and their GUIDs are
    // taken from the replies.
    const std::string CategoryGUID = SupplierCategory("cat");
    TJSONObject Part = UpsertPart({{"ManufacturerHRID", "M"}, {"Category1Name", "C"}, {"ItemSKU", "SKU-1"}});
    ASSERT_TRUE(Succeeded(Part)) << JSON::Stringify(Part);
    const std::string MItemGUID = Text(Part, "Guid");
    TJSONObject Item = Record({{"SKU", "S-1"}, {"SItemCategoryGUID", CategoryGUID}, {"MItemGUID", MItemGUID}});
    TJSONObject First = Call("UpsertCAT_SItem", WithItem(Item));
    ASSERT_TRUE(Succeeded(First)) << JSON::Stringify(First);
    // The very same record again, still with a blank GUID. It must meet the row of the first call,
    // so both replies name one GUID and the table holds one row.
    TJSONObject Second = Call("UpsertCAT_SItem", WithItem(Item));
    ASSERT_TRUE(Succeeded(Second));
    EXPECT_EQ(Text(First.at("Item").as_object(), "GUID"), Text(Second.at("Item").as_object(), "GUID"));
    EXPECT_EQ(Rows("CAT_SItem"), 1);

    // Snapshots are refused: the item comes back as sent and nothing is stored.
    TJSONObject History = Record({{"SItemGUID", Text(First.at("Item").as_object(), "GUID")}, {"Currency", "EUR"}});
    TJSONObject Refused = Call("UpsertCAT_SItemHistory", WithItem(History));
    EXPECT_FALSE(Succeeded(Refused));
    EXPECT_EQ(Message(Refused), "Server error.");
    EXPECT_EQ(Text(Refused.at("Item").as_object(), "Currency"), "EUR");
    // The GUID comes back blank as sent; a stored record would carry one.
    EXPECT_EQ(Text(Refused.at("Item").as_object(), "GUID"), "");
    EXPECT_EQ(Rows("CAT_SItemHistory"), 0);

    // The web method takes no snapshots, so the one that the price break must refer to is inserted
    // directly.
    test::Run(*DataSource, "insert into CAT_SItemHistory (GUID, SItemGUID) values ('{H-1}', '" +
                               Text(First.at("Item").as_object(), "GUID") + "')");
    TJSONObject Break = Record({{"SItemHistoryGUID", "{H-1}"}});
    Break["BreakQuantity"] = 10;
    Break["Price"] = 1.5;
    TJSONObject Priced = Call("UpsertCAT_SItemPricing", WithItem(Break));
    ASSERT_TRUE(Succeeded(Priced)) << JSON::Stringify(Priced);
    // The same break for the same snapshot once more: it merges into the first and the table keeps
    // a single row.
    Priced = Call("UpsertCAT_SItemPricing", WithItem(Break));
    ASSERT_TRUE(Succeeded(Priced));
    EXPECT_EQ(Rows("CAT_SItemPricing"), 1);
}

TEST_F(HandWrittenWebMethods, ClearingOptionsKeepsTheIntervalUnlessOneIsSent) {
    test::Run(*DataSource, "insert into CAT_Supplier (GUID, HRID, Name) values ('{S-1}', 'One', 'One')");
    TJSONObject Options = Record({{"SupplierGUID", "{S-1}"}});
    // No options are stored for this supplier yet. The call creates the row and with it the
    // interval of 600, which is the value found at the end.
    Options["Interval"] = 600;
    TJSONObject Reply = Call("ClearCAT_SupplierOptions", WithItem(Options));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_FALSE(Reply.contains("Item"));
    // Fills the texts behind the method's back, so that the second call has something to clear.
    test::Run(*DataSource, "update CAT_SupplierOptions set FileName = 'f', Data = 'd'");
    // An interval of 0 counts as none sent, so the stored 600 has to survive the clearing.
    Options["Interval"] = 0;
    ASSERT_TRUE(Succeeded(Call("ClearCAT_SupplierOptions", WithItem(Options))));
    EXPECT_EQ(Rows("CAT_SupplierOptions"), 1);
    // The dash tells NULL from an empty text: cleared texts read "600//", whereas NULL would read
    // "600/-/-". Clearing therefore stores empty texts.
    EXPECT_EQ(One("select Interval || '/' || coalesce(FileName, '-') || '/' || coalesce(Data, '-') from "
                  "CAT_SupplierOptions"),
              "600//");
}

// A supplier options record over JSON.
TJSONObject OptionsItem(const std::string& SupplierGUID, const std::string& FileName, const std::string& Data,
                        std::int32_t Interval) {
    // The interval is always a member of the record, even when it is 0. A test that wants it
    // absent has to erase it.
    TJSONObject Item;
    Item["GUID"] = "";
    Item["SupplierGUID"] = SupplierGUID;
    Item["FileName"] = FileName;
    Item["Data"] = Data;
    Item["Interval"] = Interval;
    return Item;
}

// Follows supplier options through three stages: what is refused before storing, what the table
// and the cache hold after a store, and what clearing does to each. The table and SupplierCache
// are checked separately because they do not change together in every call.
TEST_F(HandWrittenWebMethods, SupplierOptionsAreCheckedStoredAndCachedAsStored) {
    // An empty file is an empty SQLite database; the checks open existing files only.
    const std::string Database = (Root.PrivateFolder() / "links.db").string();
    std::ofstream(Database).close();
    // A complete text that passes the checks: a connection string naming the file just made, one
    // enabled table, and two field maps for it. The refused cases below each lack or spoil one of
    // these parts.
    const std::string Links = "[DatabaseLinks]\nConnectionString=DRIVER=SQLite3;Database=" + Database +
                              "\n[TABLE1]\nEnabled=TRUE\nTableName=Parts\n[FIELDMAP1]\nOptions=TableNameOnly=Parts|"
                              "FieldNameOnly=SPN|ParameterName=[Supplier Part Num]\n[FIELDMAP2]\nOptions="
                              "TableNameOnly=Parts|FieldNameOnly=MPN|ParameterName=[Manufacturer Part Num]\n";
    struct TCase {
        std::string SupplierGUID, FileName, Data;
        std::int32_t Interval;
        std::string Message;
    };
    // With a file name the text must name a database that opens and a table mapping.
    const std::vector<TCase> Refused = {
        {"{S-1}", "Supplier_Quillon.so", "", 0, "No DBLink information provided"},
        {"{S-1}", "Supplier_Quillon.so", "[DatabaseLinks]\nConnectionString=DRIVER=NoSuchDriver\n", 0,
         "The ODBC driver \"NoSuchDriver\" is not installed."},
        {"{S-1}", "Supplier_Quillon.so", "[DatabaseLinks]\nConnectionString=DRIVER=SQLite3;Database=" + Database + "\n",
         0, "No tables found"},
        // Without a file name the text is checked all the same, short of opening the link.
        {"{S-1}", "", "[DatabaseLinks]\nLeftQuote='\nRightQuote='\n", 0,
         "The quote texts of the options are not accepted: LeftQuote and RightQuote must be both empty, both \", "
         "both ` or [ and ]"},
        {"{S-1}", "", "[DatabaseLinks]\nConnectionString=DRIVER=/usr/lib/odbc/libsqlite3odbc.so;PWD=S3cretPw\n", 0,
         "The ODBC driver \"/usr/lib/odbc/libsqlite3odbc.so\" is a library path; name a driver installed with "
         "unixODBC (odbcinst.ini) instead."},
        {"{S-1}", "", "[DatabaseLinks]\nConnectionString=DRIVER=SQLite3;Database=/etc/passwd\n", 0,
         "The database file \"/etc/passwd\" is outside the folders allowed for database files."},
        {"{S-1}", "", "[DatabaseLinks]\nConnectionString=DRIVER=SQLite3;Database=" + Database + ".missing\n", 0,
         "The database file \"" + Database + ".missing\" does not exist."}};
    // None of the cases may store or cache anything; that is checked once, after the loop and the
    // two record methods. One connection string holds a password, and the message expected for it
    // names the driver only.
    for (const TCase& Case : Refused) {
        SCOPED_TRACE(Case.Data);
        TJSONObject Reply =
            Call("UpsertCAT_SupplierOption", WithItem(OptionsItem(Case.SupplierGUID, Case.FileName, Case.Data, 60)));
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply), Case.Message);
        // The reply to a refusal holds the method's result and nothing else: the record sent is
        // not echoed, and with it neither its connection string.
        EXPECT_EQ(JSON::Stringify(Reply), "{\"MethodResult\":" + JSON::Stringify(Reply.at("MethodResult")) + "}");
    }
    // The record methods check what they store alike.
    Initialize_API_WebMethods();
    TJSONObject Add;
    // Uses the last refused case, the database file that does not exist. The same body serves for
    // adding and for updating, and both must give the message the upsert gave.
    Add["Records"] = TJSONList{OptionsItem("{S-1}", "", Refused.back().Data, 60)};
    TJSONObject Reply = Call("AddCAT_SupplierOptions", Add);
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), Refused.back().Message);
    Reply = Call("UpdateCAT_SupplierOptions", Add);
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), Refused.back().Message);
    EXPECT_EQ(Rows("CAT_SupplierOptions"), 0);
    EXPECT_FALSE(SupplierCache().HasItem("{S-1}"));

    // Stored and cached: with a valid link, then with an empty file name a text naming no link.
    Reply = Call("UpsertCAT_SupplierOption", WithItem(OptionsItem("{S-1}", "Supplier_Quillon.so", Links, 600)));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    // Without a file name a text that names no connection passes as it stands. The cache must then
    // hold exactly this text.
    Reply = Call("UpsertCAT_SupplierOption", WithItem(OptionsItem("{S-2}", "", "anything at all", 30)));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    TOwned<CAT_SupplierOptions> Cached = SupplierCache().GetOptionsBySupplierGUID("{S-2}");
    ASSERT_TRUE(Cached);
    EXPECT_EQ(Cached->Data, "anything at all");

    // Empty texts and no interval keep what is stored; the cache gets the stored row.
    TJSONObject Keep = OptionsItem("{S-1}", "", "", 0);
    // Takes the interval out of the body, so this call differs from one that sends 0.
    Keep.erase("Interval");
    Reply = Call("UpsertCAT_SupplierOption", WithItem(Keep));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    Cached = SupplierCache().GetOptionsBySupplierGUID("{S-1}");
    ASSERT_TRUE(Cached);
    // The request held empty texts, yet the cache has the full ones: it is filled from the row as
    // stored, not from the record as sent.
    EXPECT_EQ(Cached->Data, Links);
    EXPECT_EQ(Cached->FileName, "Supplier_Quillon.so");
    EXPECT_EQ(Cached->Interval, 600);
    EXPECT_EQ(Rows("CAT_SupplierOptions"), 2);

    // A store that fails leaves the cache as it was.
    const std::string LongGUID(200, 'g');
    // A GUID of 200 characters does not fit and the store fails. The cache must not know the
    // supplier afterwards, so it may be filled only once the store has succeeded.
    Reply = Call("UpsertCAT_SupplierOption", WithItem(OptionsItem(LongGUID, "", "new", 5)));
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_FALSE(SupplierCache().HasItem(LongGUID));

    // Clearing empties the stored texts but not the cache.
    Reply = Call("ClearCAT_SupplierOptions", WithItem(OptionsItem("{S-1}", "x", "y", 0)));
    // The record carries the texts "x" and "y", but clearing ignores them and stores empty ones.
    // The interval of 0 leaves the 600 in place, hence "/600" below.
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(One("select coalesce(Data, '') || '/' || Interval from CAT_SupplierOptions where SupplierGUID = '{S-1}'"),
              "/600");
    // The cached options still hold the text from before the clearing, so a reader of the cache
    // and a reader of the table see different things at this point.
    EXPECT_EQ(SupplierCache().GetOptionsBySupplierGUID("{S-1}")->Data, Links);

    // The connection check answers 1 or 0 with the driver's text.
    TJSONObject Check;
    Check["ConnStr"] = "DRIVER=SQLite3;Database=" + Database;
    Reply = Call("ValidateDBConnection", Check);
    // This method answers in a form of its own: Success as a number with Message beside it, and no
    // MethodResult around them. The comparison is on the whole text, so a further member would
    // fail it.
    EXPECT_EQ(JSON::Stringify(Reply), "{\"Success\":1,\"Message\":\"\"}");
    Check["ConnStr"] = "DRIVER=/tmp/x.so";
    Reply = Call("ValidateDBConnection", Check);
    EXPECT_EQ(Reply.at("Success"), 0);
    EXPECT_EQ(
        Text(Reply, "Message"),
        "The ODBC driver \"/tmp/x.so\" is a library path; name a driver installed with unixODBC (odbcinst.ini) instead.");
    // Over SOAP the same outcome is written as true or false instead of 1 or 0.
    EXPECT_NE(CallSoap("ValidateDBConnection_", "<ConnStr>DSN=NoSuchSource</ConnStr>").find("<Success>false</Success>"),
              std::string::npos);
    EXPECT_NE(CallSoap("ValidateDBConnection_", "<ConnStr>DRIVER=SQLite3;Database=" + Escape(Database) + "</ConnStr>")
                  .find("<Success>true</Success>"),
              std::string::npos);
    // Without a session: false and the session check's refusal.
    EXPECT_EQ(JSON::Stringify(CallJSON("ValidateDBConnection", Check)),
              "{\"Success\":0,\"Message\":\"Access denied! Session ID cannot be blank.\"}");
}

// The three required texts are checked in a fixed order: manufacturer, first category, SKU. Only
// the first one missing is named.
TEST_F(HandWrittenWebMethods, ManufacturedItemPreconditionsAnswerInOrderAlsoForAbsentKeys) {
    struct TCase {
        std::vector<std::pair<std::string, std::string>> Texts;
        std::string Message;
    };
    // The empty body lacks all three texts and is told of the manufacturer only. The second case
    // sends an empty manufacturer and gets the same message, so absent and empty count alike.
    const std::vector<TCase> Cases = {
        {{}, "UpsertPartError : Manufacturer HRID cannot be blank"},
        {{{"ManufacturerHRID", ""}, {"Category1Name", "C"}, {"ItemSKU", "S"}},
         "UpsertPartError : Manufacturer HRID cannot be blank"},
        {{{"ManufacturerHRID", "M"}, {"ItemSKU", "S"}}, "UpsertPartError : Category 1 Name cannot be blank"},
        {{{"ManufacturerHRID", "M"}, {"Category1Name", "C"}}, "UpsertPartError : Item SKU cannot be blank"}};
    for (const TCase& Case : Cases) {
        TJSONObject Body;
        for (const auto& [Key, Value] : Case.Texts)
            Body[Key] = Value;
        TJSONObject Reply = Call("UpsertCAT_ManufacturedItem", Body);
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply), Case.Message);
        EXPECT_EQ(Text(Reply, "Guid"), "");
        // Guid stays in the reply of a failed call, empty, and it comes before the other members.
        EXPECT_EQ(Reply.begin()->key(), "Guid");
    }
    const std::string Soap = CallSoap("UpsertCAT_ManufacturedItem_", "<ManufacturerHRID>M</ManufacturerHRID>");
    EXPECT_NE(Soap.find("UpsertPartError : Category 1 Name cannot be blank"), std::string::npos) << Soap;
    // The later cases sent a valid manufacturer. It was not stored either, so the checks come
    // before the first write.
    EXPECT_EQ(Rows("CAT_MOrganization"), 0);
    EXPECT_EQ(Rows("CAT_MItem"), 0);
}

TEST_F(HandWrittenWebMethods, ManufacturedItemIsFoundAgainAndBuildsItsCategoryChain) {
    // The second category is left out between the first and the third. The gap must be closed
    // rather than filled with an empty category: two categories are stored, C with A as its
    // parent.
    TJSONObject First = UpsertPart({{"ManufacturerHRID", "ACME"},
                                    {"ManufacturerName", "Acme Inc"},
                                    {"Category1Name", "A"},
                                    {"Category3Name", "C"},
                                    {"ItemSKU", "X-1"},
                                    {"ItemDescription", "first"}});
    ASSERT_TRUE(Succeeded(First)) << JSON::Stringify(First);
    const std::string Guid = Text(First, "Guid");
    // One edit result: the part's add.
    ASSERT_EQ(Result(First).at("Results").as_array().size(), 1u);
    // The call also stored a manufacturer and two categories, but the results list only the part.
    // A caller can take the single entry's GUID as the part's.
    EXPECT_EQ(Text(Result(First).at("Results").as_array()[0].as_object(), "GUID"), Guid);
    // C sits directly under A, and the part under C.
    EXPECT_EQ(One("select c.HRID || '<' || p.HRID from CAT_MItem i join CAT_MItemCategory c on c.GUID = "
                  "i.MItemCategoryGUID join CAT_MItemCategory p on p.GUID = c.ParentMItemCategoryGUID"),
              "C<A");
    // Found again by HRID (no synonym is stored), nothing changed.
    TJSONObject Again = UpsertPart({{"ManufacturerHRID", "ACME"},
                                    {"ManufacturerName", "other"},
                                    {"Category1Name", "Z"},
                                    {"ItemSKU", "X-1"},
                                    {"ItemDescription", "second"}});
    // The second call sent another manufacturer name, another category and another description. A
    // part that is found is answered as stored: there is no category Z, and the description is
    // still "first".
    ASSERT_TRUE(Succeeded(Again));
    EXPECT_EQ(Text(Again, "Guid"), Guid);
    EXPECT_EQ(Rows("CAT_MItem"), 1);
    EXPECT_EQ(Rows("CAT_MItemCategory"), 2);
    EXPECT_EQ(Rows("CAT_MOrganizationSynonym"), 0);
    EXPECT_EQ(One("select Description from CAT_MItem"), "first");
    // Awkward texts are stored and found as sent.
    for (const std::string& T : cAwkwardTexts) {
        // The same text serves as manufacturer, category and SKU, so each of the three lookups
        // meets it, first while storing and then while finding.
        SCOPED_TRACE(T.substr(0, 20));
        TJSONObject Added = UpsertPart({{"ManufacturerHRID", T}, {"Category1Name", T}, {"ItemSKU", T}});
        ASSERT_TRUE(Succeeded(Added)) << JSON::Stringify(Added).substr(0, 400);
        TJSONObject Found = UpsertPart({{"ManufacturerHRID", T}, {"Category1Name", T}, {"ItemSKU", T}});
        EXPECT_EQ(Text(Found, "Guid"), Text(Added, "Guid"));
    }
    EXPECT_EQ(Rows("CAT_MItem"), 1 + static_cast<int>(cAwkwardTexts.size()));
    // The manufacturer and the category exist and only the SKU is too long. The call fails with an
    // empty Guid and adds no part.
    TJSONObject Huge = UpsertPart({{"ManufacturerHRID", "ACME"}, {"Category1Name", "A"}, {"ItemSKU", cHugeText}});
    EXPECT_FALSE(Succeeded(Huge));
    EXPECT_EQ(Text(Huge, "Guid"), "");
    EXPECT_EQ(Rows("CAT_MItem"), 1 + static_cast<int>(cAwkwardTexts.size()));
}

// Reads one part with its offers, each offer's latest snapshot and that snapshot's price breaks.
// It then damages the manufacturer side step by step to see how the call behaves when a link leads
// nowhere.
TEST_F(HandWrittenWebMethods, FullItemReadsTheWholeSupplierTreeWithTheLatestSnapshot) {
    const std::string CategoryGUID = SupplierCategory("tree");
    TJSONObject Part = UpsertPart(
        {{"ManufacturerHRID", "M"}, {"ManufacturerName", "Maker"}, {"Category1Name", "C"}, {"ItemSKU", "P-1"}});
    ASSERT_TRUE(Succeeded(Part));
    const std::string MItemGUID = Text(Part, "Guid");
    TJSONObject SItem =
        Call("UpsertCAT_SItem",
             WithItem(Record({{"SKU", "S-1"}, {"SItemCategoryGUID", CategoryGUID}, {"MItemGUID", MItemGUID}})));
    ASSERT_TRUE(Succeeded(SItem));
    const std::string SItemGUID = Text(SItem.at("Item").as_object(), "GUID");
    // Two snapshots of one offer, a year apart. Their dates decide which is the latest; they are
    // inserted directly because the web method refuses snapshots.
    test::Run(*DataSource, "insert into CAT_SItemHistory (GUID, SItemGUID, CreatedAt) values ('{H-old}', '" +
                               SItemGUID + "', '2020-01-01 00:00:00')");
    test::Run(*DataSource, "insert into CAT_SItemHistory (GUID, SItemGUID, CreatedAt) values ('{H-new}', '" +
                               SItemGUID + "', '2021-01-01 00:00:00')");
    // The three breaks belong to {H-new}, so finding all of them below also shows that the prices
    // were read for the right snapshot.
    for (const char* Break : {"1", "10", "100"})
        test::Run(*DataSource, std::string("insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity) "
                                           "values ('{B-") +
                                   Break + "}', '{H-new}', " + Break + ")");

    TJSONObject Body;
    Body["Guids"] = TJSONList{MItemGUID};
    TJSONObject Reply = Call("GETCat_FullItem", Body);
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    ASSERT_EQ(Reply.at("Records").as_array().size(), 1u);
    const TJSONObject& Item = Reply.at("Records").as_array()[0].as_object();
    // The manufacturer's name, "Maker", and not its HRID, "M".
    EXPECT_EQ(Text(Item, "OrganizationName"), "Maker");
    ASSERT_EQ(Item.at("SItems").as_array().size(), 1u);
    const TJSONObject& Offer = Item.at("SItems").as_array()[0].as_object();
    // The offer's member is spelled with a small o, unlike the part's. The supplier organisation
    // was stored with an HRID and no name, and the member is empty.
    EXPECT_EQ(Text(Offer, "organizationName"), "");
    ASSERT_EQ(Offer.at("SItemHistory").as_array().size(), 1u);
    const TJSONObject& Snapshot = Offer.at("SItemHistory").as_array()[0].as_object();
    EXPECT_EQ(Text(Snapshot, "GUID"), "{H-new}");
    EXPECT_EQ(Snapshot.at("SItemPricing").as_array().size(), 3u);
    // Over SOAP the list arrives as child elements of Guids. The new snapshot must be in the text
    // and the old one must not.
    const std::string Soap = CallSoap("GETCat_FullItem_", "<Guids><g>" + MItemGUID + "</g></Guids>");
    EXPECT_NE(Soap.find("{H-new}"), std::string::npos) << Soap;
    EXPECT_EQ(Soap.find("{H-old}"), std::string::npos) << Soap;

    // A category naming a missing organisation fails the call; the item read so far is answered.
    test::Run(*DataSource, "update CAT_MItemCategory set OrganizationGUID = '{gone}'");
    Reply = Call("GETCat_FullItem", Body);
    EXPECT_FALSE(Succeeded(Reply));
    // A failed call can still carry records, so a caller has to look at the success flag before
    // trusting the list to be complete.
    EXPECT_EQ(Reply.at("Records").as_array().size(), 1u);
    // A missing category leaves the name empty and the call succeeds.
    test::Run(*DataSource, "delete from CAT_MItemCategory");
    Reply = Call("GETCat_FullItem", Body);
    EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    // Compare the step before: a category that is there but names a missing organisation is an
    // error, while a missing category only leaves the name blank.
    EXPECT_EQ(Text(Reply.at("Records").as_array()[0].as_object(), "OrganizationName"), "");
}

TEST_F(HandWrittenWebMethods, FullItemGuidListsFindOnlyTheirOwnRowsAndAreBounded) {
    TJSONObject Part = UpsertPart({{"ManufacturerHRID", "M"}, {"Category1Name", "C"}, {"ItemSKU", "P-1"}});
    ASSERT_TRUE(Succeeded(Part));
    std::string Guid = Text(Part, "Guid");
    // The part's own GUID in lower case. GUIDs are compared as texts, case included, so this
    // spelling must find nothing.
    std::string Lower = Guid;
    for (char& C : Lower)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    // Near misses and texts that would change the statement if they were written into it unquoted,
    // plus a backslash and the two LIKE wildcards. Each list must be taken as plain texts that
    // match no row.
    const std::vector<TJSONList> NoRows = {
        {Lower}, {"{" + Guid + "}"}, {"x') OR ('1'='1"}, {"'); delete from CAT_MItem; --"}, {"\\", "%", "_"}};
    for (const TJSONList& Guids : NoRows) {
        SCOPED_TRACE(JSON::Stringify(TJSONValue(Guids)));
        TJSONObject Body;
        Body["Guids"] = Guids;
        // A list that matches nothing is a success with no records, unlike the call further down
        // that sends no list.
        TJSONObject Reply = Call("GETCat_FullItem", Body);
        EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
        EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);
    }
    // The part is still there, so the delete text in one of the lists was never run.
    EXPECT_EQ(Rows("CAT_MItem"), 1);
    // No list: no records, no message, not a success.
    TJSONObject Reply = Call("GETCat_FullItem", {});
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), "");
    EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);
    // Above the bound nothing runs.
    TJSONList Many(501, TJSONValue(Guid));
    TJSONObject Body;
    // The list repeats one valid GUID 501 times. The entries are counted as sent, so repeating a
    // GUID does not help to stay under the bound of 500.
    Body["Guids"] = Many;
    Reply = Call("GETCat_FullItem", Body);
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), "Too many manufactured items (at most 500).");
    // A single text in place of the list is not taken as a list of one; the request is refused
    // while it is read.
    Body["Guids"] = "x";
    EXPECT_NE(
        Post<TJSONServer>("cls=json&jsonmethod=GETCat_FullItem", JSON::Stringify(Signed(Body))).find("__jsonerror__"),
        std::string::npos);
}

// Two read-only methods. The statistics count the stored rows; the keyword search answers no
// records even for a text that is a stored SKU.
TEST_F(HandWrittenWebMethods, StatisticsCountAndKeywordSearchFindsNothing) {
    ASSERT_TRUE(Succeeded(UpsertPart({{"ManufacturerHRID", "M"}, {"Category1Name", "C"}, {"ItemSKU", "P-1"}})));
    ASSERT_TRUE(Succeeded(UpsertPart({{"ManufacturerHRID", "M"}, {"Category1Name", "C"}, {"ItemSKU", "P-2"}})));
    TJSONObject Reply = Call("GetCAT_Statistics", {});
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Reply.at("CountMItems"), 2);
    EXPECT_EQ(Reply.at("CountSItems"), 0);
    // The counts come first in the reply, ahead of the method's result.
    EXPECT_EQ(Reply.begin()->key(), "CountMItems");
    const std::string Soap = CallSoap("GetCAT_Statistics_", "");
    EXPECT_NE(Soap.find("<CountMItems>2</CountMItems>"), std::string::npos) << Soap;
    EXPECT_EQ(Message(CallJSON("GetCAT_Statistics", {})), cBlankSession);

    TJSONObject Search;
    Search["SearchText"] = "P-1";
    // "P-1" is the SKU of a part stored above. The answer is still an empty list, not a success,
    // and has no message; a caller can not tell from it why nothing was found.
    Reply = Call("KeywordSearchCAT_MItems", Search);
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), "");
    EXPECT_EQ(JSON::Stringify(Reply),
              "{\"Records\":[],\"MethodResult\":" + JSON::Stringify(Reply.at("MethodResult")) + "}");
}

// Two manufactured items of one manufacturer; the first offered by an active supplier with a
// latest snapshot of three price breaks.
void SeedPricing(const TDataSource_AbstractDB& Source) {
    // The statements run one by one in this order, so each row stands after the rows it names:
    // manufacturer, category and parts, then supplier, organisation, category, offer, snapshot and
    // breaks. The second part, {M-2}, gets no offer, which is what makes the three detail queries
    // return different numbers of rows.
    for (const char* SQL :
         {"insert into CAT_MOrganization (GUID, HRID, Name) values ('{MO}', 'ACME', 'Acme')",
          "insert into CAT_MItemCategory (GUID, HRID, Name, OrganizationGUID) values ('{MC}', 'Reg', 'Reg', '{MO}')",
          "insert into CAT_MItem (GUID, SKU, Name, MItemCategoryGUID) values ('{M-1}', 'LM317T', 'one', '{MC}')",
          "insert into CAT_MItem (GUID, SKU, Name, MItemCategoryGUID) values ('{M-2}', 'LM337T', 'two', '{MC}')",
          "insert into CAT_Supplier (GUID, HRID, Name, IsActive) values ('{S}', 'Dist', 'Dist', 1)",
          "insert into CAT_SOrganization (GUID, HRID, Name, SupplierGUID) values ('{SO}', 'Dist', 'Dist', '{S}')",
          "insert into CAT_SItemCategory (GUID, HRID, Name, SOrganizationGUID) values ('{SC}', 'P', 'P', '{SO}')",
          "insert into CAT_SItem (GUID, SKU, MItemGUID, SItemCategoryGUID) values ('{SI}', 'D-1', '{M-1}', '{SC}')",
          "insert into CAT_SItemHistory (GUID, SItemGUID, AvailableQuantity) values ('{H}', '{SI}', 40)",
          "insert into CAT_SItemHistoryOptimization (SItemGUID, HistoryGUID, AvailableQuantity) values "
          "('{SI}', '{H}', 40)",
          "insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) values ('{P1}', '{H}', 1, 2)",
          "insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) values ('{P2}', '{H}', 10, 1.5)",
          "insert into CAT_SItemPricing (GUID, SItemHistoryGUID, BreakQuantity, Price) values ('{P3}', '{H}', 100, 1)"})
        test::Run(Source, SQL);
}

// Runs the three detail queries through the same checks: the rows found, the shape of the reply,
// lists that match nothing, the bound on the list, a wrong JSON kind, SOAP and the missing
// session.
TEST_F(HandWrittenWebMethods, DetailQueriesAnswerTheirRowsAndEmptyListsSucceed) {
    SeedPricing(*DataSource);
    struct TCase {
        std::string Method;
        std::size_t Rows;
    };
    // The same two parts give three counts. Pricing has a row for each break of the one offer (3),
    // the part details a row for each part, offered or not (2), and the offer details a row for
    // the single offer (1).
    for (const TCase& Case :
         std::vector<TCase>{{"GETCAT_PricingDetails", 3}, {"GetCAT_MItemDetails", 2}, {"GetCAT_SItemDetails", 1}}) {
        SCOPED_TRACE(Case.Method);
        TJSONObject Body;
        Body["MItemGUIDs"] = TJSONList{"{M-1}", "{M-2}"};
        TJSONObject Reply = Call(Case.Method, Body);
        ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
        EXPECT_EQ(Reply.at("Records").as_array().size(), Case.Rows);
        // The comparison with a text put together by hand fixes the members and their order:
        // Records, DebugLog, MethodResult. A member more or a changed order fails it.
        EXPECT_EQ(JSON::Stringify(Reply),
                  "{\"Records\":" + JSON::Stringify(Reply.at("Records")) +
                      ",\"DebugLog\":\"\",\"MethodResult\":" + JSON::Stringify(Reply.at("MethodResult")) + "}");
        EXPECT_EQ(JSONValueToBoolean(Result(Reply).at("MoreDataAvailable")), 0);
        // No list, or GUIDs that match nothing as sent: no rows, and a success.
        for (const TJSONList& GUIDs : std::vector<TJSONList>{
                 {}, {"{m-1}"}, {"M-1"}, {"{M-1}') OR ('1'='1"}, {"'); delete from CAT_MItem; --"}, {"%", "_", "\\"}}) {
            SCOPED_TRACE(JSON::Stringify(TJSONValue(GUIDs)));
            Body["MItemGUIDs"] = GUIDs;
            Reply = Call(Case.Method, Body);
            // An empty list is a success with no rows here.
            EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
            EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);
        }
        // One more than the bound. The refusal still carries an empty Records list.
        Body["MItemGUIDs"] = TJSONList(501, TJSONValue("{M-1}"));
        Reply = Call(Case.Method, Body);
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply), "Too many manufactured items (at most 500).");
        EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);
        Body["MItemGUIDs"] = "{M-1}";
        EXPECT_NE(Post<TJSONServer>("cls=json&jsonmethod=" + Case.Method, JSON::Stringify(Signed(Body)))
                      .find("__jsonerror__"),
                  std::string::npos);
        const std::string Soap = CallSoap(Case.Method + "_", "<MItemGUIDs><g>{M-1}</g></MItemGUIDs>");
        EXPECT_NE(Soap.find("<Success>true</Success>"), std::string::npos) << Soap;
        EXPECT_NE(Soap.find("<DebugLog"), std::string::npos) << Soap;
        EXPECT_EQ(Message(CallJSON(Case.Method, {})), cBlankSession);
    }
    // Checked after the loop because the lists that hold a delete went through all three methods:
    // both parts must still be there.
    EXPECT_EQ(Rows("CAT_MItem"), 2);
    TJSONObject Body;
    Body["MItemGUIDs"] = TJSONList{"{M-1}"};
    TJSONObject Reply = Call("GETCAT_PricingDetails", Body);
    std::vector<std::string> Breaks;
    for (const TJSONValue& Row : Reply.at("Records").as_array())
        Breaks.push_back(Text(Row.as_object(), "SItemPricing_BreakQuantity") + "@" +
                         Text(Row.as_object(), "SOrganization_Name"));
    // The order of the rows is not promised, so the texts are sorted before comparing. Sorted as
    // texts, "100@Dist" comes before "10@Dist" and that before "1@Dist", because the digit 0 sorts
    // before @.
    std::sort(Breaks.begin(), Breaks.end());
    EXPECT_EQ(Breaks, (std::vector<std::string>{"100@Dist", "10@Dist", "1@Dist"}));
}

// A batch element: the manufacturer side and offers of (supplier, organisation HRID, SKU).
TJSONObject BatchElement(const std::string& Maker, const std::string& SKU,
                         const std::vector<std::vector<std::string>>& Offers = {}) {
    // Builds the nested form of one batch element. GUIDs are blank throughout, so the method has
    // to find or make each row by its keys. The manufacturer's category follows from its name:
    // "TI" gets "Cat-TI".
    TJSONObject Organization, Category, Item, Batched, Element;
    Organization["GUID"] = "";
    Organization["HRID"] = Maker;
    Organization["Name"] = Maker;
    Category["GUID"] = "";
    Category["HRID"] = "Cat-" + Maker;
    Item["GUID"] = "";
    Item["SKU"] = SKU;
    Batched["MOrganization"] = Organization;
    Batched["MItemCategory"] = Category;
    Batched["MItem"] = Item;
    Element["BatchedMItem"] = Batched;
    TJSONList SItems;
    // An offer is a list of exactly three texts, read by position without a check: supplier name,
    // organisation HRID, SKU. The category is "SCat" for each of them.
    for (const std::vector<std::string>& Offer : Offers) {
        TJSONObject SOrganization, SCategory, SItem, Batch;
        SOrganization["GUID"] = "";
        SOrganization["HRID"] = Offer[1];
        SCategory["GUID"] = "";
        SCategory["HRID"] = "SCat";
        SItem["GUID"] = "";
        SItem["SKU"] = Offer[2];
        Batch["Supplier"] = Offer[0];
        Batch["SOrganization"] = SOrganization;
        Batch["SItemCategory"] = SCategory;
        Batch["SItem"] = SItem;
        SItems.push_back(Batch);
    }
    Element["BatchedSItems"] = SItems;
    return Element;
}

// By default the batch asks to skip the immediate price update, so that storing can be tested
// without a search at the suppliers. Passing false leaves Options out altogether.
TJSONObject Batch(const TJSONList& Elements, bool Skip = true) {
    TJSONObject Body;
    Body["BatchItems"] = Elements;
    if (Skip)
        Body["Options"] = TJSONList{"SkipImmediatePriceUpdate"};
    return Body;
}

// One entry per batch element that was begun. The reference points into the reply, so the reply
// has to be kept in a variable while it is used.
const TJSONList& Children(const TJSONObject& Reply) {
    return Reply.at("MethodResult").as_object().at("ChildrenResults").as_array();
}

TEST_F(HandWrittenWebMethods, BatchesStoreEachElementAndReportItsOffers) {
    test::TFakeSupplierSystem Fake;
    test::TFakeSupplierSystemInstallation Installed(Fake);
    // Three elements that end differently: one with a refused offer (blank organisation HRID) and
    // a good one, one with a blank SKU, and one without faults. The call as a whole is a success
    // although two of its parts failed, so failures have to be looked for among the children.
    TJSONObject Reply = Call("UpsertCAT_SupplierInformation",
                             Batch({BatchElement("TI", "LM358", {{"Digi", "", "D-1"}, {"Digi", "Digi Org", "D-2"}}),
                                    BatchElement("TI", ""), BatchElement("ON", "MC7805", {{"Mouser", "M", "M-1"}})}));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Text(Reply, "DebugLog"), "");
    ASSERT_EQ(Children(Reply).size(), 3u);
    // First element: its manufacturer side stored, its first offer refused, its second stored.
    const TJSONObject& First = Children(Reply)[0].as_object();
    EXPECT_EQ(First.at("Success"), 1);
    // Success is kept at two levels. The element's own entry speaks for the manufacturer side and
    // is 1; the entry below it sums up the offers and is 0 because one of the two was refused.
    const TJSONObject& Offers = First.at("ChildrenResults").as_array()[0].as_object();
    EXPECT_EQ(Offers.at("Success"), 0);
    ASSERT_EQ(Offers.at("Results").as_array().size(), 2u);
    EXPECT_EQ(Text(Offers.at("Results").as_array()[0].as_object(), "Message"),
              "SupplierOrganisation.HRID can not be blank");
    EXPECT_EQ(Offers.at("Results").as_array()[1].as_object().at("Success"), 1);
    // Second: a blank SKU stops that element only.
    const TJSONObject& Second = Children(Reply)[1].as_object();
    EXPECT_EQ(Second.at("Success"), 0);
    EXPECT_EQ(Text(Second, "Message"), "ManufactureItem.SKU can not be blank");
    // The element ended before its offers were looked at, so there is no entry for them.
    EXPECT_TRUE(Second.at("ChildrenResults").as_array().empty());
    EXPECT_EQ(Children(Reply)[2].as_object().at("Success"), 1);
    // The echoed elements carry the GUIDs they were given.
    const TJSONObject& Echo = Reply.at("BatchItems").as_array()[0].as_object();
    // The request sent a blank GUID here. The echoed element holds the stored one, and the offer
    // "D-2" must refer to it.
    const std::string MItemGUID = Text(Echo.at("BatchedMItem").as_object().at("MItem").as_object(), "GUID");
    EXPECT_FALSE(MItemGUID.empty());
    EXPECT_EQ(One("select MItemGUID from CAT_SItem where SKU = 'D-2'"), MItemGUID);
    // The parts are LM358 and MC7805, the offers D-2 and M-1. "Digi" is named by two offers and
    // still makes one supplier row beside "Mouser".
    EXPECT_EQ(Rows("CAT_MItem"), 2);
    EXPECT_EQ(Rows("CAT_SItem"), 2);
    EXPECT_EQ(Rows("CAT_Supplier"), 2);
    // Nothing was searched.
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(HandWrittenWebMethods, BatchAdoptsAStoredPartUnderANewNameAndFindsItAgain) {
    // Stores the part under the manufacturer "Texas". The calls that follow send the same SKU
    // under the name "TI Inc", first as an unknown name and then as a known one.
    ASSERT_TRUE(Succeeded(Call("UpsertCAT_SupplierInformation", Batch({BatchElement("Texas", "LM358")}))));
    // Unknown name, known SKU: the stored item, category and manufacturer are echoed and the
    // name becomes a synonym.
    TJSONObject Reply = Call("UpsertCAT_SupplierInformation", Batch({BatchElement("TI Inc", "LM358")}));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Children(Reply)[0].as_object().at("Success"), 1) << JSON::Stringify(Reply);
    const TJSONObject& Echo = Reply.at("BatchItems").as_array()[0].as_object().at("BatchedMItem").as_object();
    // The echo shows the stored manufacturer and not the name sent: what the caller gets back is
    // the row its element was matched with.
    EXPECT_EQ(Text(Echo.at("MOrganization").as_object(), "HRID"), "Texas");
    EXPECT_EQ(Text(Echo.at("MItemCategory").as_object(), "HRID"), "Cat-Texas");
    EXPECT_EQ(Rows("CAT_MOrganizationSynonym"), 1);
    EXPECT_EQ(One("select Name from CAT_MOrganizationSynonym"), "TI Inc");
    // The third call finds the name among the synonyms, so it adds neither a second synonym nor
    // another manufacturer.
    Reply = Call("UpsertCAT_SupplierInformation", Batch({BatchElement("TI Inc", "LM358")}));
    ASSERT_TRUE(Succeeded(Reply));
    EXPECT_EQ(Rows("CAT_MOrganizationSynonym"), 1);
    EXPECT_EQ(Rows("CAT_MOrganization"), 1);
    EXPECT_EQ(Rows("CAT_MItem"), 1);
}

// Two spellings of one key: blanks and no-break spaces at the ends, NFC and NFD.
struct TKeyPair {
    // Name only labels the trace. First is sent before Second, so the row is made under the first
    // spelling and has to be found under the second.
    const char* Name;
    std::string First, Second;
};
const std::vector<TKeyPair> cKeyPairs = {{"blanks", "K1", " K1 "},
                                         {"no-break spaces", "K2\u00A0", "\u3000K2"},
                                         {"NFC then NFD", "Cat\u00E93", "Cate\u03013"},
                                         {"NFD then NFC", "Cate\u03014", "Cat\u00E94"}};
// Keys every write refuses, and the words of its refusal.
const std::vector<std::pair<std::string, std::string>> cRefusedKeys = {{"K\x01", "can not hold control characters"},
                                                                       {"\x1b[31mK", "can not hold control characters"},
                                                                       {"K\x07", "can not hold control characters"},
                                                                       {"K\u009B", "can not hold control characters"}};

TEST_F(HandWrittenWebMethods, KeySpellingsMeetOneRowInEveryHandWrittenWrite) {
    test::TFakeSupplierSystem Fake;
    test::TFakeSupplierSystemInstallation Installed(Fake);
    // The number of pairs done so far. Each pair may add one row to each table it touches, so the
    // row counts are compared with this number after each write; a spelling that was not
    // recognised would put a table one ahead.
    int Made = 0;
    for (const TKeyPair& Pair : cKeyPairs) {
        SCOPED_TRACE(Pair.Name);
        ++Made;
        // The manufactured-item upsert: maker, category and part all found again.
        auto Part = [&](const std::string& Key) {
            return UpsertPart({{"ManufacturerHRID", Key}, {"Category1Name", Key}, {"ItemSKU", Key}});
        };
        // The two calls run in the order written, the first spelling before the second. The first
        // stores the manufacturer, the category and the part, and the second has to find all
        // three.
        TJSONObject First = Part(Pair.First), Second = Part(Pair.Second);
        ASSERT_TRUE(Succeeded(First)) << JSON::Stringify(First);
        ASSERT_TRUE(Succeeded(Second)) << JSON::Stringify(Second);
        EXPECT_EQ(Text(Second, "Guid"), Text(First, "Guid"));
        EXPECT_EQ(Rows("CAT_MOrganization"), Made);
        EXPECT_EQ(Rows("CAT_MItemCategory"), Made);
        EXPECT_EQ(Rows("CAT_MItem"), Made);
        // The batch finds the part by its SKU; its offers merge by their own keys.
        for (const std::string& Key : {Pair.First, Pair.Second}) {
            // The manufacturer's name gets the prefix "B-" and is therefore unknown, while the SKU
            // is known. The batch has to take over the stored part, so the number of parts does
            // not grow, and the offer's organisation and SKU must meet in one row for both
            // spellings.
            TJSONObject Reply =
                Call("UpsertCAT_SupplierInformation", Batch({BatchElement("B-" + Key, Key, {{"Digi", Key, Key}})}));
            ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
        }
        EXPECT_EQ(Rows("CAT_MItem"), Made);
        EXPECT_EQ(Rows("CAT_SOrganization"), Made);
        EXPECT_EQ(Rows("CAT_SItem"), Made);
        // The record upsert answers the stored row.
        TJSONObject Organization = Call("UpsertCAT_SOrganization", WithItem(Record({{"HRID", Pair.First}})));
        // The organisation with this key was already stored by the batch above. The record upsert
        // has to find that row too, so the number of organisations still equals the number of
        // pairs.
        TJSONObject Again = Call("UpsertCAT_SOrganization", WithItem(Record({{"HRID", Pair.Second}})));
        ASSERT_TRUE(Succeeded(Again)) << JSON::Stringify(Again);
        EXPECT_EQ(Text(Again.at("Item").as_object(), "GUID"), Text(Organization.at("Item").as_object(), "GUID"));
        EXPECT_EQ(Rows("CAT_SOrganization"), Made);
    }
    // Control characters are refused at the start, inside or at the end of a key, also the one
    // above the ASCII range. They are not trimmed away like blanks.
    for (const auto& [Key, Refusal] : cRefusedKeys) {
        SCOPED_TRACE(Escape(Key));
        for (const char* Field : {"ManufacturerHRID", "Category1Name", "ItemSKU"}) {
            TJSONObject Body;
            Body["ManufacturerHRID"] = "M";
            Body["Category1Name"] = "C";
            Body["ItemSKU"] = "S";
            // Replaces one of three valid texts, so each field is tried alone and the refusal can
            // only be due to it.
            Body[Field] = Key;
            TJSONObject Reply = Call("UpsertCAT_ManufacturedItem", Body);
            EXPECT_FALSE(Succeeded(Reply));
            EXPECT_NE(Message(Reply).find("UpsertPartError : "), std::string::npos) << Message(Reply);
            EXPECT_NE(Message(Reply).find(Refusal), std::string::npos) << Message(Reply);
        }
        TJSONObject Reply = Call("UpsertCAT_SupplierInformation", Batch({BatchElement("M", Key)}));
        // In a batch the refusal is the message of the element and begins with the record and
        // field at fault: the SKU here, the manufacturer's HRID in the next call.
        EXPECT_EQ(Text(Children(Reply)[0].as_object(), "Message"), "ManufactureItem.SKU " + Refusal);
        Reply = Call("UpsertCAT_SupplierInformation", Batch({BatchElement(Key, "S")}));
        EXPECT_EQ(Text(Children(Reply)[0].as_object(), "Message"), "ManufactureOrganisation.HRID " + Refusal);
    }
    // The counts are those after the last pair, so the valid texts sent beside a refused key, such
    // as the manufacturer "M", were not stored either.
    EXPECT_EQ(Rows("CAT_MOrganization"), Made);
    EXPECT_EQ(Rows("CAT_MItem"), Made);
}

TEST_F(HandWrittenWebMethods, ManufacturedItemTakesOnlySingleValues) {
    // The description is optional, but it is held to the same rule as the three required texts.
    for (const char* Field : {"ManufacturerHRID", "Category1Name", "ItemSKU", "ItemDescription"})
        for (const bool AsList : {true, false}) {
            SCOPED_TRACE(std::string(Field) + (AsList ? " list" : " object"));
            TJSONObject Body;
            Body["ManufacturerHRID"] = "M";
            Body["Category1Name"] = "C";
            Body["ItemSKU"] = "LM1";
            if (AsList)
                Body[Field] = TJSONList{"LM1"};
            else
                Body[Field] = TJSONObject{{"a", "LM1"}};
            TJSONObject Reply = Call("UpsertCAT_ManufacturedItem", Body);
            const std::string Text = JSON::Stringify(Reply);
            // The message names the field and the kind that was sent, for instance "Field ItemSKU
            // takes a single value, not a JSON list". A list of one text is not unpacked.
            EXPECT_NE(Text.find(std::string("Field ") + Field + " takes a single value, not a JSON " +
                                (AsList ? "list" : "object")),
                      std::string::npos)
                << Text;
        }
    EXPECT_EQ(Rows("CAT_MOrganization"), 0);
    EXPECT_EQ(Rows("CAT_MItem"), 0);
}

TEST_F(HandWrittenWebMethods, BatchOfNoneOrOfMalformedElementsAnswersClearly) {
    // An empty batch is a success with no children, so a caller need not treat it as a special
    // case.
    TJSONObject Reply = Call("UpsertCAT_SupplierInformation", Batch({}));
    EXPECT_TRUE(Succeeded(Reply));
    EXPECT_TRUE(Children(Reply).empty());
    EXPECT_EQ(Reply.begin()->key(), "BatchItems");
    // The wrong kind is noticed at three depths: the list itself, an element of it, and an object
    // within an element. Each fails while the request is read, before an element is stored.
    for (const std::string& Body : {std::string(R"({"BatchItems":{"a":1},"SessionID":"S-VALID"})"),
                                    std::string(R"({"BatchItems":[1],"SessionID":"S-VALID"})"),
                                    std::string(R"({"BatchItems":[{"BatchedMItem":"x"}],"SessionID":"S-VALID"})")}) {
        SCOPED_TRACE(Body);
        EXPECT_NE(Post<TJSONServer>("cls=json&jsonmethod=UpsertCAT_SupplierInformation", Body).find("__jsonerror__"),
                  std::string::npos);
    }
    // Elements without their nested objects: the records are empty, so the SKU is missing.
    Reply = CallJSON("UpsertCAT_SupplierInformation",
                     *JSON::Parse(R"({"SessionID":"S-VALID","BatchItems":[{},{"BatchedMItem":{}}]})"));
    // Missing objects are no reading error, unlike objects of the wrong kind. Both elements are
    // worked on as empty records, and the second is not held up by the first.
    ASSERT_EQ(Children(Reply).size(), 2u) << JSON::Stringify(Reply);
    EXPECT_EQ(Text(Children(Reply)[0].as_object(), "Message"), "ManufactureItem.SKU can not be blank");
    const std::string Soap = CallSoap("UpsertCAT_SupplierInformation_", "<BatchItems><e/></BatchItems>");
    EXPECT_NE(Soap.find("ManufactureItem.SKU can not be blank"), std::string::npos) << Soap;
    EXPECT_NE(Soap.find("<DebugLog"), std::string::npos) << Soap;
    EXPECT_EQ(Rows("CAT_MItem"), 0);
}

// Sets an error of the database apart from a refused element. A blank SKU ends only its own
// element, as tested above; an error while storing ends the whole batch, and the call is no
// success.
TEST_F(HandWrittenWebMethods, BatchStoppedByAnErrorIsNoSuccess) {
    // A name longer than its column stops the batch at the second element.
    TJSONList Elements{BatchElement("TI", "LM358"), BatchElement(cHugeText, "LM741"), BatchElement("ON", "MC7805")};
    TJSONObject Reply = Call("UpsertCAT_SupplierInformation", Batch(Elements));
    EXPECT_FALSE(Succeeded(Reply)) << JSON::Stringify(Reply).substr(0, 600);
    const TJSONList& Errors = Reply.at("MethodResult").as_object().at("Results").as_array();
    ASSERT_EQ(Errors.size(), 1u) << JSON::Stringify(Reply).substr(0, 600);
    const std::string Message = Text(Errors[0].as_object(), "Message");
    // rfind from position 0 can only match at the very start, so this asks whether the message
    // begins with the word.
    EXPECT_EQ(Message.rfind("Exception!", 0), 0u);
    // The database's text stays in the log; the caller reads its reference.
    EXPECT_NE(Message.find(":Database error (ref "), std::string::npos) << Message;
    // The rejected value is a long run of the letter k. Neither it nor the database's own wording
    // may reach the caller.
    EXPECT_EQ(Message.find("kkkk"), std::string::npos) << Message;
    EXPECT_EQ(Message.find("truncation"), std::string::npos) << Message;
    // One entry for the element stored and one for the element that failed. The third was never
    // begun, which the missing MC7805 confirms.
    EXPECT_EQ(Children(Reply).size(), 2u);
    EXPECT_EQ(One("select count(*) from CAT_MItem where SKU = 'MC7805'"), "0");
}

TEST_F(HandWrittenWebMethods, ThousandElementsAreStoredInOneCall) {
    // A thousand elements without offers are a thousand records, exactly the default limit that
    // the next test exceeds by one. They share one manufacturer, which must be stored once and
    // found again 999 times.
    TJSONList Elements;
    for (int I = 0; I < 1000; ++I)
        Elements.push_back(BatchElement("Maker", "P-" + std::to_string(I)));
    TJSONObject Reply = Call("UpsertCAT_SupplierInformation", Batch(Elements));
    ASSERT_TRUE(Succeeded(Reply));
    EXPECT_EQ(Children(Reply).size(), 1000u);
    EXPECT_EQ(Rows("CAT_MItem"), 1000);
    EXPECT_EQ(Rows("CAT_MOrganization"), 1);
}

// Every writing method of many records against a limit of 3 (then the default): one record more
// is refused whole with nothing written; exactly the limit is written.
TEST_F(HandWrittenWebMethods, WritesOverTheRecordLimitAreRefusedWhole) {
    Initialize_API_WebMethods();
    TJSONList Many;
    // 1001 records, one over the default of 1000. No setting has been written at this point, so
    // the default is what counts.
    for (int I = 0; I < 1001; ++I)
        Many.push_back(Record({{"HRID", "D" + std::to_string(I)}}));
    TJSONObject Add;
    Add["Records"] = Many;
    TJSONObject Reply = Call("AddCAT_MItems", Add);
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), "Too many records in one request: 1001 (at most 1000).");
    EXPECT_EQ(Rows("CAT_MItem"), 0);

    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the next call. The calls after it are held to the new limit without publishing the methods
    // again.
    std::ofstream(Root.Root().parent_path() / "LocalOrrin.ini") << "[Limits]\nMaxRecordsPerRequest=3\n";
    std::vector<std::string> Stored;
    // Four items are needed, but four in one call would now be refused. They are added two at a
    // time: S0 and S1, then S2 and S3.
    for (int Round = 0; Round < 2; ++Round) {
        TJSONObject Two;
        Two["Records"] = TJSONList{Record({{"HRID", "S" + std::to_string(2 * Round)}}),
                                   Record({{"HRID", "S" + std::to_string(2 * Round + 1)}})};
        TJSONObject Added = Call("AddCAT_MItems", Two);
        ASSERT_TRUE(Succeeded(Added)) << JSON::Stringify(Added);
        // The results come in the order of the records sent, so Stored[0] is the GUID of S0 and so
        // on. The update case relies on this when it pairs each GUID with its HRID.
        for (const TJSONValue& Entry : Result(Added).at("Results").as_array())
            Stored.push_back(Text(Entry.as_object(), "GUID"));
    }
    const auto Count = [this](const std::string& Where) { return std::stoi(One("select count(*) from " + Where)); };
    // A body whose list Key holds N entries made by Entry from their index.
    const auto ListBody = [](const char* Key, int N, const std::function<TJSONValue(int)>& Entry) {
        TJSONList List;
        for (int I = 0; I < N; ++I)
            List.push_back(Entry(I));
        TJSONObject Body;
        Body[Key] = List;
        return Body;
    };
    // Body makes a request that counts as the given number of records; Written tells from the
    // tables how many of them took effect. Written must be 0 before the first successful call of
    // its case.
    struct TCase {
        const char* Method;
        std::function<TJSONObject(int)> Body;
        std::function<int()> Written;
    };
    // The cases run in this order on the same rows. The update keeps the HRIDs beginning with S,
    // by which the delete case counts, and it needs the rows that the delete then removes.
    const TCase Cases[] = {
        {"AddCAT_MItems",
         [&](int N) {
             return ListBody("Records", N, [](int I) { return Record({{"HRID", "A" + std::to_string(I)}}); });
         },
         [&] { return Count("CAT_MItem where HRID starting with 'A'"); }},
        {"UpdateCAT_MItems",
         [&](int N) {
             return ListBody("Records", N, [&](int I) {
                 return Record({{"GUID", Stored[I]}, {"HRID", "S" + std::to_string(I)}, {"Name", "Changed"}});
             });
         },
         [&] { return Count("CAT_MItem where Name = 'Changed'"); }},
        {"DeleteCAT_MItems",
         [&](int N) { return ListBody("GUIDList", N, [&](int I) { return TJSONValue(Stored[I]); }); },
         [&] { return 4 - Count("CAT_MItem where HRID starting with 'S'"); }},
        // One element and N - 1 offers.
        {"UpsertCAT_SupplierInformation",
         [](int N) {
             // The element itself counts as one record and each offer as another. For 4 there are
             // the offers U-1 to U-3; for 3 there are U-1 and U-2, which with the part U-0 make
             // the three rows that Written counts.
             std::vector<std::vector<std::string>> Offers;
             for (int I = 1; I < N; ++I)
                 Offers.push_back({"Digi", "Digi Org", "U-" + std::to_string(I)});
             return Batch({BatchElement("Maker", "U-0", Offers)});
         },
         [&] { return Count("CAT_MItem where SKU = 'U-0'") + Count("CAT_SItem where SKU starting with 'U-'"); }},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Method);
        Reply = Call(Case.Method, Case.Body(4));
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply), "Too many records in one request: 4 (at most 3).");
        // Refused whole: the three records that would have fitted were not written either.
        // Checking this before the accepted call keeps the two outcomes apart.
        EXPECT_EQ(Case.Written(), 0);
        Reply = Call(Case.Method, Case.Body(3));
        EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply).substr(0, 600);
        EXPECT_EQ(Case.Written(), 3);
    }
}

// Live searches against the fake supplier system: plug-in files in the application's Suppliers
// folder, brands the update manager registered, and catalogue supplier rows.
class LiveSupplierSearches : public HandWrittenWebMethods {
protected:
    // A brand can be searched only if several things agree: a plug-in file named after it, its
    // registration with the update manager, and an active supplier row in the catalogue. The
    // set-up gives each brand a different selection of these, so that the tests can see what each
    // one is needed for.
    void SetUp() override {
        HandWrittenWebMethods::SetUp();
        Folder = XApp().GetYarquenResourceFolder() + "/Suppliers";
        std::filesystem::create_directories(Folder);
        // The files only have to exist. Their content is no library, and the calls to a plug-in
        // are answered by the fake supplier system.
        for (const char* File : {"Supplier_Acme.so", "Supplier_AB.so", "Supplier_Stub.so", "Supplier_Idle.so",
                                 "Supplier_Lost.so", "Supplier_Stray.so"})
            std::ofstream(Folder + "/" + File) << "plug-in";
        Fake.AddBrand(Folder + "/Supplier_Acme.so", "Acme");
        // The brand's dash is missing from the file name: "A-B" belongs to Supplier_AB.so.
        Fake.AddBrand(Folder + "/Supplier_AB.so", "A-B");
        // One file with two brands. There is no Supplier_StubA.so, so a search for StubA finds no
        // file of its own although the brand is registered and has a row to offer.
        Fake.AddBrand(Folder + "/Supplier_Stub.so", "StubA");
        Fake.AddBrand(Folder + "/Supplier_Stub.so", "StubB");
        Fake.AddBrand(Folder + "/Supplier_Idle.so", "Idle");
        Fake.AddBrand(Folder + "/Supplier_Lost.so", "Lost");
        Fake.AddBrand(Folder + "/Supplier_Stray.so", "Stray");
        // Only these three brands have something to find. The part number carries the brand, so a
        // row shows which supplier it came from.
        for (const char* Brand : {"Acme", "A-B", "StubA"}) {
            test::TFakeRow Row;
            Row.SupplierName = Brand;
            Row.SupplierPartNumber = std::string("SP-") + Brand;
            Row.ManufacturerPartNumber = "LM317T";
            Row.Description = "voltage regulator";
            Row.Pricing = {"1.25", "1.10"};
            Row.BreakQuantity = {1, 10};
            Fake.AddRow(Brand, Row);
        }
        auto Manager = std::make_unique<TUpdateThreadManager>();
        // Stray has a plug-in file but was never registered.
        for (const char* Brand : {"Acme", "A-B", "StubA", "Idle", "Lost", "x/..", "a/b"})
            Manager->SupplierList().Add(std::string("{G-") + Brand + "}", Brand);
        // The manager is handed over to the service as a whole and is filled before that.
        SetUpdateManager(std::move(Manager));
        // Lost has no catalogue row; Idle's is inactive.
        for (const char* Brand : {"Acme", "A-B", "StubA", "Idle", "Stray"})
            test::Run(*DataSource, std::string("insert into CAT_Supplier (GUID, HRID, Name, IsActive) values ('{G-") +
                                       Brand + "}', '" + Brand + "', '" + Brand + "', " +
                                       (std::string(Brand) == "Idle" ? "0" : "1") + ")");
        // The doubled quote is SQL's way of writing one: the stored text is Key=Acme's, and that
        // is what the plug-in has to receive.
        test::Run(*DataSource, "insert into CAT_SupplierOptions (GUID, SupplierGUID, FileName, Data, Interval) values "
                               "('{O-1}', '{G-Acme}', '', 'Key=Acme''s', 3600)");
    }

    // The rows of a search reply, after checking that the supplier system was left clean; the
    // reply holds the error members beside them, or nothing else.
    std::size_t RowsOf(const TJSONObject& Reply) {
        // Checked with each reply that is read through here, whether the search went well or
        // failed: a handle still open means a search did not close what it had opened.
        EXPECT_EQ(Fake.OpenHandles(), 0u);
        // Three members with an error, namely Result, __jsonerror__ and __errorcode__; without
        // one, Result alone. Result is there in both cases, so the rows can be read either way.
        EXPECT_EQ(Reply.size(), Reply.contains("__jsonerror__") ? 3u : 1u) << JSON::Stringify(Reply);
        return Reply.at("Result").as_array().size();
    }
    // The error text a search reply carries beside its rows; empty without one.
    static std::string ErrorOf(const TJSONObject& Reply) {
        return Reply.contains("__jsonerror__") ? Text(Reply, "__jsonerror__") : "";
    }

    std::string Folder;
    test::TFakeSupplierSystem Fake;
    // Declared after Fake and so destroyed before it: the installation ends while the fake system
    // still exists.
    test::TFakeSupplierSystemInstallation Installed{Fake};
};

TEST_F(LiveSupplierSearches, OnlyRegisteredActiveBrandsWithTheirOwnFileAreSearched) {
    // A name that is not registered or has no plug-in file of its own is named in the reply; an
    // inactive supplier or one without a catalogue row answers no rows and no error.
    struct TCase {
        std::string Supplier;
        std::size_t Rows;
        std::string Error;
    };
    // The name must match exactly, so "acme" is not "Acme". Names with path characters are refused
    // even where they are registered ("a/b", "x/.."). The name with a zero byte is given its
    // length of 6, since a plain literal would end at the zero; the reply shows that byte as \x00.
    const std::vector<TCase> Cases = {{"Acme", 1, ""},
                                      {"A-B", 1, ""},
                                      {"StubA", 0, "Invalid supplier name StubA"},
                                      {"Idle", 0, ""},
                                      {"Lost", 0, ""},
                                      {"Stray", 0, "Invalid supplier name Stray"},
                                      {"acme", 0, "Invalid supplier name acme"},
                                      {"", 0, "Invalid supplier name "},
                                      {"../x", 0, "Invalid supplier name ../x"},
                                      {"a/b", 0, "Invalid supplier name a/b"},
                                      {"x/..", 0, "Invalid supplier name x/.."},
                                      {std::string("Acme\0x", 6), 0, "Invalid supplier name Acme\\x00x"},
                                      {"Nobody", 0, "Invalid supplier name Nobody"}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE("[" + Case.Supplier + "]");
        // Forgets the calls of the case before, so that the question whether a plug-in was opened
        // concerns this case only.
        Fake.ClearCalls();
        TJSONObject Body;
        Body["Supplier"] = Case.Supplier;
        // Shorter than the stored number LM317T, so a search by part number also finds longer
        // numbers that begin with it.
        Body["ManufacturerPartNumber"] = "LM317";
        // No session is needed.
        TJSONObject Reply = CallJSON("SearchByManufacturerPartNumber", Body);
        ASSERT_EQ(RowsOf(Reply), Case.Rows);
        EXPECT_EQ(ErrorOf(Reply), Case.Error);
        // Only an active catalogue supplier's plug-in is opened: an inactive one (disabled after its
        // search ended the process) is never called.
        const bool Opened = !Fake.CallsOf("Suppliers_Initialize_Single").empty();
        // In this list a plug-in is opened exactly when there are rows. Idle and Lost answer no
        // error, so the recorded calls are the only sign that their plug-ins were left alone.
        EXPECT_EQ(Opened, Case.Rows > 0);
        if (Case.Rows > 0) {
            const TJSONObject& Row = Reply.at("Result").as_array()[0].as_object();
            EXPECT_EQ(Text(Row, "SupplierName"), Case.Supplier);
            EXPECT_EQ(Row.at("Pricing").as_array().size(), 2u);
            // The dashes leave the file name only: the plug-in is asked for the brand as sent.
            const auto Single = Fake.CallsOf("Suppliers_Initialize_Single");
            ASSERT_EQ(Single.size(), 1u);
            EXPECT_EQ(Single[0].Arguments[1], Case.Supplier);
            EXPECT_EQ(Fake.CallsOf("Suppliers_Set_Info")[0].Arguments[1], Case.Supplier);
        }
    }
    // The stored options reach the plug-in.
    EXPECT_EQ(Fake.OptionsOf("Acme"), "Key=Acme's");
    // The searches, also those for unknown names, added no supplier to the five of the set-up.
    EXPECT_EQ(Rows("CAT_Supplier"), 5);
}

// A search that would wait for the supplier loading answers at once that the service stops, once
// the host has begun to stop, and opens no plug-in.
TEST_F(LiveSupplierSearches, ASearchWaitingForTheLoadingAnswersThatTheServiceStops) {
    // Stands for a loading that does not end during the test. The stop flag is set before the
    // call, because without it the search would go on waiting.
    SetSupplierLoadInProcess(true);
    ServerSettings().Stopping = true;
    TJSONObject Body;
    Body["Supplier"] = "Acme";
    Body["ManufacturerPartNumber"] = "LM317";
    const TJSONObject Reply = CallJSON("SearchByManufacturerPartNumber", Body);
    // Both flags belong to the whole process and are put back before the checks, so that later
    // tests do not find the service stopping or the loading unfinished.
    ServerSettings().Stopping = false;
    SetSupplierLoadInProcess(false);
    EXPECT_EQ(RowsOf(Reply), 0u);
    EXPECT_EQ(ErrorOf(Reply), "The service is stopping; send the call again.");
    EXPECT_TRUE(Fake.CallsOf("Suppliers_Initialize_Single").empty());
}

// The two counts are handed to the plug-in without being changed or limited: -1 and 2147483647
// arrive as they are. A count left out is passed as NilInteger over JSON, which keeps "not sent"
// apart from a 0 that was sent.
TEST_F(LiveSupplierSearches, KeywordCountsReachTheSupplierAsSent) {
    struct TCase {
        std::string Body;
        std::string RecordCount, StartRecord;
    };
    const std::vector<TCase> Cases = {
        {R"({"Supplier":"Acme","Keywords":"regulator","RecordCount":5,"StartRecord":2})", "5", "2"},
        {R"({"Supplier":"Acme","Keywords":"regulator","RecordCount":-1,"StartRecord":0})", "-1", "0"},
        {R"({"Supplier":"Acme","Keywords":"regulator","RecordCount":2147483647})", "2147483647",
         std::to_string(NilInteger)},
        {R"({"Supplier":"Acme","Keywords":"regulator"})", std::to_string(NilInteger), std::to_string(NilInteger)}};
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Body);
        Fake.ClearCalls();
        // The body is sent as a literal text, so a count is absent from the request exactly where
        // the case leaves it out.
        const std::optional<TJSONObject> Reply =
            JSON::Parse(Post<TJSONServer>("cls=json&jsonmethod=SearchByKeyWord", Case.Body));
        ASSERT_TRUE(Reply);
        EXPECT_EQ(RowsOf(*Reply), 1u);
        const auto Started = Fake.CallsOf("Suppliers_Initialize_SearchByMyKeyword");
        // After the keyword at position 1 the recorded call holds the record count at 2 and the
        // start record at 3.
        ASSERT_EQ(Started.size(), 1u);
        EXPECT_EQ(Started[0].Arguments[1], "regulator");
        EXPECT_EQ(Started[0].Arguments[2], Case.RecordCount);
        EXPECT_EQ(Started[0].Arguments[3], Case.StartRecord);
    }
    // Over SOAP a count not sent is 0; the rows come as "item" elements.
    Fake.ClearCalls();
    // SOAP can not tell a count left out from a 0, as JSON does: the same omission reaches the
    // plug-in as 0.
    const std::string Soap = CallSoap("SearchByKeyWord_", "<Supplier>A-B</Supplier><Keywords>regulator</Keywords>", "");
    EXPECT_NE(Soap.find("<SupplierPartNumber>SP-A-B</SupplierPartNumber>"), std::string::npos) << Soap;
    EXPECT_NE(Soap.find("<item"), std::string::npos) << Soap;
    ASSERT_EQ(Fake.CallsOf("Suppliers_Initialize_SearchByMyKeyword").size(), 1u);
    EXPECT_EQ(Fake.CallsOf("Suppliers_Initialize_SearchByMyKeyword")[0].Arguments[2], "0");
    // A count that is no number is refused by the JSON reader.
    EXPECT_NE(Post<TJSONServer>("cls=json&jsonmethod=SearchByKeyWord", R"({"Supplier":"Acme","RecordCount":"many"})")
                  .find("__jsonerror__"),
              std::string::npos);
}

TEST_F(LiveSupplierSearches, SupplierPartNumbersAndFailuresLeaveNothingOpen) {
    TJSONObject Body;
    // A successful search first, with only the beginning of the part number. It shows that the
    // request itself is good, so the failures below come from the operation made to fail.
    Body["Supplier"] = "Acme";
    Body["SupplierPartNumber"] = "SP-";
    EXPECT_EQ(RowsOf(CallJSON("SearchBySupplierPartNumber", Body)), 1u);
    ASSERT_EQ(Fake.CallsOf("Suppliers_Initialize_SearchByMySupplierPartNumber").size(), 1u);
    EXPECT_EQ(Fake.CallsOf("Suppliers_Initialize_SearchByMySupplierPartNumber")[0].Arguments[2], "0");
    // A failure of the supplier system answers no rows and "Server error.", and frees what was opened.
    for (const char* Operation : {"Suppliers_Getnext_SearchByMySupplierPartNumber",
                                  "Suppliers_Initialize_SearchByMySupplierPartNumber", "Suppliers_Set_Info"}) {
        // The operations fail from the last step of a search back to an early one: reading a
        // result, starting the search, handing over the information. Each leaves a different
        // amount already opened, and RowsOf checks that none of it stays open.
        SCOPED_TRACE(Operation);
        Fake.Fail(Operation);
        const TJSONObject Reply = CallJSON("SearchBySupplierPartNumber", Body);
        EXPECT_EQ(RowsOf(Reply), 0u);
        EXPECT_EQ(ErrorOf(Reply), "Server error.");
        EXPECT_EQ(Text(Reply, "__errorcode__"), "-1");
        // Lets the operation work again; otherwise the next round might stop at the earlier
        // failure and never reach its own.
        Fake.Heal(Operation);
    }
    // Without an update manager no brand is registered.
    SetUpdateManager(nullptr);
    Fake.ClearCalls();
    // The same request that found a row above. The registration comes from the update manager, so
    // without one the brand counts as unknown although its file and its supplier row are still
    // there.
    const TJSONObject Reply = CallJSON("SearchBySupplierPartNumber", Body);
    EXPECT_EQ(RowsOf(Reply), 0u);
    EXPECT_EQ(ErrorOf(Reply), "Invalid supplier name Acme");
    EXPECT_TRUE(Fake.Calls().empty());
}

TEST_F(LiveSupplierSearches, BatchRefreshesEachNewPartAtTheSuppliersUnlessSkipped) {
    // The refresh files offers under the supplier organisation of the result's supplier name.
    test::Run(*DataSource, "insert into CAT_SOrganization (GUID, HRID, Name, SupplierGUID) values ('{SO-Acme}', "
                           "'Acme', 'Acme', '{G-Acme}')");
    Fake.ClearCalls();
    // The false leaves out the option to skip, so the batch searches the suppliers for the new
    // part. The SKU is the manufacturer part number that the fake rows carry.
    TJSONObject Reply = Call("UpsertCAT_SupplierInformation", Batch({BatchElement("TI", "LM317T")}, false));
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_FALSE(Fake.CallsOf("Suppliers_Initialize_SearchByMyManufacturePartNumber").empty());
    EXPECT_EQ(Fake.OpenHandles(), 0u);
    // The offers found are stored under the new part.
    const std::string MItemGUID =
        Text(Reply.at("BatchItems").as_array()[0].as_object().at("BatchedMItem").as_object().at("MItem").as_object(),
             "GUID");
    // The batch element brought no offers of its own, so a supplier item under the new part can
    // only come from the search.
    EXPECT_GT(test::CountOf(*DataSource, "select count(*) from CAT_SItem where MItemGUID = '" + MItemGUID + "'"), 0);
    Fake.ClearCalls();
    // Another new part, this time with the option to skip: it is stored just the same, but the
    // supplier system is not called at all.
    Reply = Call("UpsertCAT_SupplierInformation", Batch({BatchElement("TI", "LM337T")}, true));
    ASSERT_TRUE(Succeeded(Reply));
    EXPECT_TRUE(Fake.Calls().empty());
}

} // namespace
} // namespace ombrel
