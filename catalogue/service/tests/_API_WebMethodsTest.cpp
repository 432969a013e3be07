// The generic catalogue web methods through the JSON and SOAP handlers, on an embedded Firebird
// database made by the catalogue's schema scripts, with an identity client double: the method
// table and both registries, every record class added, read, updated and deleted, the session
// check, the supplier list, hostile filters and cursors, and bad inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <ombrel/runtime/ContextStack.h>
#include "_API_WebMethods.h"

#include "CatalogueWebMethodCalls.h"
#include "LogCapture.h"

namespace ombrel {
namespace {

using test::cBlankSession;
using test::cUnknownSession;
using test::Escape;

// The record classes with all four methods: the method names' stem and the table.
struct TRecordRow {
    // The stem follows a verb directly to give a method name, so "Get" and "CAT_MItems" make
    // "GetCAT_MItems". Table names the database table whose rows the tests count to confirm a
    // write.
    std::string Plural;
    std::string Table;
};
// The order is part of the check, because ExpectedMethodNames walks these rows and its result must
// equal the method table entry for entry. A class added here also changes the method count tested
// at the end of the table test.
const std::vector<TRecordRow> cFullRows = {{"CAT_MOrganizations", "CAT_MOrganization"},
                                           {"CAT_MOrganizationSynonyms", "CAT_MOrganizationSynonym"},
                                           {"CAT_SOrganizations", "CAT_SOrganization"},
                                           {"CAT_MItemCategories", "CAT_MItemCategory"},
                                           {"CAT_MItems", "CAT_MItem"},
                                           {"CAT_SItemCategories", "CAT_SItemCategory"},
                                           {"CAT_SItems", "CAT_SItem"},
                                           {"CAT_SItemHistories", "CAT_SItemHistory"},
                                           {"CAT_SItemPricings", "CAT_SItemPricing"}};

// Builds the expected table row by row, in the order Get, Add, Update, Delete. Nine rows with four
// verbs give 36 names, and the six listed by hand bring the total to 42.
std::vector<std::string> ExpectedMethodNames() {
    std::vector<std::string> Names;
    for (const TRecordRow& Row : cFullRows)
        for (const char* Verb : {"Get", "Add", "Update", "Delete"})
            Names.push_back(Verb + Row.Plural);
    // These names stay out of cFullRows because their classes lack some verbs: the supplier
    // options have no Delete, and the suppliers have neither Add nor Delete.
    for (const char* Name : {"AbstractGetMethodWithoutAuth", "GetCAT_SupplierOptions", "AddCAT_SupplierOptions",
                             "UpdateCAT_SupplierOptions", "GetCAT_Suppliers", "UpdateCAT_Suppliers"})
        Names.push_back(Name);
    return Names;
}

// Names that must resolve nowhere. Lookups ignore letter case, so the lower-case spelling would
// still be found if a Delete method for the supplier options were registered.
const std::vector<std::string> cMissingNames = {"AddCAT_Suppliers", "DeleteCAT_Suppliers", "deletecat_supplieroptions",
                                                "GetCAT_MItemUpdateHistories", "AddCAT_MItemUpdateHistories"};

// A new record for an add: a JSON record leaves out no key it needs, so an empty GUID asks for a
// new one (a missing key would be the nil value).
TJSONObject NewRecord(const std::string& HRID) {
    TJSONObject Record;
    Record["GUID"] = "";
    Record["HRID"] = HRID;
    return Record;
}

class CatalogueWebMethods : public test::TWebMethodCalls {
protected:
    // Runs before each test, so in a run of several tests the registration is repeated within one
    // process and has to tolerate that.
    void SetUp() override {
        TWebMethodCalls::SetUp();
        Initialize_API_WebMethods();
    }
};

TEST_F(CatalogueWebMethods, TableListsTheMethodsInOrderAndBothRegistriesResolveThem) {
    std::vector<std::string> Listed;
    for (const TAPIWebMethod& Method : APIWebMethods())
        Listed.emplace_back(Method.Name);
    // Comparing whole vectors catches a missing method, an extra one and a changed order alike.
    EXPECT_EQ(Listed, ExpectedMethodNames());
    ASSERT_NE(StubManager().StubByName("_API_WebMethods"), nullptr);
    for (const TAPIWebMethod& Method : APIWebMethods()) {
        SCOPED_TRACE(std::string(Method.Name));
        std::string Upper(Method.Name);
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char may hold.
        for (char& C : Upper)
            C = static_cast<char>(std::toupper(static_cast<unsigned char>(C)));
        TBoundStubMethod Bound;
        // The stub registry knows a method by its name with a trailing underscore, here
        // "GETCAT_MITEMS_", while the JSON registry takes the bare name. Looking up the upper-case
        // form shows that both ignore case.
        ASSERT_TRUE(StubManager().GetStubMethodByName(Upper + "_", Bound));
        EXPECT_EQ(Bound.Method, Method.Stub);
        EXPECT_EQ(JSONMethods().GetJSONWebMethod(Method.Name), Method.JSON);
        EXPECT_EQ(JSONMethods().GetJSONWebMethod(Upper), Method.JSON);
    }
    // Each absent name is tried at both levels: the registries must find nothing, and the two
    // handlers must turn the failed lookup into their own error replies.
    for (const std::string& Name : cMissingNames) {
        SCOPED_TRACE(Name);
        TBoundStubMethod Bound;
        EXPECT_FALSE(StubManager().GetStubMethodByName(Name + "_", Bound));
        EXPECT_EQ(JSONMethods().GetJSONWebMethod(Name), nullptr);
        const std::string JSONReply = Post<TJSONServer>("cls=json&jsonmethod=" + Name, "{}");
        EXPECT_NE(JSONReply.find("__jsonerror__"), std::string::npos) << JSONReply;
        EXPECT_NE(CallSoap(Name + "_", "").find("Unknown operation"), std::string::npos);
    }
    // A second registration changes nothing.
    Initialize_API_WebMethods();
    EXPECT_EQ(APIWebMethods().size(), 42u);
}

TEST_F(CatalogueWebMethods, EveryFullClassAddsGetsUpdatesAndDeletesOverJSON) {
    int N = 0;
    for (const TRecordRow& Row : cFullRows) {
        SCOPED_TRACE(Row.Plural);
        // Each class gets its own HRID, J1 to J9, which the filters below use to find the record
        // again.
        const std::string HRID = "J" + std::to_string(++N);
        TJSONObject Record = NewRecord(HRID);
        TJSONObject Add;
        Add["Records"] = TJSONList{Record};
        TJSONObject Added = CallJSON("Add" + Row.Plural, Signed(Add));
        ASSERT_TRUE(Succeeded(Added)) << JSON::Stringify(Added);
        // An add does not send the records back. It reports one entry for each record under
        // Results, inside the method result.
        ASSERT_FALSE(Added.contains("Records"));
        ASSERT_EQ(Result(Added).at("Results").as_array().size(), 1u) << JSON::Stringify(Added);

        TJSONObject Get;
        Get["Filter"] = "HRID = '" + HRID + "'";
        TJSONObject Got = CallJSON("Get" + Row.Plural, Signed(Get));
        ASSERT_TRUE(Succeeded(Got)) << JSON::Stringify(Got);
        ASSERT_EQ(Got.at("Records").as_array().size(), 1u);
        // The order of the reply's members is checked too: the records come first, ahead of the
        // method result.
        EXPECT_EQ(Got.begin()->key(), "Records");
        TJSONObject Stored = Got.at("Records").as_array()[0].as_object();
        EXPECT_EQ(JSONValueToString(Stored.at("HRID")), HRID);

        // The record is sent back as it was read, with only the HRID changed, for example J1 to
        // J1u. Its GUID still names the stored row, and reading by the new HRID proves that the
        // change was written.
        Stored["HRID"] = HRID + "u";
        TJSONObject Update;
        Update["Records"] = TJSONList{Stored};
        TJSONObject Updated = CallJSON("Update" + Row.Plural, Signed(Update));
        ASSERT_TRUE(Succeeded(Updated)) << JSON::Stringify(Updated);
        Get["Filter"] = "HRID = '" + HRID + "u'";
        Got = CallJSON("Get" + Row.Plural, Signed(Get));
        ASSERT_EQ(Got.at("Records").as_array().size(), 1u) << JSON::Stringify(Got);

        TJSONObject Delete;
        Delete["GUIDList"] = TJSONList{Stored.at("GUID")};
        TJSONObject Deleted = CallJSON("Delete" + Row.Plural, Signed(Delete));
        ASSERT_TRUE(Succeeded(Deleted)) << JSON::Stringify(Deleted);
        // Get still holds the filter for the changed HRID, which matched one record before the
        // delete. A read that finds nothing is a success with an empty list, not a failure.
        Got = CallJSON("Get" + Row.Plural, Signed(Get));
        EXPECT_TRUE(Succeeded(Got));
        EXPECT_EQ(Got.at("Records").as_array().size(), 0u);
        // Counting in the table itself shows that the row is gone, not merely left out of the Get
        // reply.
        EXPECT_EQ(Rows(Row.Table), 0);
    }
}

TEST_F(CatalogueWebMethods, EveryFullClassAddsGetsUpdatesAndDeletesOverSoap) {
    int N = 0;
    for (const TRecordRow& Row : cFullRows) {
        SCOPED_TRACE(Row.Plural);
        const std::string HRID = "S" + std::to_string(++N);
        // List entries are read whatever their element names.
        std::string Reply = CallSoap("Add" + Row.Plural, "<Records><x><HRID>" + HRID + "</HRID></x></Records>");
        ASSERT_NE(Reply.find("<Success>true</Success>"), std::string::npos) << Reply;
        EXPECT_EQ(Reply.find("<Records"), std::string::npos) << Reply;
        Reply = CallSoap("Get" + Row.Plural, "<Filter>HRID = '" + HRID + "'</Filter>");
        ASSERT_NE(Reply.find("<Success>true</Success>"), std::string::npos) << Reply;
        const std::size_t Guid = Reply.find("<GUID>");
        ASSERT_NE(Guid, std::string::npos) << Reply;
        // The first GUID element is taken as the record's own, which relies on the records
        // standing ahead of the method result. If the records were missing, find would give npos,
        // the largest value, and the comparison would fail.
        EXPECT_LT(Reply.find("<Records"), Reply.find("<MethodResult")) << Reply;
        EXPECT_NE(Reply.find("<item"), std::string::npos) << Reply;
        // The opening tag is six characters long. With the tag at 10 and the closing tag at 54,
        // the text starts at 16 and runs for 54 - 10 - 6 = 38 characters.
        const std::string GUID = Reply.substr(Guid + 6, Reply.find("</GUID>", Guid) - Guid - 6);
        // The update names the row by GUID and sends just the new HRID, unlike the JSON test,
        // which returns the whole record.
        Reply = CallSoap("Update" + Row.Plural,
                         "<Records><item><GUID>" + GUID + "</GUID><HRID>" + HRID + "u</HRID></item></Records>");
        ASSERT_NE(Reply.find("<Success>true</Success>"), std::string::npos) << Reply;
        Reply = CallSoap("Get" + Row.Plural, "<Filter>HRID = '" + HRID + "u'</Filter>");
        EXPECT_NE(Reply.find(GUID), std::string::npos) << Reply;
        Reply = CallSoap("Delete" + Row.Plural, "<GUIDList><g>" + GUID + "</g></GUIDList>");
        ASSERT_NE(Reply.find("<Success>true</Success>"), std::string::npos) << Reply;
        EXPECT_EQ(Rows(Row.Table), 0);
    }
}

// Reads and writes are both tried, and all of them get the same body with one record, so an add
// that slipped past the session check would leave a row to count.
TEST_F(CatalogueWebMethods, SessionsAreCheckedBeforeAnySQL) {
    TJSONObject Record = NewRecord("no");
    TJSONObject Add;
    Add["Records"] = TJSONList{Record};
    for (const std::string& Method : {std::string("GetCAT_MItems"), std::string("GetCAT_SupplierOptions"),
                                      std::string("AddCAT_MItems"), std::string("DeleteCAT_MItems")}) {
        SCOPED_TRACE(Method);
        // A fresh copy for each method keeps the SessionID set further down from reaching the next
        // method's blank-session call.
        TJSONObject Body = Add;
        // Without the key the session is blank.
        TJSONObject Reply = CallJSON(Method, Body);
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply), cBlankSession);
        Body["SessionID"] = "S-OTHER";
        Reply = CallJSON(Method, Body);
        EXPECT_FALSE(Succeeded(Reply));
        EXPECT_EQ(Message(Reply), cUnknownSession);
        // The empty third argument makes the SOAP call without a session.
        const std::string Soap = CallSoap(Method, "<Records><x><HRID>no</HRID></x></Records>", "");
        EXPECT_NE(Soap.find(cBlankSession), std::string::npos) << Soap;
    }
    // The add was refused three times, twice over JSON and once over SOAP, and none of these calls
    // may have stored the record.
    EXPECT_EQ(Rows("CAT_MItem"), 0);
    // The supplier options answer a signed-in caller.
    TJSONObject Options;
    Options["Records"] = TJSONList{Record};
    EXPECT_TRUE(Succeeded(CallJSON("AddCAT_SupplierOptions", Signed(Options))));
    TJSONObject Reply = CallJSON("GetCAT_SupplierOptions", Signed({}));
    EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Reply.at("Records").as_array().size(), 1u);
}

