// Images, Flash movies and paint boxes: the source rules as a table, sources and hints escaped
// once, links from data checked, Flash markup with its defaults, and a paint box painted and
// framed on the PDF target.
#include "DataHandlersFixture.h"

#include <ombrel/Catalog.h>
#include <ombrel/FrameworkUtils.h>
#include <ombrel/HTMLCanvas.h>
#include <ombrel/ImageSource.h>
#include <ombrel/WebControlsQuote.h>
#include <ombrel/WebImages.h>

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

TEST(ImageSourceRules, AsATable) {
    const std::string Res = Catalog().GetProperty_BaseURL();
    struct Case {
        const char* Title;
        TImageSourceFacts Facts;
        std::string Source;
    } Cases[] = {
        {"bound blob",
         {true, true, "?cls=Blob&ds=Parts&k=1", "", "", "", false, ""},
         PrependURLWithBaseURL("?cls=Blob&ds=Parts&k=1&sid=")},
        {"bound text, absolute",
         {true, false, "", "", "https://cdn.example/a.png", "", false, ""},
         "https://cdn.example/a.png"},
        {"bound text with cls=",
         {true, false, "", "", "?cls=res&xid=1", "", false, ""},
         PrependURLWithBaseURL("?cls=res&xid=1")},
        {"bound text, inline picture",
         {true, false, "", "", "data:image/png;base64,AA", "", false, ""},
         "data:image/png;base64,AA"},
        {"bound text, script", {true, false, "", "", "javascript:alert(1)", "", false, ""}, ""},
        {"bound text, hidden script", {true, false, "", "", " java\tscript:alert(1)", "", false, ""}, ""},
        {"bound text, other data", {true, false, "", "", "data:text/html,<b>", "", false, ""}, ""},
        {"bound blob without description", {true, false, "", "", "", "", false, ""}, ""},
        {"relative picture",
         {false, false, "", "", "", "logo.png", false, ""},
         Res + "logo.png?cls=res&xid=" + Catalog().XAppGUID},
        {"absolute picture", {false, false, "", "", "", "http://x.example/l.png", false, ""}, "http://x.example/l.png"},
        {"designer's scripting mode", {false, false, "", "", "", "logo.png", true, ""}, "logo.png"},
        {"no picture", {false, false, "", "", "", "", false, "https://h"}, ""},
        {"external form",
         {false, false, "", "", "", "logo.png", true, "https://shop.example"},
         "https://shop.example"
         "logo.png"},
        {"external form, absolute",
         {false, false, "", "", "", "http://x/l.png", false, "https://shop.example"},
         "http://x/l.png"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(ImageSource(C.Facts), C.Source) << C.Title;
}

template <class C>
C* Add(TWebControl* Parent, const char* Name) {
    C* Made = New<C>().release();
    Made->CreateAsChild(Parent, Name);
    return Made;
}

struct Pictures : DataHandlers {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    void SetUp() override {
        DataHandlers::SetUp();
        Doc->fInstanceName = "D";
    }
    std::string Draw(TWebControl& Control) {
        THTMLCanvas Canvas(nullptr, Doc.get());
        Control.Draw(Canvas);
        return Canvas.Text();
    }
};

TEST_F(Pictures, AnUnpackedImageWritesOneEscapedElement) {
    auto* I = Add<Image>(Doc.get(), "Logo");
    I->Picture = "logo.png\" onerror=\"alert(1)";
    I->fHint = "<Logo> & \"co\"";
    I->SetBounds(0, 0, 25400, 25400);
    const std::string Out = Draw(*I);
    EXPECT_EQ(Out.find("onerror=\"alert"), std::string::npos) << Out;
    EXPECT_NE(
        Out.find("src=\"" + Catalog().GetProperty_BaseURL() + "logo.png&quot; onerror=&quot;alert(1)?cls=res&amp;xid="),
        std::string::npos)
        << Out;
    EXPECT_NE(Out.find("alt=\"&lt;Logo&gt; &amp; &quot;co&quot;\"/>"), std::string::npos) << Out;
    EXPECT_EQ(Out.rfind("<img  id=\"D_Logo\"  style=\"", 0), 0u) << Out;
    EXPECT_NE(Out.find("Width:96px;Height:96px;"), std::string::npos) << "stretched to both sides\n" << Out;
    EXPECT_EQ(Out.find("<div"), std::string::npos) << "no div around an unpacked image";
    I->Stretch = 0;
    EXPECT_EQ(I->GetCtrlHTMLSizeStyle(), "");
    I->Stretch = 1;
    I->StretchMode = TStretchMode::smFitY;
    EXPECT_EQ(I->GetCtrlHTMLSizeStyle(), "Height:96px;");
}

TEST_F(Pictures, AnImageWithoutSourceIsHidden) {
    auto* I = Add<Image>(Doc.get(), "Empty");
    const std::string Out = Draw(*I);
    EXPECT_NE(Out.find("visibility:hidden;"), std::string::npos) << Out;
    EXPECT_NE(Out.find("src=\"\""), std::string::npos) << Out;
}

TEST_F(Pictures, FlashWithItsDefaultsByteForByte) {
    auto* F = Add<Flash>(Doc.get(), "Movie");
    F->Source = "intro.swf";
    F->ClassID = "clsid:D27CDB6E";
    F->CodeBase = "http://download.example/cab";
    F->PlugInPage = "http://get.example/";
    F->FlashVars = "a=1&b=<2>";
    F->SetBounds(0, 0, 25400, 25400 / 2);
    THTMLCanvas Canvas(nullptr, Doc.get());
    ASSERT_TRUE(F->RenderHTML(Canvas, false));
    const std::string Movie = webcontrols::EnQuote(PrependURLWithBaseURL("intro.swf?cls=Res"));
    const std::string Expected =
        "<object  id=\"D_Movie\" " + F->GetCtrlHTMLStyle() +
        "classid=\"clsid:D27CDB6E\" codebase=\"http://download.example/cab\">"
        "<param name=\"movie\" value=\"" +
        Movie +
        "\"></param>"
        "<param name=\"quality\" value=\"high\"></param>"
        "<param name=\"swliveconnect\" value=\"true\"></param>"
        "<param name=\"Play\" value=\"true\"></param>"
        "<param name=\"Loop\" value=\"true\"></param>"
        "<param name=\"Menu\" value=\"true\"></param>"
        "<param name=\"Scale\" value=\"Showall\"></param>"
        "<param name=\"WMode\" value=\"opaque\"></param>"
        "<param name=\"FlashVars\" value=\"a=1&amp;b=&lt;2&gt;\"></param>"
        "<embed id=\"Movie\" src=\"" +
        Movie +
        "\" quality=\"high\" pluginspage=\"http://get.example/\" play=\"true\" "
        "loop=\"true\" menu=\"true\" scale=\"Showall\" width=\"96px\" height=\"48px\" wmode=\"opaque\" "
        "flashVars=\"a=1&amp;b=&lt;2&gt;\" type=\"application/x-shockwave-flash\" swliveconnect=\"true\">"
        "</embed></object>";
    EXPECT_EQ(Canvas.GetHTMLLines().at(0), Expected);
    THTMLCanvas Closing(nullptr, Doc.get());
    EXPECT_TRUE(F->RenderHTML(Closing, true));
    EXPECT_EQ(Closing.Text(), "");
}

} // namespace
} // namespace ombrel
