/*
 * Checks how TBackground turns its settings into a colour number and into CSS text for its images.
 * The fixture writes a catalogue with the themes Blue and Plain, one project image and the GUID
 * G1, and loads it before each test. The colour test looks values up in those themes, and the
 * image test expects the GUID in the image addresses.
 */
#include "ServerTestSupport.h"

#include <ombrel/server/Background.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

struct Backgrounds : ::testing::Test {
    TTestRoot Root;
    void SetUp() override {
        auto Global = TTestRoot::PlugInGlobal();
        // Plain has a Color1 of its own, so a fallback to the default theme gives 4096 and can be
        // told from Blue's 255.
        Global.DefaultTheme = "Plain";
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(Global));
        Root.AddRecord(cXAppGUIDName, WriteXAppGUIDRecord("G1"));
        Root.AddRecord(cThemeDataName, WriteThemeDataRecord({{"Blue", {"Colors.Color1", "255", "Colors.Text", "x"}},
                                                             {"Plain", {"Colors.Color1", "4096"}}}));
        Root.Archive.Add("ProjectTheme\\System_Styles_OmbrelXApp_Background.png", "png", "png");
        Root.WriteArchive();
        Catalog().Initialize();
    }
};

TEST_F(Backgrounds, ColourOfPlainAndThemedTexts) {
    TBackground b;
    // An unknown theme falls back to the default one. A key missing from Blue, a themed value that
    // is no number, and a plain text that is none all give 16777215, which is 0xFFFFFF. A leading
    // $ marks hexadecimal, so $FF is 255.
    struct {
        const char* Color;
        const char* Theme;
        int32_t Expected;
    } Cases[] = {{"#THEME#Colors.Color1", "Blue", 255},
                 {"#theme#colors.color1", "BLUE", 255},
                 {"#THEME#Colors.Color1", "Gone", 4096},
                 {"#THEME#Colors.Missing", "Blue", 16777215},
                 {"#THEME#Colors.Text", "Blue", 16777215},
                 {"123", "Blue", 123},
                 {"$FF", "", 255},
                 {"red", "", 16777215},
                 {"", "", 16777215}};
    for (const auto& c : Cases) {
        b.fColorString = c.Color;
        EXPECT_EQ(b.Color(c.Theme), c.Expected) << c.Color << " " << c.Theme;
    }
}

TEST_F(Backgrounds, ImagesAndTheirCSS) {
    TBackgroundRecord r;
    r.Color = "1";
    r.ImageEffectHeight = 0;
    r.Custom = {"sky.jpg", "repeat-x", "Center", "Bottom", 0};
    r.Texture = {"grain", "repeat", "Left", "Top", 30};
    r.Glare = {"shine.png", "", "", "", 10};
    TBackground b(r);
    EXPECT_EQ(b.fCustomImage.CSSStyle(), "url('/sky.jpg?cls=res&xid=G1') repeat-x Center Bottom");
    // A name without an extension gets .png in the address, yet IsPngFile below is still false for
    // it.
    EXPECT_EQ(b.fTextureImage.CSSStyle(), "url('/grain.png?cls=res&xid=G1') repeat Left Top");
    EXPECT_EQ(b.fTextureImage.fTransparency, 30);
    // Empty repeat and position settings become no-repeat and 0% 0%.
    EXPECT_EQ(b.fGlareImage.CSSStyle(), "url('/shine.png?cls=res&xid=G1') no-repeat 0% 0%");
    // Without an image the whole style is empty, with no stray repeat or position.
    EXPECT_EQ(TBackground().fCustomImage.CSSStyle(), "");
    EXPECT_TRUE(b.fCustomImage.IsFixed());  // not at the top
    EXPECT_TRUE(b.fTextureImage.IsFixed()); // repeated
    EXPECT_FALSE(b.fTextureImage.IsPngFile());
    EXPECT_TRUE(b.fGlareImage.IsPngFile());
    EXPECT_TRUE(TBackground::BackgroundEffectDefined());
    // The effect height of 0 puts the image at 100%, while the default-built background below has
    // it at 0%.
    EXPECT_EQ(b.GetEffectCssStyle(),
              "url('/ProjectTheme/System_Styles_OmbrelXApp_Background.png?cls=res&xid=G1') repeat-x 0% 100%");
    EXPECT_TRUE(TBackground().GetEffectCssStyle().ends_with("') repeat-x 0% 0%")); // effect height 300
}

} // namespace
} // namespace ombrel