TEST_F(CatalogueWebMethods, SuppliersAnswerAnyoneAndListOnlyRegisteredBrands) {
    // No add method: the suppliers are stored through the adapter's table directly.
    for (const char* Name : {"Alpha", "beta", "Beta", "Gamma"})
        test::Run(*DataSource, std::string("insert into CAT_Supplier (GUID, HRID, Name) values ('{G-") + Name +
                                   "}', '" + Name + "', '" + Name + "')");
    // While no update manager exists no brand is loaded.
    TJSONObject Reply = CallJSON("GetCAT_Suppliers", {});
    // Four suppliers are stored, yet the answer is an empty list and still a success.
    EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);

    auto Manager = std::make_unique<TUpdateThreadManager>();
    // Gamma is registered before Beta, so the sorted result below must come from the filter's
    // order clause and not from the order of registration.
    Manager->SupplierList().Add("{G-Gamma}", "Gamma");
    Manager->SupplierList().Add("{G-Beta}", "Beta");
    // The manager is handed over here and the local pointer is empty afterwards, so the supplier
    // list has to be filled before this line.
    SetUpdateManager(std::move(Manager));
    TJSONObject Get;
    // A filter may carry an order clause after its condition. The condition itself holds for all
    // four suppliers, so the brand list alone decides which of them are returned.
    Get["Filter"] = "Name <> 'x' order by HRID";
    Reply = CallJSON("GetCAT_Suppliers", Get);
    ASSERT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    std::vector<std::string> Names;
    for (const TJSONValue& Supplier : Reply.at("Records").as_array())
        Names.push_back(JSONValueToString(Supplier.as_object().at("Name")));
    // The stored "beta" differs from the registered brand in letter case alone and must be left
    // out, so the match with the brand list is exact. Alpha is not registered at all.
    EXPECT_EQ(Names, (std::vector<std::string>{"Beta", "Gamma"}));
    const std::string Soap = CallSoap("GetCAT_Suppliers", "", "");
    EXPECT_NE(Soap.find("<Name>Gamma</Name>"), std::string::npos) << Soap;
    EXPECT_EQ(Soap.find("<Name>Alpha</Name>"), std::string::npos) << Soap;

    // The bare base answers its result alone, with nothing to report.
    Reply = CallJSON("AbstractGetMethodWithoutAuth", Get);
    // The expected text is built from the reply's own method result, so the check fails if the
    // reply has any other member, such as an empty Records list.
    EXPECT_EQ(JSON::Stringify(Reply), "{\"MethodResult\":" + JSON::Stringify(Reply.at("MethodResult")) + "}");
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Message(Reply), "");
}

