/*
 * Feeds description texts to ParseArchiveDescription and checks the outcome from three sides. A
 * full fixture must come out equal to the sample records, a minimal text must show the defaults,
 * and a table of malformed texts must each raise EDescriptionError with the right line and reason.
 * Because the fixture is compared with values from SampleRecords.h, a change to either needs the
 * same change in the other.
 */
#include "ArchiveDescription.h"
#include "SampleRecords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace ombrel::ypkpack {
namespace {

using namespace ombrel::testing;

// YPKPACK_FIXTURES must be defined by the build as the folder's path. A file that doesn't open
// gives an empty text, so a wrong path shows in the checks of the calling test, not here.
std::string Fixture(const std::string& Name) {
    std::ifstream In(std::string(YPKPACK_FIXTURES) + "/" + Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

TEST(ArchiveDescription, FullDescriptionGivesEveryRecordField) {
    auto d = ParseArchiveDescription(Fixture("full-description.txt"));
    // Asserted, not just expected, because the next line dereferences Global.
    ASSERT_TRUE(d.Global);
    EXPECT_EQ(*d.Global, SampleGlobalRecord());
    EXPECT_EQ(d.XAppGUID, "{0B1C}");
    EXPECT_EQ(d.Modules, (std::vector<TModuleRecord>{{"{c}", "Mod", true, 3, true}}));
    EXPECT_EQ(d.Tables, SampleTableCatalog());
    EXPECT_EQ(d.Documents, SampleDocumentCatalog());
    EXPECT_EQ(d.Pages, SamplePages());
    EXPECT_EQ(d.Themes, (std::vector<TThemeRecord>{{"Blue", {"Color", "#00f"}}}));
    EXPECT_EQ(d.LocalConsts, std::vector<TLocalConstsRecord>{SampleLocalConsts()});
    EXPECT_EQ(d.Scripts, SampleScriptFiles());
    EXPECT_EQ(d.Packages, SamplePackages());
    EXPECT_EQ(d.Locales, (std::vector<std::string>{"en", "de"}));
}

TEST(ArchiveDescription, DefaultsWhenKeysAreLeftOut) {
    auto d = ParseArchiveDescription("[GlobalCatalog]\nTitle=T\n[Form]\nName=F\n");
    EXPECT_FALSE(d.Global->HasDBDetails);
    EXPECT_FALSE(d.Global->VersionAvailable);
    EXPECT_EQ(d.Global->HttpPort, 80);
    // at(0) throws when the form was not recorded, which fails the test instead of reading past
    // the end.
    EXPECT_EQ(d.Documents.Forms.at(0).BrowserCaching, 1);
    EXPECT_FALSE(d.HasPages);
    EXPECT_FALSE(d.Locales);
}

TEST(ArchiveDescription, BadDescriptionsNameTheLine) {
    struct Case {
        const char* Text;
        const char* Expected;
    };
    for (auto [Text, Expected] : {
             Case{"Title=x\n", "line 1: key before the first section"},
             Case{"[GlobalCatalog\n", "line 1: section name without"},
             Case{"[Nothing]\n", "line 1: unknown section [Nothing]"},
             Case{"[GlobalCatalog]\nTitel=x\n", "line 2: unknown key \"Titel\""},
             Case{"[GlobalCatalog]\nTitle=a\nTitle=b\n", "line 3: Title given twice"},
             Case{"[GlobalCatalog]\n\nHttpPort=80x\n", "line 3: HttpPort: \"80x\" is not an integer"},
             Case{"[GlobalCatalog]\nUseCompression=maybe\n", "line 2: UseCompression: \"maybe\" is not a flag"},
             Case{"[GlobalCatalog]\nVersion=1.2\n", "line 2: Version needs"},
             Case{"[GlobalCatalog]\nMIME=text/html\n", "line 2: MIME needs 2 parts"},
             Case{"[GlobalCatalog]\n[GlobalCatalog]\n", "line 2: [GlobalCatalog] given twice"},
             Case{"[Field]\nName=x\n", "line 1: [Field] before any"},
             Case{"[Form]\nGroup=10|a|0|true|0|\n", "line 2: group level must be 0 to 9"},
             Case{"[Table]\nParamDefault=novalue\n", "line 2: ParamDefault needs name=value"},
             Case{"[Script]\nGroup=3\n", "line 1: script Group must be 1 or 2"},
             Case{"[Module]\njunk\n", "line 2: expected Key=Value"},
         }) {
        // A text that parses without an exception reaches ADD_FAILURE, which prints it to tell the
        // cases apart.
        try {
            ParseArchiveDescription(Text);
            ADD_FAILURE() << Text;
        } catch (const EDescriptionError& E) {
            EXPECT_NE(E.Message().find(Expected), std::string::npos) << E.Message();
        }
    }
}

} // namespace
} // namespace ombrel::ypkpack
