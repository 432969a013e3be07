// Locales read from the archive's locale files through the object reader, image bundles found
// among the resources, and lookups of names the application does not have.
#include "ServerTestSupport.h"

#include <ombrel/server/DocumentServices.h>
#include <ombrel/server/Languages.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/server/XApp.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Mixes the forms a locale file may hold: properties as attributes and as elements, values in
// quotes, a typed list element, and names such as Missing.Part and Colour that must not stop the
// rest from being read.
const std::string cGerman = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
                            "<yrq:object yrq:class=\"TLocaleInfo\" Name=\"de-DE\" Language=\"de\"\r\n"
                            "  DateTimeLocale.DayNames=\"Sonntag, Montag, Dienstag, Mittwoch, Donnerstag, Freitag, "
                            "Samstag\" DateTimeLocale.FirstDayOfTheWeek=\"2d\" Missing.Part=\"x\" Colour=\"red\">\r\n"
                            "<NumericLocale.DecimalSeparator>,</NumericLocale.DecimalSeparator>\r\n"
                            "<NumericLocale.GroupingSeparator>'.'</NumericLocale.GroupingSeparator>\r\n"
                            "<DateTimeLocale.TodayName>\"Heute\"</DateTimeLocale.TodayName>\r\n"
                            "<DateTimeLocale.MonthNames yrq:type=\"list\"><i>x</i></DateTimeLocale.MonthNames>\r\n"
                            "<NumericLocale>{00FF}</NumericLocale>\r\n"
                            "</yrq:object>\r\n";
const std::string cFrench = "<?xml version=\"1.0\"?>\n<yrq:object Name=\"fr-FR\" Language=\"fr\" "
                            "NumericLocale.CurrencyCode=\"EUR\" NumericLocale.DecimalSeparator=\",\"/>\n";

// Each test gets its own root and calls Start itself, because the resources and listed locales
// differ from test to test.
struct LocaleFiles : ::testing::Test {
    TTestRoot Root;
    // The order matters: records and resources must be added before WriteArchive, and the catalog
    // is initialised from the written archive. The resource type is the extension without its dot,
    // so "fr-FR.xml" is added as "xml"; an empty extension would make substr(1) throw.
    void Start(const std::vector<std::pair<std::string, std::string>>& Resources, std::vector<std::string> Locales) {
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(TTestRoot::PlugInGlobal()));
        Root.AddRecord(cLocalesName, WriteLocalesRecord(Locales));
        for (const auto& [Name, Bytes] : Resources)
            Root.Archive.Add(Name, ExtractFileExt(Name).substr(1), Bytes);
        Root.WriteArchive();
        Catalog().Initialize();
    }
};

TEST_F(LocaleFiles, DefaultAndNamedLocalesAreReadThroughTheirPublishedProperties) {
    Start({{"DefaultLocale.xml", cGerman}, {"fr-FR.xml", cFrench}}, {"fr-FR.loc", "xx-XX.loc"});
    TLocaleInfo* German = Catalog().GetProperty_LocaleInfo("");
    ASSERT_NE(German, nullptr);
    // The empty name and "DefaultLocale" lead to the same object, although the default locale is
    // not in the list passed to Start.
    EXPECT_EQ(Catalog().GetProperty_LocaleInfo("DefaultLocale"), German);
    EXPECT_EQ(German->Name, "de-DE");
    // The default language follows the default locale's Language; without such a locale it stays
    // "en", as the next test shows.
    EXPECT_EQ(Catalog().DefaultLanguage, "de");
    const TDateTimeLocale& Dates = German->DateTimeLocale();
    // Day indices start at 0 with Sunday, so 1 is the second name in the list.
    EXPECT_EQ(Dates.GetDayName(1), "Montag");
    EXPECT_EQ(Dates.GetDayNames(), "Sonntag, Montag, Dienstag, Mittwoch, Donnerstag, Freitag, Samstag");
    EXPECT_EQ(Dates.GetFirstDayOfTheWeek(), 2);  // type suffix removed
    EXPECT_EQ(Dates.GetTodayName(), "Heute");    // quotes removed
    EXPECT_EQ(Dates.GetMonthName(0), "January"); // typed elements are not read here
    // Grouping and decimal separators both come from the file: 1234.5 is grouped as 1.234, and the
    // two zeros of the pattern pad the fraction to ,50. The apostrophes around the grouping
    // separator are not part of it.
    EXPECT_EQ(German->NumericLocale().ToString("#,##0.00", "", 1234.5), "1.234,50");

    // Listed names are found in any letter case: this one was listed as "fr-FR.loc".
    TLocaleInfo* French = Catalog().GetProperty_LocaleInfo("FR-fr.LOC");
    ASSERT_NE(French, nullptr);
    EXPECT_EQ(French->Language, "fr");
    EXPECT_EQ(French->NumericLocale().CurrencyCode, "EUR");
    EXPECT_EQ(French->DateTimeLocale().GetDayName(1), "Monday"); // invariant where the file is silent
    // A listed locale without its file, and a name that is not listed, give nothing.
    EXPECT_EQ(Catalog().GetProperty_LocaleInfo("xx-XX.loc"), nullptr);
    // "de-DE" is the Name property of the default locale, but lookups go by the listed name, so it
    // finds nothing.
    EXPECT_EQ(Catalog().GetProperty_LocaleInfo("de-DE"), nullptr);
}