TEST_F(CatalogueWebMethods, RowsRecordTheSignedInUserWhoWroteThem) {
    TJSONObject Add;
    Add["Records"] = TJSONList{NewRecord("W1")};
    ASSERT_TRUE(Succeeded(CallJSON("AddCAT_MItems", Signed(Add))));
    TJSONObject Get;
    Get["Filter"] = "HRID = 'W1'";
    TJSONObject Got = CallJSON("GetCAT_MItems", Signed(Get));
    ASSERT_EQ(Got.at("Records").as_array().size(), 1u) << JSON::Stringify(Got);
    TJSONObject Stored = Got.at("Records").as_array()[0].as_object();
    // The signed-in session belongs to user U-1. On an add the same user is recorded as creator
    // and as last writer.
    EXPECT_EQ(JSONValueToString(Stored.at("CreatedByGUID")), "U-1");
    EXPECT_EQ(JSONValueToString(Stored.at("LastModifiedByGUID")), "U-1");
    EXPECT_EQ(JSONValueToString(Stored.at("CreatedByName")), "tester");

    // Another user's update: the creator stays, the last writer changes; the reader knows only
    // its own name.
    TJSONObject Update;
    // This session belongs to a second user, U-2. It is set by hand because Signed would put in
    // the first user's session.
    Update["SessionID"] = test::cPlainSession;
    // The record goes back with the creator and writer fields it was read with, so the new last
    // writer has to come from the session and not from the record.
    Update["Records"] = TJSONList{Stored};
    ASSERT_TRUE(Succeeded(CallJSON("UpdateCAT_MItems", Update)));
    Get["SessionID"] = test::cPlainSession;
    Stored = CallJSON("GetCAT_MItems", Get).at("Records").as_array()[0].as_object();
    EXPECT_EQ(JSONValueToString(Stored.at("CreatedByGUID")), "U-1");
    EXPECT_EQ(JSONValueToString(Stored.at("LastModifiedByGUID")), "U-2");
    // Names are filled in for the reading session's own user. U-2 reads here, so the name of the
    // creator U-1 stays empty while its own name appears as last writer. Both users are called
    // "tester", so the GUIDs are what tell them apart.
    EXPECT_EQ(JSONValueToString(Stored.at("CreatedByName")), "");
    EXPECT_EQ(JSONValueToString(Stored.at("LastModifiedByName")), "tester");
}

