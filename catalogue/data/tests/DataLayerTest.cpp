// The data layer's start-up and the built-in catalogue connector it registers: its settings
// come from LocalOrrin.ini beside the catalogue root, never from the code.
#include "ServerTestSupport.h"

#include <ombrel/datastartup/DataLayer.h>
#include <ombrel/data/ZeosConnector.h>
#include <ombrel/data/_Config.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Each test gets its own folder, log capture and config path. Order matters to the tests: the
// config text is written first, then BuiltIn starts the layer and runs the application, since the
// connector takes its account from the file on that way.
struct DataLayer : ::testing::Test {
    TTestRoot Root;

    // The catalogue root is a folder of the test's own, so its parent holds this test's file.
    void SetUp() override {
        // The record has to be in the archive before its bytes are written out below; one added
        // later would be missing from the file on disk.
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.WriteFile("root/Ombrel.Ypk", Root.Archive.Bytes());
        // The root is a subfolder rather than Root.Dir itself, which leaves room beside it for the
        // config file. The last argument replaces a value set by an earlier test.
        setenv("OMBREL_ROOT_DIRECTORY", (Root.Dir / "root").c_str(), 1);
    }
    // Also runs after tests that never started the layer or have finalized it themselves, so it
    // must cope with both.
    void TearDown() override { FinalizeDataLayer(); }
    std::filesystem::path ConfigPath() const { return Root.Dir / "LocalOrrin.ini"; }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read, and each call replaces the whole file.
    void WriteConfig(const std::string& Text) const { std::ofstream(ConfigPath()) << Text; }

    // The catalogue made after the layer started, and its connector of the built-in ID.
    const TRemoteDatabaseServiceConnector& BuiltIn() {
        // Starting the layer registers the connector and running the application fills the
        // catalogue from the registrations, so these two cannot change places.
        InitializeDataLayer();
        XApp().Run();
        auto* Connector = Catalog().GetServiceConnectorByGUID("{BE2C7AE8-C1FC-462A-8138-EB641CD8B075}");
        EXPECT_NE(Connector, nullptr);
        return *static_cast<const TRemoteDatabaseServiceConnector*>(Connector);
    }
};

TEST_F(DataLayer, ConfigFileLiesBesideTheCatalogueRoot) {
    XApp().Run();
    EXPECT_EQ(ConfigFileName(), ConfigPath().string());
    // A find result of 0 means the root begins with the folder; something more, such as a
    // separator, may follow.
    EXPECT_EQ(Catalog().GetProperty_RootDirectory().find((Root.Dir / "root").string()), 0u);
}

TEST_F(DataLayer, BuiltInConnectorTakesItsServerAndAccountFromTheConfigFile) {
    // The file gives only type, host, user and password. The database name, character set and
    // quote marks checked below have no key here, so they come from the built-in definition.
    WriteConfig("[DataSource]\nDataSourceType=mysql\nDBLocation=db.internal\nUser=catalogue\nPassword=from-file\n");
    const auto& c = BuiltIn();
    EXPECT_TRUE(c.InheritsFrom(TRemoteDatabaseServiceConnector::StaticClass()));
    EXPECT_EQ(c.DBLocation, "db.internal");
    EXPECT_EQ(c.DBUserID, "catalogue");
    EXPECT_EQ(c.DBPassword, "from-file");
    EXPECT_EQ(c.ReadableID, "ZidarurOrivEvizo");
    // ID, location and database name joined by " - ". With no location the separators stay, as the
    // next test expects.
    EXPECT_EQ(c.DisplayName, "ZidarurOrivEvizo - db.internal - catalog");
    EXPECT_EQ(c.DBDriverID, "Zeos MySQL");
    EXPECT_EQ(c.DBName, "catalog");
    EXPECT_EQ(c.DBCharSet, "utf8");
    EXPECT_EQ(c.DBIdentifierLeftQuote, "`");
    EXPECT_EQ(c.DBIdentifierRightQuote, "`");
    EXPECT_EQ(c.ClassType(), TZeosMySQLServiceConnector::StaticClass());
    // The name is wrapped in the two identifier quotes, so the space does not split it.
    EXPECT_EQ(c.GetSQLID("Order Lines"), "`Order Lines`");
    EXPECT_EQ(c.DBParameterLeftQuote, "");
    EXPECT_EQ(c.DBParameterRightQuote, "");
    EXPECT_TRUE(c.DBConnectionString.empty());
    EXPECT_FALSE(c.DBNeedToSetDir);
    ASSERT_NE(c.ConnectorType, nullptr);
    EXPECT_EQ(c.ConnectorType->ConnectorTypeID, "Zeos MySQL");
    EXPECT_EQ(c.ConnectorType->DisplayName, "Zeos Connector for MySQL");
    EXPECT_TRUE(c.ConnectorType->MultiInstance);
    EXPECT_EQ(Catalog().ServiceConnectorTypes.GetProperty_Count(), 1);
    // The password is nowhere in the log.
    EXPECT_EQ(Root.Capture->Text().find("from-file"), std::string::npos);
}

