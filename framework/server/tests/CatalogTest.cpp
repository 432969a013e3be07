/*
 * Builds archives in test roots, loads them into the process-wide catalogue and checks what can be
 * looked up afterwards and how start-up fails. The CatalogLoaded fixture writes a full archive,
 * installs a template loader that records its calls, and only then calls Catalog().Initialize(),
 * so its tests just query the result. The other tests set up their own input: query builder texts,
 * database connectors that refuse or connect, missing, truncated and damaged archives, and an ini
 * file. The catalogue, the XApp() state, the template loader and the connector factory are shared
 * between tests, so hooks installed here are taken out again.
 */
#include "MemoryConnector.h"
#include "SampleRecords.h"
#include "ServerTestSupport.h"

#include <ombrel/server/DocumentServices.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// What the documents' template loader was handed: document name and template text.
std::vector<std::pair<std::string, std::string>> LoadedTemplates;

// Stands in for the real template loader: it notes what it was handed, sets the document's class
// and returns a new object, which the catalogue then shows as the document's Template.
TOwned<TObject> RecordTemplate(TWebDocumentData& Data, std::string_view DocumentName, std::string_view Text) {
    LoadedTemplates.emplace_back(DocumentName, Text);
    Data.DocumentClass = TObject::StaticClass();
    return New<TObject>();
}

// A root whose archive holds every record kind and a few resources.
struct CatalogLoaded : ::testing::Test {
    TTestRoot Root;

    void SetUp() override {
        // The list is global and compared as a whole later, so entries from an earlier test's load
        // must go first. The loader has to be in place before Initialize(), which is when
        // templates are handed over.
        LoadedTemplates.clear();
        SetDocumentTemplateLoader(&RecordTemplate);
        auto Global = SampleGlobalRecord();
        // Type 1 becomes xtYarquenPlugin in the catalogue. For such a plug-in the published base
        // URL below must have no effect, which is why it differs from "/".
        Global.AppType = 1;
        // With the flag on, Initialize() would run the database check and stop start-up, as this
        // fixture installs no connector.
        Global.RequiresDatabase = false;
        Global.PublishedBaseURL = "/catalog";
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("GUID-1"));
        Root.AddRecord(cModuleCatalogName, WriteModuleCatalogRecord({{"{c}", "Mod", true, 3, true}}));
        Root.AddRecord(cTableCatalogName, WriteTableCatalogRecord(SampleTableCatalog()));
        auto Documents = SampleDocumentCatalog();
        // The template is named with "/" while the archive entry below uses a backslash, so
        // finding it depends on the normalised resource name. Without its extension it reaches the
        // loader as "forms/Order".
        Documents.Forms[0].TemplateName = "forms/Order.xml";
        Root.AddRecord(cDocumentCatalogName, WriteDocumentCatalogRecord(Documents));
        Root.AddRecord(cPageCatalogName, WritePageCatalogRecord(SamplePages()));
        Root.AddRecord(cThemeDataName, WriteThemeDataRecord({{"Blue", {"Color", "#00f"}}}));
        Root.AddRecord(cPackagesConfigName, WritePackagesConfigRecord(SamplePackages()));
        Root.AddRecord(cLocalesName, WriteLocalesRecord({"en", "de"}));
        // One record of browser constants for each of the two locales, numbered from 0.
        Root.AddRecord("LocalConstsBrowser0", WriteLocalConstsRecord(SampleLocalConsts()));
        Root.AddRecord("LocalConstsBrowser1", WriteLocalConstsRecord(SampleLocalConsts()));
        Root.AddRecord(cJavaScriptFilesInfoName, WriteScriptFilesRecord(SampleScriptFiles()));
        Root.Archive.Add("css\\Site.css", "css", "body{}");
        // The leading byte 2 files this entry among the browser debug modules under "js/debug.js",
        // apart from the ordinary resources.
        Root.Archive.Add("\x02js\\debug.js", "js", "debugger;");
        Root.Archive.Add("forms\\Order.xml", "xml", "<?xml version=\"1.0\"?>\n<yrq:object yrq:name=\"Order\"/>");
        // These two sizes sit on both sides of the ETag limit: cETagSizeLimit bytes get no ETag,
        // one byte less gets one.
        Root.Archive.Add("big.bin", "bin", std::string(cETagSizeLimit, 'x'));
        Root.Archive.Add("almost.bin", "bin", std::string(cETagSizeLimit - 1, 'x'));
        // The archive must be on disk before Initialize() reads it; records added later would not
        // be seen.
        Root.WriteArchive();
        Root.WriteFile("_OmbrelResources/img/logo.png", "png");
        Catalog().Initialize();
    }
    // The loader is a process-wide hook, so it is removed or later tests would still append to
    // LoadedTemplates.
    void TearDown() override { SetDocumentTemplateLoader(nullptr); }
};