TEST_F(CatalogueWebMethods, SuppliersWaitOnceForASupplierLoadingThatHangs) {
    for (const char* Name : {"Alpha", "Beta", "Gamma"})
        test::Run(*DataSource, std::string("insert into CAT_Supplier (GUID, HRID, Name) values ('{G-") + Name +
                                   "}', '" + Name + "', '" + Name + "')");
    // The constructor sets the short waits and the hanging load, and the destructor puts both back
    // when the test is left, even through a failed assertion. Otherwise later tests would wait as
    // well.
    struct TShortWaits {
        TShortWaits() {
            TPriceRefreshSettings Short;
            // The call may wait 30 ms, looking every 10 ms, so it gives up after about three looks
            // and the test stays quick.
            Short.SupplierLoadWaitMilliseconds = 30;
            Short.SupplierLoadPollMilliseconds = 10;
            SetPriceRefreshSettings(Short);
            // The loading hangs for the whole call.
            SetSupplierLoadInProcess(true);
        }
        ~TShortWaits() {
            SetSupplierLoadInProcess(false);
            SetPriceRefreshSettings(TPriceRefreshSettings());
        }
    } Hanging;
    test::TLogCapture Log;
    TJSONObject Reply = CallJSON("GetCAT_Suppliers", {});
    // A wait that runs out is not an error for the caller, who gets a successful reply.
    EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);
    int Waits = 0;
    // Each comparison adds 0 or 1. A single message means that the call waited one time and did
    // not start a second wait before it answered.
    for (const std::string& Message : Log.Messages())
        Waits += Message.find("Supplier loading still in progress") != std::string::npos;
    EXPECT_EQ(Waits, 1);
}