TEST_F(DataLayer, WithoutAMySQLConfigTheBuiltInConnectorHasNoAccount) {
    // The Firebird entry carries an account that must be ignored because its type is not mysql.
    for (const char* Config : {"", "[DataSource]\nDataSourceType=Firebird\nUser=u\nPassword=p\n", "garbage\n[\n=\n"}) {
        // An empty entry writes nothing, so it stands for a missing file only as long as no
        // earlier pass has written one; it has to come first.
        if (*Config)
            WriteConfig(Config);
        const auto& c = BuiltIn();
        EXPECT_EQ(c.DBLocation, "") << Config;
        EXPECT_EQ(c.DBUserID, "") << Config;
        EXPECT_EQ(c.DBPassword, "") << Config;
        EXPECT_EQ(c.DisplayName, "ZidarurOrivEvizo -  - catalog");
        // Layer, application and catalogue outlive a pass. Without this the next BuiltIn could
        // find the connector made from the former config. The reference c is not to be used from
        // here on.
        FinalizeDataLayer();
        FreeXApp();
        FreeCatalog();
    }
}

// The general settings of LocalOrrin.ini: the file missing, empty, with other cases, "\" paths.
TEST_F(DataLayer, GeneralSettingsKeepTheirEdgeCases) {
    XApp().Run();
    const struct {
        const char* What;
        const char* Config; // null: no file
        std::string DataFolder, IdentityURL;
        // True where the URL key is present but blank: that gives an empty URL and an error, while
        // an absent key quietly gives the default.
        bool ErrorLogged;
    } Cases[] = {
        {"no file", nullptr, "/", std::string(cDefaultIdentityServiceURL), false},
        {"empty file", "", "/", std::string(cDefaultIdentityServiceURL), false},
        {"garbage", "\x01[\n=\n[General\nDataPath\n", "/", std::string(cDefaultIdentityServiceURL), false},
        {"empty values", "[General]\nDataPath=\n[Services]\nIdentityServiceURL=\n", "/", "", true},
        {"blank URL", "[Services]\nIdentityServiceURL=   \n", "/", "", true},
        {"trailing slash kept", "[General]\nDataPath=/var/lib/orrin/\n", "/var/lib/orrin/",
         std::string(cDefaultIdentityServiceURL), false},
        {"slash added, other case",
         "[GENERAL]\ndatapath=/srv/data\n[services]\nidentityserviceurl=http://id:1/?cls=soap\n", "/srv/data/",
         "http://id:1/?cls=soap", false},
        {"relative as written", "[General]\nDataPath=data\\cache\n", "data/cache/",
         std::string(cDefaultIdentityServiceURL), false},
        {"backslash at the end", "[General]\r\nDataPath=\\srv\\data\\\r\n", "/srv/data/",
         std::string(cDefaultIdentityServiceURL), false},
    };
    for (const auto& C : Cases) {
        // Removing first makes the null entry a real missing file; remove does not fail when there
        // is none.
        std::filesystem::remove(ConfigPath());
        if (C.Config)
            WriteConfig(C.Config);
        // The capture grows from case to case, so only lines from this index on belong to the
        // current one.
        const std::size_t Logged = Root.Capture->Lines().size();
        // Nothing is restarted between cases, so both settings must follow the file as it is now.
        EXPECT_EQ(DataFolder(), C.DataFolder) << C.What;
        EXPECT_EQ(IdentityServiceURL(), C.IdentityURL) << C.What;
        const auto Lines = Root.Capture->Lines();
        // Whole lines are compared, so the text must match to its last character, the space at the
        // end included.
        const std::string Expected = std::string(cLogLevelNames[llError]) + " Failed to obtain identity service URL ";
        EXPECT_EQ(std::count(Lines.begin() + Logged, Lines.end(), Expected), C.ErrorLogged ? 1 : 0) << C.What;
    }
}