TEST_F(CatalogLoaded, GlobalRecordFieldsReachTheCatalogue) {
    auto& c = Catalog();
    EXPECT_EQ(c.XAppTitle, "Parts");
    EXPECT_EQ(c.XAppType, xtYarquenPlugin);
    EXPECT_EQ(c.XAppGUID, "GUID-1");
    EXPECT_EQ(c.DefaultDBConnector->DBName, "catalog.fdb");
    // The location is the server name joined to the root directory, so the database file is looked
    // for beside the XApp's own files.
    EXPECT_EQ(c.DefaultDBConnector->DBLocation, "localhost:" + Root.Dir.string());
    EXPECT_EQ(c.DefaultDBConnector->DBUserID, "reader");
    EXPECT_EQ(c.DefaultDBConnector->DBIdentifierLeftQuote, "\"");
    EXPECT_EQ(c.DefaultPageName, "index");
    EXPECT_TRUE(c.UseCompression);
    EXPECT_EQ(c.HttpPort, 8081);
    EXPECT_EQ(c.WebPageAlignment, paCenter);
    EXPECT_EQ(c.PageMargins, (std::array<int32_t, 4>{10, 20, 30, 40}));
    EXPECT_EQ(c.Background.Glare.Transparency, 70);
    EXPECT_EQ(c.HTMLHeaders, (std::vector<std::string>{"<meta a>", "<meta b>"}));
    EXPECT_TRUE(c.XAppVersionAvailable);
    EXPECT_EQ(c.XAppVersion.Build, 4);
    EXPECT_EQ(c.SharedFrameworkURL, "https://cdn.example/fw.js");
    EXPECT_EQ(c.URLRoot, Root.Dir.string());
    EXPECT_EQ(c.DefaultLanguage, "en");
    EXPECT_EQ(PDFTextCharset(), "utf-8");
    // A plug-in of a framework host keeps the base URL "/" whatever the published one says.
    EXPECT_EQ(c.GetProperty_BaseURL(), "/");
    EXPECT_EQ(c.Locales, (std::vector<std::string>{"en", "de"}));
    EXPECT_EQ(c.LocalConstsBrowser.size(), 2u);
    EXPECT_EQ(c.ScriptFiles, SampleScriptFiles());
}