// Calls waiting for a supplier loading that does not end are answered once the host begins to
// stop, each in its own reply with the stopping text and no record, not at the end of the wait.
TEST_F(CatalogueWebMethods, CallsWaitingForTheSupplierLoadingAnswerThatTheServiceStops) {
    for (const char* Name : {"Alpha", "Beta"})
        test::Run(*DataSource, std::string("insert into CAT_Supplier (GUID, HRID, Name) values ('{G-") + Name +
                                   "}', '" + Name + "', '" + Name + "')");
    struct TStopping {
        TStopping() {
            TPriceRefreshSettings Long;
            // The wait is set to ten minutes, so a call that ignored the stop would hold the test
            // up instead of passing by running out of time.
            Long.SupplierLoadWaitMilliseconds = 600000;
            Long.SupplierLoadPollMilliseconds = 10;
            SetPriceRefreshSettings(Long);
            SetSupplierLoadInProcess(true);
        }
        ~TStopping() {
            // Stopping has to be cleared as well, or calls in later tests that wait for a loading
            // would get the stopping text.
            ServerSettings().Stopping = false;
            SetSupplierLoadInProcess(false);
            SetPriceRefreshSettings(TPriceRefreshSettings());
        }
    } Loading;
    test::TLogCapture Log;
    const std::vector<std::pair<std::string, TJSONObject>> Calls = {{"GetCAT_Suppliers", TJSONObject()},
                                                                    {"GetCAT_SupplierOptions", Signed({})}};
    // The first call waits when the stop comes, the second comes after it.
    std::vector<TJSONObject> Replies;
    // The calls run one after the other on a second thread, so this one is free to raise the stop.
    // Replies is filled by that thread and read here after the join, which is why it needs no
    // lock.
    std::thread Caller([&] {
        // The context stack is set up on the thread that makes the calls, before the first of
        // them.
        InitializeContextStack();
        for (const auto& [Method, Body] : Calls)
            Replies.push_back(CallJSON(Method, Body));
    });
    // Gives the first call time to get into its wait before the stop is raised.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ServerSettings().Stopping = true;
    // The join stands ahead of the assertions, since a failed ASSERT returns from the test and
    // destroying a thread that is still joinable ends the process.
    Caller.join();
    ASSERT_EQ(Replies.size(), Calls.size());
    for (std::size_t I = 0; I < Calls.size(); ++I) {
        SCOPED_TRACE(Calls[I].first);
        EXPECT_FALSE(Succeeded(Replies[I])) << JSON::Stringify(Replies[I]);
        EXPECT_EQ(Message(Replies[I]), "The service is stopping; send the call again.");
        EXPECT_EQ(Replies[I].at("Records").as_array().size(), 0u) << JSON::Stringify(Replies[I]);
    }
    // This text is logged when a wait runs out, as the test before this one shows. Its absence
    // proves that the stop ended the wait, not the time limit.
    for (const std::string& Message : Log.Messages())
        EXPECT_EQ(Message.find("Supplier loading still in progress"), std::string::npos) << Message;
}

