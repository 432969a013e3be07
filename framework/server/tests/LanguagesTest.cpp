/*
 * Tests the script manager, which maps modules to JavaScript files and builds the elements that
 * load them, and the language store, which reads translated strings from text files. The two are
 * linked: a browser string names a module, and the manager decides which script file that string
 * belongs to. Scripts are therefore loaded before any language file, both in the Languages fixture
 * and in the tests' expectations. The last test has the catalogue build both from an archive and a
 * language folder.
 */
#include "SampleRecords.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Languages.h>
#include <ombrel/server/ScriptManager.h>
#include <ombrel/runtime/SystemExceptions.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;
namespace fs = std::filesystem;

// GridModule is listed under both forms and charts, so a lookup has to settle on one of them. The
// entries of Second are the ones expected back as FrameworkScript and XAppScript.
TScriptFilesRecord SampleScripts() {
    TScriptFilesRecord r;
    r.First.push_back({"forms", false, false, "", {"FormModule", "GridModule"}});
    r.First.push_back({"charts", false, true, "other.example", {"GridModule"}});
    r.Second.push_back({"yrq_framework", true, false, "", {}});
    r.Second.push_back({"YRQ_XApp", false, false, "", {}});
    return r;
}

TEST(ScriptManager, FilesModulesAndTheConstantsTheRunModeKeeps) {
    // The first flag keeps a record in debug mode, the second in release mode. Records are found
    // by file name without ".js" and without regard to case, so "forms.js" answers to "FORMS".
    TLocalConstsRecord Both{true, true, "forms.js", 10, 20, {"Hello"}, {"a"}};
    TLocalConstsRecord ReleaseOnly{false, true, "charts.js", 1, 2, {}, {}};
    TLocalConstsRecord DebugOnly{true, false, "grid.js", 1, 2, {}, {}};
    TJScriptManager Debug, Release;
    Debug.Load(SampleScripts(), {Both, ReleaseOnly, DebugOnly}, true);
    Release.Load(SampleScripts(), {Both, ReleaseOnly, DebugOnly}, false);

    // An assertion rather than an expectation, because the next line dereferences the result.
    ASSERT_NE(Debug.GetBrowserLocalizableConstsInfo("FORMS"), nullptr);
    EXPECT_EQ(Debug.GetBrowserLocalizableConstsInfo("forms")->StartPos, 10);
    EXPECT_EQ(Debug.GetBrowserLocalizableConstsInfo("charts"), nullptr);
    EXPECT_NE(Debug.GetBrowserLocalizableConstsInfo("grid"), nullptr);
    EXPECT_NE(Release.GetBrowserLocalizableConstsInfo("charts"), nullptr);
    EXPECT_EQ(Release.GetBrowserLocalizableConstsInfo("grid"), nullptr);

    EXPECT_EQ(Release.GetJavaScriptFileByModuleName("charts"), "charts");    // a file of that name
    EXPECT_EQ(Release.GetJavaScriptFileByModuleName("gridmodule"), "forms"); // first file listing it
    EXPECT_EQ(Release.GetJavaScriptFileByModuleName("Unlisted"), "Ombrel");  // the application name
    ASSERT_NE(Release.FrameworkScript, nullptr);
    ASSERT_NE(Release.XAppScript, nullptr);
    EXPECT_EQ(Release.XAppScript->Name, "YRQ_XApp");
    // A file on another host carries that host in its id, which keeps it apart from a local file
    // of the same name.
    EXPECT_EQ(Release.GetJavaScriptFile("charts")->ScriptID(), "_other.example:charts_");
    EXPECT_EQ(Release.GetJavaScriptFile("forms")->ScriptID(), "_forms_");
    EXPECT_FALSE(Release.GetJavaScriptFile("charts")->IsStatic());
}