TEST_F(CatalogLoaded, ResourcesAreFoundByNormalisedNameWithoutRegardToCase) {
    auto& c = Catalog();
    for (auto Name : {"css\\Site.css", "/css/site.css", "CSS/SITE.CSS", "\\css\\site.css"})
        ASSERT_NE(c.GetProperty_ResourceData(Name), nullptr) << Name;
    auto* Css = c.GetProperty_ResourceData("css/site.css");
    EXPECT_EQ(Css->Bytes(), "body{}");
    EXPECT_EQ(Css->FileExt, "css");
    EXPECT_NE(Css->LastModified, 0);
    EXPECT_EQ(c.GetProperty_ResourceData("//css/site.css"), nullptr); // only one leading delimiter goes
    // Debug modules are apart from the resources.
    EXPECT_EQ(c.GetProperty_BrowserDebugModule("js/debug.js")->Bytes(), "debugger;");
    EXPECT_EQ(c.GetProperty_ResourceData("js/debug.js"), nullptr);
    // The ETag only below 1 MiB.
    EXPECT_EQ(c.GetProperty_ResourceData("big.bin")->ETag(), "");
    EXPECT_NE(c.GetProperty_ResourceData("almost.bin")->ETag(), "");
    // The four are Site.css, Order.xml, big.bin and almost.bin. Neither the catalogue records nor
    // the debug module count as resources.
    EXPECT_EQ(c.ResourceDataList.size(), 4u);
    // Loose files below the resource folder.
    EXPECT_TRUE(c.ResourceFileExists("img\\logo.png"));
    // Case is ignored here as well, but the name must use backslashes: unlike an archive resource,
    // it is not normalised for the caller.
    EXPECT_TRUE(c.ResourceFileExists("IMG\\LOGO.PNG"));
    EXPECT_FALSE(c.ResourceFileExists("img/logo.png"));
}

TEST_F(CatalogLoaded, RecordLookupsByName) {
    auto& c = Catalog();
    EXPECT_EQ(c.GetProperty_ModuleData("mod")->ModuleKind, 3);
    auto* Items = c.GetProperty_TableData("/items");
    ASSERT_NE(Items, nullptr);
    // "/" reads as a backslash, and one leading delimiter of either kind goes.
    for (const char* Name : {"items", "ITEMS", "\\items", "/Items"})
        EXPECT_EQ(c.GetProperty_TableData(Name), Items) << Name;
    for (const char* Name : {"//items", "\\\\items", "/\\items", "items/", ""})
        EXPECT_EQ(c.GetProperty_TableData(Name), nullptr) << Name;
    EXPECT_TRUE(Items->IsParametric);
    EXPECT_EQ(Items->ParamDefaults, std::vector<std::string>{"Limit=10"});
    EXPECT_EQ(c.GetTableBySysName("items"), Items);
    EXPECT_EQ(c.GetTableFieldByName("Items", "photo")->BrowserCachingStyle, bcsForbidden);
    EXPECT_EQ(c.GetTableFieldByName("Items", "photo")->LifeTimeInServerCache, 60);
    EXPECT_EQ(c.GetTableFieldBySysName("ITEMS", "sys_id")->TableName, "Items");
    // An unknown field and an unknown table both give null, so callers of the field lookups have
    // one result to test.
    EXPECT_EQ(c.GetTableFieldByName("Items", "nothing"), nullptr);
    EXPECT_EQ(c.GetTableFieldByName("Nothing", "ID"), nullptr);
    EXPECT_TRUE(Items->HasRelationshipFields());
    auto* Query = c.GetProperty_QueryData("itemquery");
    EXPECT_EQ(Query->UserSQL, "select 1");
    // A dataset name that belongs to a query yields the very same object, not a copy.
    EXPECT_EQ(c.GetProperty_DatasetData("ItemQuery"), Query);
    // Reports are tried before forms; the group of level 5 is the sixth item.
    EXPECT_EQ(c.GetProperty_DocumentData("invoice"), c.GetProperty_ReportData("Invoice"));
    auto* Order = c.GetProperty_DocumentData("order");
    ASSERT_NE(Order, nullptr);
    EXPECT_TRUE(Order->IsForm());
    EXPECT_EQ(Order->GetProperty_Group(5).DataField, "Field5");
    EXPECT_EQ(Order->GetProperty_Group(0).DataField, "");
    EXPECT_EQ(Order->BrowserCachingStyle, bcsAllowed);
    EXPECT_EQ(Order->GetBrowserCacheStyle(), ccPublic);
    EXPECT_TRUE(Order->IsAggregateCtrl("SUM"));
    EXPECT_EQ(Order->Parameters.at(0)->ParamKind, pkQuery);
    // The form's template resource goes to the documents' loader whole; the reports have none.
    ASSERT_NE(Order->Template, nullptr);
    EXPECT_EQ(Order->DocumentClass, TObject::StaticClass());
    // Comparing the whole list also proves that the loader ran once, for the one document with a
    // template.
    EXPECT_EQ(LoadedTemplates, (std::vector<std::pair<std::string, std::string>>{
                                   {"forms/Order", "<?xml version=\"1.0\"?>\n<yrq:object yrq:name=\"Order\"/>"}}));
    EXPECT_EQ(c.GetProperty_ReportData("Invoice")->Template, nullptr);
    // Pages: only a leading "\" is removed.
    EXPECT_NE(c.GetProperty_PageData("HOME"), nullptr);
    EXPECT_NE(c.GetProperty_PageData("\\home"), nullptr);
    EXPECT_EQ(c.GetProperty_PageData("/home"), nullptr);
    EXPECT_EQ(c.DefaultPage(), nullptr); // the default page "index" is not catalogued
    // A theme keeps names and values as alternating lines, so the single pair "Color", "#00f"
    // makes two.
    EXPECT_EQ(c.GetProperty_Theme("blue")->Lines.size(), 2u);
    std::string Value;
    // The "#THEME#" prefix is cut off and the rest is matched as a name, ignoring case in both the
    // theme and the value name.
    EXPECT_TRUE(Theme_GetThemedValue("BLUE", "#THEME#color", Value));
    EXPECT_EQ(Value, "#00f");
    EXPECT_TRUE(Theme_GetThemedValue("missing", "#THEME#Color", Value)); // the default theme "Blue"
    EXPECT_FALSE(Theme_GetThemedValue("Blue", "#THEME##00f", Value));    // values are not names
    // An archive resource is addressed through the XApp itself, with the GUID as xid; a full URL
    // passes through unchanged.
    EXPECT_EQ(ComposeResourceURL("css/site.css"), "/css/site.css?cls=res&xid=GUID-1");
    EXPECT_EQ(ComposeResourceURL("https://cdn.example/x.js"), "https://cdn.example/x.js");
    // MIME types by extension without its dot.
    EXPECT_EQ(c.GetMIMEType("HTML"), "text/html");
    EXPECT_EQ(c.GetMIMEType("png"), "image/png");
    EXPECT_EQ(c.GetMIMEType(".png"), "");
    // A package with no pairs is not stored.
    EXPECT_EQ(c.PackageConfig("empty"), nullptr);
    EXPECT_EQ(*c.PackageConfig("PKG"), std::vector<std::string>{"Key=Value"});
}