TEST_F(CatalogueWebMethods, HostileFiltersAreRefusedAndRunNothing) {
    TJSONObject Record = NewRecord("keep");
    Record["Name"] = "keep";
    TJSONObject Add;
    Add["Records"] = TJSONList{Record};
    ASSERT_TRUE(Succeeded(CallJSON("AddCAT_MItems", Signed(Add))));
    test::Run(*DataSource, "insert into CAT_Supplier (GUID, HRID, Name) values ('{G-1}', 'one', 'one')");
    // The list covers second statements, both comment forms, subqueries, an unknown column, an
    // open quote and a union. Each is refused with the same message prefix.
    const std::vector<std::string> Hostile = {"1=1; delete from CAT_MItem",
                                              "1=1 -- comment",
                                              "1=1 /* c */",
                                              "GUID in (select GUID from CAT_MItem)",
                                              "exists(select 1 from CAT_Supplier)",
                                              "Nope = 1",
                                              "HRID = 'unbalanced",
                                              "1=1 union select * from CAT_MItem",
                                              "HRID = 'a'; drop table CAT_Supplier"};
    for (const std::string& Filter : Hostile) {
        SCOPED_TRACE(Filter);
        // One method needs a session and the other answers anyone, so the filter check is shown to
        // cover both kinds.
        for (const std::string& Method : {std::string("GetCAT_MItems"), std::string("GetCAT_Suppliers")}) {
            TJSONObject Get;
            Get["Filter"] = Filter;
            TJSONObject Reply = CallJSON(Method, Signed(Get));
            EXPECT_FALSE(Succeeded(Reply));
            EXPECT_NE(Message(Reply).find("Invalid filter. "), std::string::npos) << Message(Reply);
            EXPECT_EQ(Reply.at("Records").as_array().size(), 0u);
            const std::string Soap = CallSoap(Method, "<Filter>" + Escape(Filter) + "</Filter>");
            EXPECT_NE(Soap.find("Invalid filter. "), std::string::npos) << Soap;
        }
    }
    // One row was stored in each table beforehand. Counts still at one show that no delete ran,
    // and the supplier count would fail outright if the table had been dropped.
    EXPECT_EQ(Rows("CAT_MItem"), 1);
    EXPECT_EQ(Rows("CAT_Supplier"), 1);
    // A plain condition with a trailing row limit still reads.
    TJSONObject Get;
    // Firebird has no limit clause of this form, so a successful read shows that the ending is
    // handled before the statement reaches the database.
    Get["Filter"] = "HRID = 'keep' limit 20";
    TJSONObject Reply = CallJSON("GetCAT_MItems", Signed(Get));
    EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    EXPECT_EQ(Reply.at("Records").as_array().size(), 1u);
}

// A filter names the columns of the class it reads, whichever class was filtered before.
TEST_F(CatalogueWebMethods, EachClassFiltersByItsOwnColumns) {
    struct Case {
        const char* Method;
        const char* Filter;
        bool Accepted;
    };
    // The order of the cases matters because the class changes between them. SKU is accepted for
    // the items and must then be refused for the suppliers, so a column list kept from the first
    // class would fail the second case. The fifth case returns to the items after supplier
    // filters.
    for (const Case& C : std::vector<Case>{{"GetCAT_MItems", "SKU = 'x'", true},
                                           {"GetCAT_Suppliers", "SKU = 'x'", false},
                                           {"GetCAT_Suppliers", "IsActive = 1", true},
                                           {"GetCAT_MItems", "IsActive = 1", false},
                                           {"GetCAT_MItems", "SKU = 'x'", true},
                                           {"GetCAT_Suppliers", "HRID = 'x'", true}}) {
        SCOPED_TRACE(std::string(C.Method) + " " + C.Filter);
        TJSONObject Get;
        Get["Filter"] = C.Filter;
        TJSONObject Reply = CallJSON(C.Method, Signed(Get));
        EXPECT_EQ(Succeeded(Reply), C.Accepted) << JSON::Stringify(Reply);
        // The message is checked along with the success flag, so a call that failed for some other
        // reason does not pass as a refused filter.
        EXPECT_EQ(Message(Reply).find("Invalid filter. ") != std::string::npos, !C.Accepted) << Message(Reply);
    }
}