TEST(ScriptManager, ElementsThatLoadScriptsAndLinks) {
    TTestRoot Root;
    Catalog().XAppGUID = "G1";
    TJScriptManager m;
    m.Load(SampleScripts(), {}, false);
    EXPECT_EQ(m.GetJavaScriptFile("forms")->GetHTML("de"),
              "<script src=\"/forms.js?cls=code&lng=de&xid=G1\" id=\"_forms_\" type=\"text/javascript\" "
              "defer=\"defer\"></script>");
    // The language code is percent-encoded: the quote becomes %22 and the angle brackets %3E and
    // %3C, so it cannot end the src attribute.
    EXPECT_TRUE(m.GetJavaScriptFile("forms")->GetHTML("\"><b>").starts_with(
        "<script src=\"/forms.js?cls=code&lng=%22%3E%3Cb%3E&xid=G1\""));
    // A file on another host gets a plain absolute address, without the class, language and
    // catalogue parameters a local file gets.
    EXPECT_TRUE(m.GetJavaScriptFile("charts")->GetHTML("").starts_with(
        "<script src=\"http://other.example/charts.js\" id=\"_other.example:charts_\""));
    EXPECT_TRUE(m.FrameworkScript->GetHTML("").starts_with("<script src=\"/yrq_framework.js?cls=code&xid=G1\""));
    // Set after Load and still honoured, so the address is worked out when GetHTML runs. It
    // replaces the whole local address, query included.
    Catalog().SharedFrameworkURL = "https://cdn.example/fw.js";
    EXPECT_TRUE(m.FrameworkScript->GetHTML("").starts_with("<script src=\"https://cdn.example/fw.js\""));
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((THTMLHeaderLink{"site.css", "", "stylesheet", "text/css"}.GetHTML()),
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"/site.css?cls=res&xid=G1\" />");
    EXPECT_EQ((THTMLHeaderLink{"site.css", "cdn.example", "stylesheet", "text/css"}.GetHTML()),
              "<link rel=\"stylesheet\" type=\"text/css\" href=\"http://cdn.example/site.css\" />");
}

class Languages : public ::testing::Test {
protected:
    void SetUp() override {
        Scripts.Load(SampleScripts(), {}, false);
        Folder = Root.Dir / "_OmbrelLanguages";
        fs::create_directories(Folder);
    }
    void Write(const std::string& Name, const std::string& Text) {
        // Binary mode writes the line ends and the byte order mark exactly as given on every
        // platform; the parser tests depend on those bytes.
        std::ofstream(Folder / Name, std::ios::binary) << Text;
    }
    std::string Get(std::string_view Code, std::string_view Id) {
        // The marker tells a missing string from an empty one: a failed lookup leaves Value alone,
        // while a string defined as "" overwrites it.
        std::string Value = "<none>";
        Langs.GetLocalizedString(Code, Id, Value);
        return Value;
    }
    TTestRoot Root;
    // Must stay ahead of Langs, whose initializer uses it, since members are built in declaration
    // order. It is still empty at that point; SetUp loads it before a test body runs.
    TJScriptManager Scripts;
    TYarquenLanguages Langs{Scripts};
    fs::path Folder;
};

TEST_F(Languages, LinesOfALanguageFile) {
    // The file starts with a byte order mark, which must not become part of the first identifier;
    // the escape \xBF ends where it does because T is no hex digit. Lines without an equals sign,
    // an identifier or a quoted value are skipped, and reading goes on after them. "Open" has to
    // come last: its quote is never closed, so it takes in all that follows.
    Write("en_main.txt", "\xEF\xBB\xBFTitle = \"Parts catalogue\"\r\n"
                         "no equals sign\r\n"
                         "Unquoted = value\r\n"
                         "Single = \"\r\n"
                         "Quote = \"Say `hi` \\ there\"\r\n"
                         "Multi = \"first\r\n"
                         "  second  \r\n"
                         "third\"\r\n"
                         "Title = \"replaced\"\r\n"
                         " = \"no identifier\"\r\n"
                         "Empty = \"\"\r\n"
                         "#bcGridModule.Caption = \"Grid\"\r\n"
                         "#bcUnlisted.Caption = \"App\"\r\n"
                         "#sxServerModule.Caption = \"Server\"\r\n"
                         "Open = \"never closed\r\n"
                         "still open\r\n");
    Langs.LoadLanguages(Folder.string());
    ASSERT_TRUE(Langs.IsLanguageAvailable("en"));
    EXPECT_EQ(Get("en", "title"), "Parts catalogue"); // the first definition wins; case ignored
    EXPECT_EQ(Get("en", "Unquoted"), "<none>");
    EXPECT_EQ(Get("en", "Single"), "<none>");
    // Backquotes stand for double quotes. These come out with a backslash before them, and a
    // backslash is doubled, so the value can be put inside a quoted JavaScript string.
    EXPECT_EQ(Get("en", "Quote"), "Say \\\"hi\\\" \\\\ there");
    EXPECT_EQ(Get("en", "Multi"), "first\r\n  second  \r\nthird");
    EXPECT_EQ(Get("en", "Empty"), "");
    EXPECT_EQ(Get("en", "Open"), "<none>");
    EXPECT_EQ(Get("en", "#sxServerModule.Caption"), "<none>");

    std::string Value;
    // "#bcGridModule.Caption" splits into the module GridModule and the name Caption. The module
    // resolves to forms, the first file listing it, so charts has no such string below. Unlisted
    // belongs to no file and falls to the application name, Ombrel.
    EXPECT_TRUE(Langs.GetLocalizedBrowserString("en", "forms", Value, "Caption"));
    EXPECT_EQ(Value, "Grid");
    EXPECT_TRUE(Langs.GetLocalizedBrowserString("en", "Ombrel", Value, "caption"));
    EXPECT_EQ(Value, "App");
    EXPECT_FALSE(Langs.GetLocalizedBrowserString("en", "charts", Value, "Caption"));
}