TEST_F(LocaleFiles, AFileThatIsNotXMLIsLeftOutWithTheReason) {
    // In order: an empty file, a declaration with no root element, an attribute cut off in the
    // middle, tags that do not match, and bytes that are not UTF-8 followed by a long run of
    // opening brackets.
    const std::string Cases[] = {"", "<?xml version=\"1.0\"?>", "<?xml?>\n<yrq:object Name=\"a", "<?xml?>\n<a><b></a>",
                                 std::string("<?xml?>\n<yrq:object Name=\"\xff\xfe\" ") + std::string(5000, '<')};
    std::vector<std::pair<std::string, std::string>> Resources;
    std::vector<std::string> Names;
    for (std::size_t i = 0; i < std::size(Cases); ++i) {
        Resources.push_back({"bad" + std::to_string(i) + ".xml", Cases[i]});
        Names.push_back("bad" + std::to_string(i) + ".loc");
    }
    // A readable locale listed after the broken ones shows that their failures do not end the
    // loading.
    Resources.push_back({"good.xml", cFrench});
    Names.push_back("good.loc");
    Start(Resources, Names);
    // No default locale: the default language stays, the empty name finds nothing.
    EXPECT_EQ(Catalog().GetProperty_LocaleInfo(""), nullptr);
    EXPECT_EQ(Catalog().DefaultLanguage, "en");
    ASSERT_NE(Catalog().GetProperty_LocaleInfo("good.loc"), nullptr);
    for (const auto& Name : Names)
        if (Name != "good.loc") {
            EXPECT_EQ(Catalog().GetProperty_LocaleInfo(Name), nullptr) << Name;
            EXPECT_NE(Root.Capture->Text().find("Locale \"" + Name + "\" cannot be read"), std::string::npos) << Name;
        }
    // Checks one entry more closely: it has the ERROR level and names both the listed locale and
    // the resource it was read from, "bad2.loc" and "bad2.xml".
    EXPECT_NE(Root.Capture->Text().find("ERROR Locale \"bad2.loc\" cannot be read from \"bad2.xml\": "),
              std::string::npos)
        << Root.Capture->Text();
}

// The server core makes no bundle itself: it asks the factory the documents install for each
// bundle resource's name (the documents' tests read real bundles).
std::vector<std::string>& AskedBundles() {
    // The factory is a plain function with no state of its own, so the names it is asked for are
    // kept in this static list, which lasts across tests.
    static std::vector<std::string> Names;
    return Names;
}

// The name is copied into a string because the view need not outlive the call.
std::shared_ptr<TImageBundle> RecordingBundleFactory(std::string_view Name) {
    AskedBundles().emplace_back(Name);
    return nullptr;
}

TEST_F(LocaleFiles, ImageBundlesAskedByResourceName) {
    AskedBundles().clear();
    // Must come before Start: the catalog asks for the bundles while it initialises, and a factory
    // set later would miss those calls.
    SetImageBundleFactory(&RecordingBundleFactory);
    Start({{"ImageBundle_Main.dat", "main bytes"},
           {"imagebundle_Nav.DAT", "nav bytes"},
           {"ImageBundle_Other.png", "png"},
           {"img\\ImageBundle_Deep.dat", "deep"}},
          {});
    std::vector<std::string> Asked = AskedBundles();
    std::sort(Asked.begin(), Asked.end());
    EXPECT_EQ(Asked, (std::vector<std::string>{"Main", "Nav"}));
    EXPECT_EQ(Catalog().GetProperty_ImageBundle("Main"), nullptr); // the factory made none
    EXPECT_EQ(Catalog().GetProperty_NavigatorImages(), nullptr);
    // Looking up the navigator images asks the factory once more, under this name.
    EXPECT_EQ(AskedBundles().back(), "Navigator_Styles");
    // The factory setting outlives the fixture, and the next test relies on none being installed.
    // The checks above are EXPECTs, so a failed one still reaches this line.
    SetImageBundleFactory(nullptr);
}

TEST_F(LocaleFiles, NoImageBundlesWithoutTheDocuments) {
    Start({{"ImageBundle_Main.dat", "main bytes"}, {"ImageBundle_Navigator_Styles.dat", "navigator bytes"}}, {});
    EXPECT_EQ(Catalog().GetProperty_ImageBundle("Main"), nullptr);
    EXPECT_EQ(Catalog().GetProperty_NavigatorImages(), nullptr);
    EXPECT_EQ(CreateImageBundle("Main"), nullptr);
}

TEST_F(LocaleFiles, LanguagesAndThemesTheApplicationDoesNotHave) {
    // The language file lies in the root directory, not in the archive, and the part of its name
    // before the underscore is the language code.
    Root.WriteFile("_OmbrelLanguages/de_app.txt", "Hello = \"Hallo\"\n");
    Start({}, {});
    std::string Value = "kept";
    // Besides an unknown and an empty code, "de_" is the start of the real file's name and "../de"
    // is a path; neither may pass for the language "de".
    for (const char* Code : {"xx", "", "de_", "../de"}) {
        EXPECT_FALSE(Catalog().Languages->IsLanguageAvailable(Code)) << Code;
        EXPECT_FALSE(Catalog().Languages->GetLocalizedString(Code, "Hello", Value)) << Code;
    }
    // A failed lookup leaves the caller's value as it was.
    EXPECT_EQ(Value, "kept");
    EXPECT_TRUE(Catalog().Languages->GetLocalizedString("de", "Hello", Value));
    EXPECT_EQ(Value, "Hallo");
    ASSERT_EQ(TXApp::GetLanguages(), Catalog().Languages.get());
    EXPECT_TRUE(TXApp::GetLanguages()->IsLanguageAvailable("de"));
    // Here the language exists and just the key is missing, which also counts as not found.
    EXPECT_FALSE(TXApp::GetLanguages()->GetLocalizedString("de", "Goodbye", Value));
    EXPECT_EQ(Catalog().GetProperty_Theme("NoSuchTheme"), nullptr);
    EXPECT_FALSE(Theme_GetThemedValue("NoSuchTheme", "#THEME#Colors.Color1", Value));
}

} // namespace
} // namespace ombrel
