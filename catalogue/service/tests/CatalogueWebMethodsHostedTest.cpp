// The generic catalogue web methods end to end: libOmbrel.so served by ombrel-host on a copy of
// the catalogue root, its database an embedded Firebird file made by ombrel-dbtool (and the
// MariaDB server of scripts/services when it runs), sessions from a private identity stand-in.
#include "HostedSuite.h"
#include "IdentityStandIn.h"
#include "MariaDbServer.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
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
        return Reply.Body;
    }

    THostedSuite Suite{"catalogue-webmethods"};
    const fs::path Root;
    bool Initialised = false;
};

bool Succeeded(const boost::json::object& Reply) {
    const auto* Result = Reply.if_contains("MethodResult");
    return Result && Result->is_object() && Result->as_object().contains("Success") &&
           Result->as_object().at("Success") == 1;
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
    TCatalogueSite Site("[DataSource]\nDataSourceType=Firebird\nDatabaseFile=db/catalog.fdb\nUser=SYSDBA\n",
                        StandIn.Url());
    ASSERT_TRUE(Site.Initialised);
    ASSERT_TRUE(Site.Start());
    RoundTripsEveryFullClass(Site, Session);
    // An outside SOAP client signs in itself and reads the items.
    ASSERT_TRUE(Succeeded(
        Site.JSON("AddCAT_MItems",
                  {{"SessionID", Session},
                   {"Records", boost::json::array{{{"GUID", ""}, {"HRID", "P1"}}, {{"GUID", ""}, {"HRID", "P2"}}}}})));
    const std::string Command = std::string("perl '") + OMBREL_CATALOGUE_SOAPLITE_PEER + "' '" + StandIn.Url() +
                                "' 'http://127.0.0.1:" + std::to_string(Site.Suite.Port) + "/?cls=soap' ann pw 2>&1";
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r")) {
        char Buffer[512];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Output += Buffer;
        EXPECT_EQ(pclose(Pipe), 0) << Output;
    }
    EXPECT_EQ(Output, "fault=0\nrecords=2\nhrid=P1,P2\nsuccess=true\nmore=false\n");
}

TEST_F(CatalogueWebMethodsHosted, EveryClassRoundTripsOnMariaDb) {
    std::string Why;
    auto Server = test::TMariaDbServer::Create(Why);
    if (!Server)
        GTEST_SKIP() << Why;
    TCatalogueSite Site("[DataSource]\nDataSourceType=MySQL\nDBLocation=" + Server->Location() +
                            "\nUser=" + Server->User() + "\nPassword=" + Server->Password() +
                            "\nDatabaseName=" + Server->Database() + "\n",
                        StandIn.Url());
    ASSERT_TRUE(Site.Initialised);
    ASSERT_TRUE(Site.Start());
    RoundTripsEveryFullClass(Site, Session);
}

} // namespace
} // namespace ombrel