TEST_F(Languages, WhichFilesMakeALanguage) {
    Write("en_main.txt", "A = \"1\"\n");
    Write("en_more.TXT", "B = \"2\"\n");
    // A language file is named with a two-letter code, an underscore and the extension .txt in
    // either case. Here the underscore comes too early, abc.txt has none, de_main.csv has the
    // wrong extension, and fr_folder.txt is a directory.
    Write("e_x.txt", "C = \"3\"\n");
    Write("abc.txt", "D = \"4\"\n");
    Write("de_main.csv", "E = \"5\"\n");
    fs::create_directories(Folder / "fr_folder.txt");
    Langs.LoadLanguages(Folder.string());
    EXPECT_EQ(Get("en", "A"), "1");
    EXPECT_EQ(Get("EN", "B"), "2");
    for (const char* Code : {"e_", "ab", "de", "fr", "", "xx"})
        EXPECT_FALSE(Langs.IsLanguageAvailable(Code)) << Code;
    EXPECT_EQ(Get("xx", "A"), "<none>");
    // A missing folder loads nothing.
    TYarquenLanguages None{Scripts};
    None.LoadLanguages((Folder / "missing").string());
    EXPECT_FALSE(None.IsLanguageAvailable("en"));
}

TEST_F(Languages, AFileThatCannotBeReadRaises) {
    TLanguageData Data(Scripts);
    // A file asked for by name must exist, unlike a folder, whose absence just means no languages.
    EXPECT_THROW(Data.AddLanguageFile((Folder / "missing.txt").string()), EInOutError);
}

TEST(CatalogStartUp, LoadsScriptsAndLanguages) {
    TTestRoot Root;
    auto Global = SampleGlobalRecord();
    Global.AppType = 1;
    Global.RequiresDatabase = false;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
    Root.AddRecord(cJavaScriptFilesInfoName, WriteScriptFilesRecord(SampleScriptFiles()));
    Root.AddRecord("LocalConstsBrowser0", WriteLocalConstsRecord(SampleLocalConsts()));
    // The records must be in the archive, and the language file in its folder, before Initialize
    // reads them.
    Root.WriteArchive();
    Root.WriteFile("_OmbrelLanguages/de_app.txt", "#bcm2.Title = \"Teile\"\n");
    Catalog().Initialize();
    ASSERT_TRUE(Catalog().JScriptManager && Catalog().Languages);
    EXPECT_NE(Catalog().JScriptManager->GetBrowserLocalizableConstsInfo("app"), nullptr);
    EXPECT_NE(Catalog().JScriptManager->FrameworkScript, nullptr);
    std::string Value;
    // "#bcm2.Title" was written for the module m2; finding it under lib shows that the languages
    // were loaded with the archive's script list already in place.
    EXPECT_TRUE(Catalog().Languages->GetLocalizedBrowserString("de", "lib", Value, "Title"));
    EXPECT_EQ(Value, "Teile");
}

} // namespace
} // namespace ombrel