TEST(Catalog, QueryBuilderText) {
    struct Case {
        std::vector<std::string> QEB;
        const char* UserSQL;
        const char* SystemSQL;
        bool Parametric;
    };
    for (const auto& [QEB, UserSQL, SystemSQL, Parametric] : {
             Case{{"[$QEB_FULLSQL]", "Count=3", "0= select a ", "1=from t", "2=where x "},
                  "select a from t where x",
                  "",
                  false},
             Case{{"[$QEB_FULLSQL]", "0=select 1"}, "", "", false},
             Case{{"[$QEB_FULLSQL]", "Count=2", "0=select ", "1=1", "[$QEB_SYSTEMSQL]", "Count=1", "0=sys",
                   "[$QEB_PROPERTIES]", "IsParametric=True"},
                  "select 1",
                  "sys",
                  true},
         }) {
        TQueryData q;
        q.QEB = QEB;
        q.InterpretQEB();
        EXPECT_EQ(q.UserSQL, UserSQL);
        EXPECT_EQ(q.SystemSQL, SystemSQL);
        EXPECT_EQ(q.IsParametric, Parametric);
    }
}

TEST(Catalog, ETagIsBase64OfTheMD5Digest) {
    // The 16 raw digest bytes are encoded, not their hexadecimal text, which gives 24 characters.
    // Empty content has an ETag too.
    EXPECT_EQ(ComputeETag(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(ComputeETag("abc"), "kAFQmDzST7DWlj99KOF/cg==");
    TResourceData Own("n", "txt", "abc", 3, false, 0);
    EXPECT_EQ(Own.Bytes(), "abc");
}

TEST(Catalog, DatabaseCheckAndPasswordNeverLogged) {
    struct Case {
        const char* What;
        bool Connector;
        TMemoryServiceConnector::TBehaviour Behaviour;
        const char* Failure; // empty: start-up goes on
    };
    // Static because the factory is a plain function pointer: its lambda can capture nothing and
    // can reach only variables of static duration.
    static TMemoryServiceConnector::TBehaviour CurrentBehaviour;
    // Watches the connector without owning it; the factory's caller gets the unique_ptr. It may be
    // followed only while that owner keeps the connector.
    static std::atomic<TMemoryServiceConnector*> Made{nullptr};
    for (auto [What, Connector, Behaviour, Failure] :
         {Case{"no connector", false, TMemoryServiceConnector::mbConnects,
               "Unable to connect to the Firebird database server; the XApp will now terminate. EYRQException - No "
               "database connector is available for \"catalog.fdb\""},
          Case{"refused", true, TMemoryServiceConnector::mbRaises,
               "Unable to connect to the Firebird database server; the XApp will now terminate. EYRQException - "
               "Connection refused by localhost:"},
          Case{"not connected", true, TMemoryServiceConnector::mbStaysDisconnected,
               "Unable to connect to the Firebird database server; the XApp will now terminate"},
          Case{"connects", true, TMemoryServiceConnector::mbConnects, ""}}) {
        CurrentBehaviour = Behaviour;
        // The unary plus turns the lambda into a function pointer, which gives both branches of
        // the conditional a common type with nullptr.
        SetDefaultDBConnectorFactory(Connector ? +[]() -> std::unique_ptr<TDatabaseServiceConnector> {
            auto c = std::make_unique<TMemoryServiceConnector>();
            c->Behaviour = CurrentBehaviour;
            Made = c.get();
            return c;
        } : nullptr);
        {
            // A new root for each case: the last one expects StartupFailed() to be false after
            // three failed start-ups.
            TTestRoot Root;
            auto Global = SampleGlobalRecord(); // carries the password "s3cret"
            Global.RequiresDatabase = true;
            // With the start-up steps logged too, the search for the password below covers more
            // than the failure message.
            Global.LogStartupSteps = true;
            Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
            Root.WriteArchive();
            if (*Failure) {
                try {
                    Catalog().Initialize();
                    ADD_FAILURE() << What;
                } catch (const EXAppStartupFailure& E) {
                    // rfind with position 0 is a prefix test. The full text cannot be compared,
                    // since the "refused" message goes on with the location, which differs from
                    // root to root.
                    EXPECT_EQ(std::string(E.Message()).rfind(Failure, 0), 0u) << E.Message();
                }
                EXPECT_TRUE(XApp().StartupFailed());
                EXPECT_NE(Root.Capture->Text().find("FATAL Unable to connect"), std::string::npos);
            } else {
                Catalog().Initialize();
                // The check opens one connection and closes it again, so start-up leaves none
                // open.
                EXPECT_EQ(Made.load()->ConnectionsMade, 1);
                EXPECT_EQ(Made.load()->Disconnects, 1);
                EXPECT_FALSE(XApp().StartupFailed());
            }
            // Runs for failed and successful start-ups alike, as connection errors are a likely
            // place for a password to slip into the log.
            EXPECT_EQ(Root.Capture->Text().find("s3cret"), std::string::npos) << What;
        }
    }
    SetDefaultDBConnectorFactory(nullptr);
}

TEST(Catalog, MissingTruncatedOrCorruptArchiveStopsStartUpNamingTheArchive) {
    {
        // No archive is written here, so this root covers the missing file. The same message must
        // reach the caller in the exception and stay readable in XApp().
        TTestRoot Root;
        std::string Name = (Root.Dir / "Ombrel.Ypk").string();
        try {
            Catalog().Initialize();
            ADD_FAILURE();
        } catch (const EXAppStartupFailure& E) {
            EXPECT_EQ(E.Message(), "YPK file \"" + Name + "\" not found! The XApp will now terminate");
        }
        EXPECT_EQ(XApp().StartupFailure(), "YPK file \"" + Name + "\" not found! The XApp will now terminate");
    }
    TArchiveWriter Full;
    Full.Add(CatalogRecordEntryName(cGlobalCatalogName), "", WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Full.Add(CatalogRecordEntryName(cTableCatalogName), "", WriteTableCatalogRecord(SampleTableCatalog()));
    Full.Add("a.txt", "txt", "hello");
    std::string Bytes = Full.Bytes();
    // Every truncation, and records whose inner lengths lie, end start-up with a message.
    std::vector<std::string> Bad;
    // Lengths 0, 7, 14 and so on, always below the full size, so the complete archive is never in
    // the list. Length 0 is an existing but empty file, which must be reported as corrupt and not
    // as missing.
    for (std::size_t Size = 0; Size < Bytes.size(); Size += 7)
        Bad.push_back(Bytes.substr(0, Size));
    TArchiveWriter LyingRecord;
    // The record holds only the number 5 and then ends, so what it announces is not there.
    LyingRecord.Add(CatalogRecordEntryName(cTableCatalogName), "", std::string("\x05\x00\x00\x00", 4));
    Bad.push_back(LyingRecord.Bytes());
    TArchiveWriter BadType;
    auto Tables = SampleTableCatalog();
    // Here all lengths are right but 99 is no known data type. The value must be refused on
    // loading rather than carried into the catalogue.
    Tables.Tables[0].Fields[0].DataType = 99;
    BadType.Add(CatalogRecordEntryName(cTableCatalogName), "", WriteTableCatalogRecord(Tables));
    Bad.push_back(BadType.Bytes());
    for (const auto& Archive : Bad) {
        TTestRoot Root;
        Root.WriteFile("Ombrel.Ypk", Archive);
        std::string Name = (Root.Dir / "Ombrel.Ypk").string();
        try {
            Catalog().Initialize();
            ADD_FAILURE() << Archive.size();
        } catch (const EXAppStartupFailure& E) {
            // Only the start is compared, because the reason in the parentheses depends on the
            // damage.
            EXPECT_EQ(E.Message().rfind("YPK file \"" + Name + "\" is corrupt (", 0), 0u) << E.Message();
        }
    }
}

TEST(Catalog, IniFileSetsForwardingAndPostLimits) {
    TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
    Root.WriteArchive();
    Root.WriteFile("Ombrel.ini", "[WebForwarding]\nold.example=http://new.example/\n"
                                 "[PostLimits]\nSOAP=10\nupl=0\nx=notanumber\n");
    Catalog().Initialize();
    auto& c = Catalog();
    EXPECT_EQ(c.WebForwardingTable, std::vector<std::string>{"old.example=http://new.example/"});
    // Kinds match without regard to case, and a limit is the first size refused: with SOAP=10, 9
    // bytes pass and 10 do not.
    EXPECT_TRUE(c.PostLimits.CanAccept("soap", 9));
    EXPECT_FALSE(c.PostLimits.CanAccept("soap", 10));
    // A limit of 0 refuses even an empty post, and a value that is not a number acts as 0 instead
    // of falling back to the default.
    EXPECT_FALSE(c.PostLimits.CanAccept("upl", 0));
    EXPECT_FALSE(c.PostLimits.CanAccept("x", 0));
    // A kind the ini file does not name keeps the default of 1 MiB, 1048576 bytes.
    EXPECT_TRUE(c.PostLimits.CanAccept("json", 1048575));
    EXPECT_FALSE(c.PostLimits.CanAccept("json", 1048576));
}

TEST(PostSubmitLimits, Defaults) {
    TPostSubmitLimits Limits;
    // Uploads have a default of their own, 5 MiB or 5242880 bytes; "blob" falls under the general
    // 1 MiB.
    EXPECT_TRUE(Limits.CanAccept("upl", 5242879));
    EXPECT_FALSE(Limits.CanAccept("UPL", 5242880));
    EXPECT_TRUE(Limits.CanAccept("blob", 1048575));
    // A negative limit refuses everything, like 0, and does not mean unlimited.
    Limits.AddLimit("neg", -1);
    EXPECT_FALSE(Limits.CanAccept("neg", 0));
}

TEST(DocumentServices, ImageKindsAndThemedValues) {
    // The size stored after "BM" must equal the real one: 2 + 4 + 10 bytes make 16, or 0x10. One
    // more byte breaks the match, so the next check finds no image type.
    std::string Bmp = "BM" + std::string("\x10\x00\x00\x00", 4) + std::string(10, '\0');
    EXPECT_EQ(GetImageType(Bmp), "bmp");
    EXPECT_EQ(GetImageType(Bmp + "x"), "");
    EXPECT_EQ(GetImageType("\xFF\xD8" + std::string(8, '\0')), "jpg");
    // The two marker bytes alone are too short to count as a JPEG; the ten bytes above are enough.
    EXPECT_EQ(GetImageType("\xFF\xD8"), "");
    EXPECT_EQ(GetImageType("GIF89a"), "gif");
    EXPECT_EQ(GetImageType("\x89PNG\r\n\x1a\n"), "png");
    EXPECT_EQ(GetImageType(""), "");
    EXPECT_TRUE(Theme_IsThemedValue("#theme#Color"));
    EXPECT_FALSE(Theme_IsThemedValue(""));
    EXPECT_FALSE(Theme_IsThemedValue("Color"));
}

} // namespace
} // namespace ombrel

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Archives with bytes flipped at random load, are refused with a format error, or fail the
// database check; nothing is read out of bounds.
TEST(Catalog, DamagedArchivesNeverCrashTheLoader) {
    TArchiveWriter w;
    auto Global = TTestRoot::PlugInGlobal();
    w.Add(CatalogRecordEntryName(cGlobalCatalogName), "", WriteGlobalCatalogRecord(Global));
    w.Add(CatalogRecordEntryName(cTableCatalogName), "", WriteTableCatalogRecord(SampleTableCatalog()));
    w.Add(CatalogRecordEntryName(cDocumentCatalogName), "", WriteDocumentCatalogRecord(SampleDocumentCatalog()));
    w.Add(CatalogRecordEntryName(cPageCatalogName), "", WritePageCatalogRecord(SamplePages()));
    w.Add(CatalogRecordEntryName(cPackagesConfigName), "", WritePackagesConfigRecord(SamplePackages()));
    w.Add("a\\b.txt", "txt", "hello");
    const std::string Good = w.Bytes();
    TTestRoot Root;
    // A fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    uint32_t Seed = 12345;
    // A linear congruential generator; the unsigned product wraps at 32 bits, which is well
    // defined.
    auto Next = [&] { return Seed = Seed * 1103515245u + 12345u; };
    int Refused = 0;
    for (int Round = 0; Round < 400; ++Round) {
        std::string Bytes = Good;
        // Changes one to four bytes. The new value is taken from above the lowest eight bits,
        // since the low bits of such a generator repeat after short periods.
        for (int Flips = 1 + Next() % 4; Flips > 0; --Flips)
            Bytes[Next() % Bytes.size()] = static_cast<char>(Next() >> 8);
        // Each round starts with an empty catalogue, so what an earlier archive loaded cannot
        // affect this one.
        FreeCatalog();
        try {
            // Loads straight from memory, without a file or the rest of start-up. An exception of
            // a type not caught below ends the test as a failure.
            Catalog().LoadArchiveEntries(Bytes.data(), Bytes.size(), "damaged");
        } catch (const EArchiveFormatError&) {
            ++Refused;
        } catch (const EXAppStartupFailure&) {
            // a damaged flag can ask for the database check, which fails here
        }
    }
    // Guards against a loop that proves nothing: a round may load without complaint, but at least
    // one must have been refused.
    EXPECT_GT(Refused, 0);
}

} // namespace
} // namespace ombrel