TEST_F(DataLayer, MillisecondsOfTheServicesSectionFallBackToTheDefault) {
    XApp().Run();
    // Only a number above 0 in the Services section counts: 7 is taken, while 0, -5, fast and a
    // key under General all give the 4000 passed by the caller.
    const struct {
        const char* Config;
        std::int32_t Expected;
    } Cases[] = {
        {"[Services]\nIdentityReadTimeout=2500\n", 2500}, {"[services]\nidentityreadtimeout=7\n", 7},
        {"[Services]\nIdentityReadTimeout=0\n", 4000},    {"[Services]\nIdentityReadTimeout=-5\n", 4000},
        {"[Services]\nIdentityReadTimeout=fast\n", 4000}, {"[Services]\nIdentityReadTimeout=\n", 4000},
        {"[General]\nIdentityReadTimeout=2500\n", 4000},  {"", 4000},
    };
    for (const auto& C : Cases) {
        WriteConfig(C.Config);
        EXPECT_EQ(ServicesMilliseconds("IdentityReadTimeout", 4000), C.Expected) << C.Config;
    }
}

// The statement time limit of a web request and the embedded engine's requests at once: 0 turns
// the first off and sizes the second to the processors; anything but a number from 0 up gives the
// default.
TEST_F(DataLayer, QueryTimeLimitAndEngineRequestsFallBackToTheirDefaults) {
    XApp().Run();
    const struct {
        // A function pointer lets one table drive both settings. The readers take no default from
        // the caller; the cases show 10 and 0.
        std::int32_t (*Read)();
        const char* Config;
        std::int32_t Expected;
    } Cases[] = {
        {QueryTimeLimit, "[Limits]\nQueryTimeLimit=30\n", 30},
        {QueryTimeLimit, "[limits]\nquerytimelimit=1\n", 1},
        {QueryTimeLimit, "[Limits]\nQueryTimeLimit=0\n", 0},
        {QueryTimeLimit, "[Limits]\nQueryTimeLimit=-1\n", 10},
        {QueryTimeLimit, "[Limits]\nQueryTimeLimit=ten\n", 10},
        {QueryTimeLimit, "[Limits]\nQueryTimeLimit=\n", 10},
        {QueryTimeLimit, "[Limits]\nQueryTimeLimit=5s\n", 10},
        {QueryTimeLimit, "[General]\nQueryTimeLimit=30\n", 10},
        {QueryTimeLimit, "", 10},
        {EngineRequests, "[Limits]\nEngineRequests=4\n", 4},
        {EngineRequests, "[Limits]\nEngineRequests=0\n", 0},
        {EngineRequests, "[Limits]\nEngineRequests=-2\n", 0},
        {EngineRequests, "[Limits]\nEngineRequests=all\n", 0},
        {EngineRequests, "[General]\nEngineRequests=4\n", 0},
        {EngineRequests, "", 0},
    };
    for (const auto& C : Cases) {
        WriteConfig(C.Config);
        EXPECT_EQ(C.Read(), C.Expected) << C.Config;
    }
}

TEST_F(DataLayer, FinalizingRemovesTheRegistration) {
    // Finalized before the application runs, so the registration is gone by the time the catalogue
    // is filled.
    InitializeDataLayer();
    FinalizeDataLayer();
    XApp().Run();
    EXPECT_EQ(Catalog().ServiceConnectors.GetProperty_Count(), 0);
}

} // namespace
} // namespace ombrel