// Filters the checker accepts but the database refuses: the caller reads a reference, the one
// log entry holding it has the database's text, the method and the signed-in user.
TEST_F(CatalogueWebMethods, DatabaseErrorsAnswerAReferenceToTheirLogEntry) {
    InitializeContextStack();
    // The database converts the text only when it compares it with a row.
    test::Run(*DataSource, "insert into CAT_SItemPricing (GUID, BreakQuantity) values ('{P-1}', 1)");
    // Each case pairs a filter with a piece of the database's own error text. CreatedByName
    // appears in the records returned but is not a column the database knows. BreakQuantity is a
    // real column compared with text that is no number, and the row stored above forces that
    // conversion.
    const struct {
        const char* Method;
        const char* Filter;
        const char* Engine;
    } Cases[] = {{"GetCAT_MItems", "CreatedByName = 'x'", "Column unknown"},
                 {"GetCAT_SItemPricings", "BreakQuantity = 'stored-secret'", "conversion error"}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Method);
        // A new capture for each case keeps the previous case's entry out of the count below.
        test::TLogCapture Log;
        TJSONObject Get;
        Get["Filter"] = Case.Filter;
        TJSONObject Reply = CallJSON(Case.Method, Signed(Get));
        EXPECT_FALSE(Succeeded(Reply));
        const std::string Text = Message(Reply);
        // Searching backwards from position 0 can match at the very start only, so this tests the
        // beginning of the message.
        ASSERT_EQ(Text.rfind("Database error (ref ", 0), 0u) << Text;
        // Neither the value from the filter nor the database's wording may appear anywhere in the
        // reply, not just in its message.
        EXPECT_EQ(JSON::Stringify(Reply).find("stored-secret"), std::string::npos);
        EXPECT_EQ(JSON::Stringify(Reply).find(Case.Engine), std::string::npos);
        int Lines = 0;
        // The message is searched for without its last character, so a log entry may carry on
        // after the reference. The entry found must hold what the caller was not told: the
        // database's text, the method and the user.
        for (const std::string& Entry : Log.Entries())
            if (Entry.find(Text.substr(0, Text.size() - 1)) != std::string::npos) {
                ++Lines;
                EXPECT_NE(Entry.find(Case.Engine), std::string::npos) << Entry;
                EXPECT_NE(Entry.find(std::string(Case.Method) + "(User=tester)"), std::string::npos) << Entry;
            }
        EXPECT_EQ(Lines, 1);
    }
}

TEST_F(CatalogueWebMethods, CursorsThatAreNoOffsetReadTheFirstPage) {
    TJSONObject Record = NewRecord("one");
    TJSONObject Add;
    Add["Records"] = TJSONList{Record};
    ASSERT_TRUE(Succeeded(CallJSON("AddCAT_MItems", Signed(Add))));
    // The values are no number, negative as text and as a number, too large for 32 bits, or null.
    // Just one record is stored, so any offset other than 0 would skip it and return an empty
    // list, which is how the check for one record proves that the first page was read.
    for (const TJSONValue& Cursor :
         {TJSONValue("abc"), TJSONValue("-5"), TJSONValue("99999999999"), TJSONValue(nullptr), TJSONValue(-1)}) {
        SCOPED_TRACE(JSON::Stringify(Cursor));
        TJSONObject Get;
        Get["InputCursor"] = Cursor;
        TJSONObject Reply = CallJSON("GetCAT_MItems", Signed(Get));
        EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
        EXPECT_EQ(Reply.at("Records").as_array().size(), 1u);
    }
    // The number is 1000 times 2 to the power of 32, far beyond a 32-bit offset, and it too must
    // lead to the first page.
    const std::string Soap = CallSoap("GetCAT_MItems", "<InputCursor>4294967296000</InputCursor>");
    EXPECT_NE(Soap.find("<HRID>one</HRID>"), std::string::npos) << Soap;
}

TEST_F(CatalogueWebMethods, BadListInputsAnswerTheErrorObjectOrPerEntryFailures) {
    // The bodies are a Records value that is text, a list with a number among its records, and an
    // object under another key with no Records. Each is refused as a whole, so the valid entry
    // ahead of the 7 is not stored either, as the row count below confirms.
    for (const std::string& Body : {std::string(R"({"Records":"x","SessionID":"S-VALID"})"),
                                    std::string(R"({"Records":[{"HRID":"a"},7],"SessionID":"S-VALID"})"),
                                    std::string(R"({"Options":{"a":1},"SessionID":"S-VALID"})")}) {
        SCOPED_TRACE(Body);
        const std::string Reply = Post<TJSONServer>("cls=json&jsonmethod=AddCAT_MItems", Body);
        EXPECT_NE(Reply.find("__jsonerror__"), std::string::npos) << Reply;
    }
    EXPECT_EQ(Rows("CAT_MItem"), 0);
    // Unknown and missing record children read as the reader makes them.
    std::string Soap = CallSoap("AddCAT_MItems", "<Records><a><Nope>1</Nope><SKU>A</SKU></a><b /></Records>");
    EXPECT_NE(Soap.find("<Success>true</Success>"), std::string::npos) << Soap;
    // Both elements became rows: the unknown child was passed over in the first, and the empty
    // second one still counts as a record.
    EXPECT_EQ(Rows("CAT_MItem"), 2);

    TJSONObject Record = NewRecord("kept");
    TJSONObject Add;
    Add["Records"] = TJSONList{Record};
    ASSERT_TRUE(Succeeded(CallJSON("AddCAT_MItems", Signed(Add))));
    TJSONObject Delete;
    // Two entries try to break out of a quoted value and the third is the nil GUID. Each is
    // answered by its own result, and the call as a whole fails.
    Delete["GUIDList"] = TJSONList{"{x' or '1'='1}", "' or 1=1 --", "{00000000-0000-0000-0000-000000000000}"};
    TJSONObject Reply = CallJSON("DeleteCAT_MItems", Signed(Delete));
    EXPECT_FALSE(Succeeded(Reply));
    EXPECT_EQ(Result(Reply).at("Results").as_array().size(), 3u) << JSON::Stringify(Reply);
    // Two rows from the SOAP add and the one added here are all still present, so no entry matched
    // a row, not even through its "or" condition.
    EXPECT_EQ(Rows("CAT_MItem"), 3);
}

TEST_F(CatalogueWebMethods, PagesOf500TellWhereTheNextBegins) {
    // 1,001 records in two calls (one call takes at most 1,000).
    for (const auto& [First, Count] : {std::pair{0, 500}, std::pair{500, 501}}) {
        TJSONList Records;
        // The first call stores P0 to P499 and the second P500 to P1000, so no HRID is used twice.
        for (int I = First; I < First + Count; ++I) {
            TJSONObject Record = NewRecord("P" + std::to_string(I));
            Records.push_back(Record);
        }
        TJSONObject Add;
        Add["Records"] = Records;
        TJSONObject Added = CallJSON("AddCAT_MItems", Signed(Add));
        ASSERT_TRUE(Succeeded(Added));
        EXPECT_EQ(Result(Added).at("Results").as_array().size(), static_cast<std::size_t>(Count));
    }
    std::vector<std::size_t> Sizes;
    std::string Cursor;
    // Four rounds are allowed although three pages are expected. A surplus page would show up in
    // Sizes, and a service that always promised more data could not keep the loop going.
    for (int Page = 0; Page < 4; ++Page) {
        TJSONObject Get;
        // The cursor is empty in the first round, which reads from the start. After that it is the
        // one the previous page returned.
        Get["InputCursor"] = Cursor;
        TJSONObject Reply = CallJSON("GetCAT_MItems", Signed(Get));
        ASSERT_TRUE(Succeeded(Reply));
        Sizes.push_back(Reply.at("Records").as_array().size());
        // The loop ends before the cursor is replaced, so after the last page it still holds the
        // value that led to that page.
        if (!JSONValueToBoolean(Result(Reply).at("MoreDataAvailable")))
            break;
        Cursor = JSONValueToString(Result(Reply).at("OutputCursor"));
    }
    EXPECT_EQ(Sizes, (std::vector<std::size_t>{500, 500, 1}));
    // The cursor is the offset of the next record: 500 after the first page and 1000 after the
    // second, leaving one record for the third.
    EXPECT_EQ(Cursor, "1000");
}

TEST_F(CatalogueWebMethods, SupplierOptionsWaitUntilTheSupplierLoadingEnds) {
    // Set before the thread starts and before the call, so the call is sure to find the loading in
    // progress.
    SetSupplierLoadInProcess(true);
    std::thread Loader([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        SetSupplierLoadInProcess(false);
    });
    const auto Start = std::chrono::steady_clock::now();
    TJSONObject Reply = CallJSON("GetCAT_SupplierOptions", Signed({}));
    const auto Waited = std::chrono::steady_clock::now() - Start;
    Loader.join();
    EXPECT_TRUE(Succeeded(Reply)) << JSON::Stringify(Reply);
    // The loader may begin its 1200 ms sleep shortly before the clock is read, so the measured
    // wait can be a little shorter. The limit of 1000 ms leaves room for that.
    EXPECT_GE(Waited, std::chrono::milliseconds(1000));
    // Not in progress: no wait.
    EXPECT_FALSE(NeedWaitLazyLoading());
}

} // namespace
} // namespace ombrel
