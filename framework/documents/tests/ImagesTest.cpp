// Images, Flash movies and paint boxes: the source rules as a table, sources and hints escaped
// once, links from data checked, pictures taken from the background when loaded, packed images,
// Flash markup with its defaults, and a paint box painted and framed on the PDF target.
#include "DataHandlersFixture.h"
#include "DocumentsTesting.h"

#include <canvas/ImageCodecs.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/documents/ImageBundle.h>
#include "controls/ImageSource.h"
#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include "controls/WebImages.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using namespace ombrel::testing;

// Each row feeds ImageSource one set of facts. A bound text passes only as an absolute address, a
// "?cls=" link, which gets the base URL, or a "data:image/" picture. Other schemes give an empty
// source, also when a leading space or a tab inside the word disguises them.
TEST(ImageSourceRules, AsATable) {
    // Relative pictures are expected behind this base URL, followed by "?cls=res&xid=" and the
    // application's GUID. With the scripting flag set the name stays bare, and an external form's
    // address is put in front of it even then.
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
    // The title goes into the failure message because all rows share one EXPECT, and a failing row
    // does not stop the later ones.
    for (const Case& C : Cases)
        EXPECT_EQ(ImageSource(C.Facts), C.Source) << C.Title;
}

template <class C>
C* Add(TWebControl* Parent, const char* Name) {
    // release() gives up the owning handle before CreateAsChild hangs the control under its
    // parent, so the returned pointer must not be deleted by the test.
    C* Made = New<C>().release();
    Made->CreateAsChild(Parent, Name);
    return Made;
}

// Fixture for HTML output. The instance name "D" becomes the prefix of the element ids, so a
// control named "Logo" is expected as "D_Logo".
struct Pictures : DataHandlers {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    void SetUp() override {
        DataHandlers::SetUp();
        Doc->fInstanceName = "D";
    }
    // A new canvas for each call keeps the text to this one control, which lets the tests check
    // what the output starts with.
    std::string Draw(TWebControl& Control) {
        THTMLCanvas Canvas(nullptr, Doc.get());
        Control.Draw(Canvas);
        return Canvas.Text();
    }
};

TEST_F(Pictures, AnUnpackedImageWritesOneEscapedElement) {
    auto* I = Add<Image>(Doc.get(), "Logo");
    // The quote in the name would end the src attribute and begin an onerror attribute if it were
    // written unescaped.
    I->Picture = "logo.png\" onerror=\"alert(1)";
    I->EditDesign().fHint = "<Logo> & \"co\"";
    // 25400 units are one inch and come out as 96px, the size expected in the style below.
    I->SetBounds(0, 0, 25400, 25400);
    const std::string Out = Draw(*I);
    // The search includes the raw quote: the escaped form, onerror=&quot;alert, may appear and is
    // required by the next check.
    EXPECT_EQ(Out.find("onerror=\"alert"), std::string::npos) << Out;
    EXPECT_NE(
        Out.find("src=\"" + Catalog().GetProperty_BaseURL() + "logo.png&quot; onerror=&quot;alert(1)?cls=res&amp;xid="),
        std::string::npos)
        << Out;
    EXPECT_NE(Out.find("alt=\"&lt;Logo&gt; &amp; &quot;co&quot;\"/>"), std::string::npos) << Out;
    // rfind with position 0 can match only at the start, so this demands that the output begins
    // with the img element.
    EXPECT_EQ(Out.rfind("<img  id=\"D_Logo\"  style=\"", 0), 0u) << Out;
    EXPECT_NE(Out.find("Width:96px;Height:96px;"), std::string::npos) << "stretched to both sides\n" << Out;
    EXPECT_EQ(Out.find("<div"), std::string::npos) << "no div around an unpacked image";
    // Without stretching no size is written. With smFitY only the height is, which leaves the
    // width to the browser.
    I->Stretch = 0;
    EXPECT_EQ(I->GetCtrlHTMLSizeStyle(), "");
    I->Stretch = 1;
    I->StretchMode = TStretchMode::smFitY;
    EXPECT_EQ(I->GetCtrlHTMLSizeStyle(), "Height:96px;");
}

// An image with nothing to show still writes its element with an empty src, and only the style
// hides it.
TEST_F(Pictures, AnImageWithoutSourceIsHidden) {
    auto* I = Add<Image>(Doc.get(), "Empty");
    const std::string Out = Draw(*I);
    EXPECT_NE(Out.find("visibility:hidden;"), std::string::npos) << Out;
    EXPECT_NE(Out.find("src=\"\""), std::string::npos) << Out;
}

// Hiding needs all of the conditions together: support switched on, engine "MS", a version below 7
// and a PNG. Each of the last four rows breaks exactly one of them. "LOGO.PNG?v=2" shows that the
// extension is recognised in capitals and in front of a query.
TEST_F(Pictures, APngForOldInternetExplorerIsHidden) {
    struct Case {
        bool Support;
        const char* Engine;
        std::int32_t Version;
        const char* Picture;
        bool Hidden;
    } Cases[] = {{true, "MS", 6, "logo.png", true},     {true, "MS", 5, "LOGO.PNG?v=2", true},
                 {true, "MS", 7, "logo.png", false},    {true, "MS", 6, "logo.jpg", false},
                 {true, "Gecko", 6, "logo.png", false}, {false, "MS", 6, "logo.png", false}};
    for (const Case& C : Cases) {
        Catalog().IE6Support = C.Support;
        Doc->fEngineID = C.Engine;
        Doc->fEngineVersion = C.Version;
        // Every row adds another "Old" to the same document. Only the new one is drawn, so earlier
        // rows leave nothing in the output.
        auto* I = Add<Image>(Doc.get(), "Old");
        I->Picture = C.Picture;
        const std::string Out = Draw(*I);
        EXPECT_EQ(Out.find("visibility:hidden;") != std::string::npos, C.Hidden)
            << C.Support << C.Engine << C.Version << " " << C.Picture << "\n"
            << Out;
    }
}

// A bundle holding "logo.png" of the theme Blue, packed in "sprites.png" at (30, 40).
TOwned<TImageBundle> LogoBundle() {
    // The entry is looked up by fImageName. The two file names differ from it and from each other,
    // so a test can tell from the URL which of them was taken.
    auto Bundle = New<TImageBundle>();
    TOwned<TBackgroundObject> Logo = New<TBackgroundObject>();
    Logo->fImageName = "logo.png";
    Logo->fFileName = "logo_single.png";
    Logo->fBundleFileName = "sprites.png";
    Logo->fTheme = "Blue";
    Logo->fBundleOffsetX = 30;
    Logo->fBundleOffsetY = 40;
    // The bundle takes over the entry here, and Logo is empty afterwards.
    Bundle->fImages.Add(std::move(Logo));
    return Bundle;
}

// Loading takes the picture from the background: the bundle file for a packed image, the
// picture's own file otherwise; a bound image or one without its picture in the bundle is
// not packed, and a control without a background picture keeps its own.
TEST_F(Pictures, LoadingTakesThePictureFromTheBackground) {
    // The document gets only a raw pointer, so this local handle has to outlive the loading of the
    // images below.
    const auto Bundle = LogoBundle();
    Doc->ImageBundle = Bundle.get();
    Doc->ThemeName = "Blue";
    // Picture and Packed are the values expected after loading. The theme folder appears only for
    // an image found in the bundle: "other.png" is composed without "Blue/". Bundled starts as 1
    // in four rows and must be cleared in three of them.
    const struct {
        const char* Title;
        const char* Background;
        std::uint8_t Bundled;
        const char* DataField;
        std::string Picture;
        bool Packed;
    } Cases[] = {
        {"packed", "logo.png", 1, "", ComposeResourceURL("Blue/sprites.png"), true},
        {"single", "logo.png", 0, "", ComposeResourceURL("Blue/logo_single.png"), false},
        {"bound", "logo.png", 1, "PHOTO", ComposeResourceURL("Blue/logo_single.png"), false},
        {"not in the bundle", "other.png", 1, "", ComposeResourceURL("other.png"), false},
        {"no background picture", "", 1, "", "own.png", false},
    };
    for (const auto& C : Cases) {
        auto* I = Add<Image>(Doc.get(), "Logo");
        // The preset name shows whether loading replaced the picture; it survives only in the row
        // without a background picture.
        I->Picture = "own.png";
        I->Bundled = C.Bundled;
        I->EditDesign().fDataField = C.DataField;
        I->ControlBackground().SetBackgroundImage(C.Background);
        // Both calls follow the assignments because loading decides from the background, the data
        // field and Bundled. The order is the same in the test of the packed markup.
        I->LoadedFromResources();
        I->Loaded();
        EXPECT_EQ(I->Picture, C.Picture) << C.Title;
        EXPECT_EQ(I->Bundled != 0, C.Packed) << C.Title;
    }
}

// A packed image writes its div and, inside it, the bundle's picture moved to its offsets.
TEST_F(Pictures, APackedImageWritesItsDivAndTheBundlesPictureAtItsOffsets) {
    // ThemeName is not set in this test, yet the expected address contains "Blue/", the theme
    // stored in the bundle's entry.
    const auto Bundle = LogoBundle();
    Doc->ImageBundle = Bundle.get();
    auto* I = Add<Image>(Doc.get(), "Logo");
    I->SetBounds(Pixel(10), Pixel(20), Pixel(16), Pixel(12));
    I->Bundled = 1;
    I->EditDesign().fHint = "\"Logo\" <b>";
    I->ControlBackground().SetBackgroundImage("logo.png");
    I->LoadedFromResources();
    I->Loaded();
    // If the image were not packed, the comparison below would only produce a long difference, so
    // the test stops here.
    ASSERT_TRUE(I->IsBundled());
    THTMLCanvas Canvas(nullptr, Doc.get());
    I->Draw(Canvas);
    // The div is a 16 by 12 pixel window with hidden overflow. Bundle offsets (30, 40) become
    // margins of -30px and -40px, which pull the wanted part of the sheet into that window. The
    // hint is written escaped as title and as alt, and the inner element's id is the div's id plus
    // "img".
    EXPECT_EQ(Canvas.Text(),
              "<div  id=\"D_Logo\"  style=\"border:none;position:absolute;overflow:hidden;left:10px;top:20px;"
              "Width:16px;Height:12px;z-Index:0;\" >\r\n"
              "<img  id=\"D_Logoimg\"  style=\"position:absolute;border:none;background:transparent;left:0px;"
              "top:0px;margin-left:-30px;margin-top:-40px;\"  title=\"&quot;Logo&quot; &lt;b&gt;\"  src=\"" +
                  webcontrols::EnQuote(ComposeResourceURL("Blue/sprites.png")) +
                  "\" alt=\"&quot;Logo&quot; &lt;b&gt;\"/>\r\n"
                  "</div>\r\n");
}

// Only the addresses, the class id, the variables and the size are set here. Quality, play, loop,
// menu, scale and wmode in the expected text are therefore the control's defaults.
TEST_F(Pictures, FlashWithItsDefaultsByteForByte) {
    auto* F = Add<Flash>(Doc.get(), "Movie");
    F->Source = "intro.swf";
    F->ClassID = "clsid:D27CDB6E";
    F->CodeBase = "http://download.example/cab";
    F->PlugInPage = "http://get.example/";
    // The ampersand and angle brackets must be escaped exactly once, in the param element as well
    // as in the embed attribute.
    F->FlashVars = "a=1&b=<2>";
    // Half of 25400 units gives the height of 48px beside the width of 96px in the embed element.
    F->SetBounds(0, 0, 25400, 25400 / 2);
    THTMLCanvas Canvas(nullptr, Doc.get());
    // The flag false asks for the opening part, which already holds the whole element including
    // its end tag.
    ASSERT_TRUE(F->RenderHTML(Canvas, false));
    // A relative movie name gets "?cls=Res" and the base URL first and is escaped last, so the
    // expected value is built in the same order.
    const std::string Movie = webcontrols::EnQuote(PrependURLWithBaseURL("intro.swf?cls=Res"));
    // The style comes from the control itself, so this comparison does not check its content. The
    // object carries the id with the document's prefix, the embed element the plain name.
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
    // The complete markup is expected as a single line; at() throws if nothing was written.
    EXPECT_EQ(Canvas.GetHTMLLines().at(0), Expected);
    // A second canvas isolates the closing call, which succeeds but has nothing left to write.
    THTMLCanvas Closing(nullptr, Doc.get());
    EXPECT_TRUE(F->RenderHTML(Closing, true));
    EXPECT_EQ(Closing.Text(), "");
}

// Reports: pictures from a blob column's file container and from the catalogue's resources.
struct PrintedPictures : DataHandlers {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    // One canvas serves the whole test: SetUp opens its document, the controls render into it, and
    // Finish closes it and returns the bytes.
    TDevicePDFCanvas Canvas{nullptr, nullptr};

    static std::string Jpeg() {
        // Pixels are alpha, red, green, blue from the highest byte down, so this is an opaque red
        // square.
        canvas::TBitmap32 Red(16, 16, 0xFFFF0000);
        return documents::testing::JpegOf(Red);
    }
    void AddArchiveEntries() override {
        Root.Archive.Add("photo.jpg", "jpg", Jpeg());
        // This entry exists but holds no JPEG data, which separates a damaged picture from
        // "missing.jpg", for which no entry is added.
        Root.Archive.Add("broken.jpg", "jpg", "not a picture");
    }
    void SetUp() override {
        DataHandlers::SetUp();
        Doc->fInstanceName = "R";
        Doc->fDataSource = "Parts";
        Doc->IsReport = true;
        // The page is A4 in thousandths of a millimetre, the unit of the controls' bounds too.
        Canvas.OpenDocument(0, 0, 210000, 297000);
    }
    Image* Picture(const char* Name) {
        auto* I = Add<Image>(Doc.get(), Name);
        // The picture covers 1 mm to 8 mm in both directions. At 144 dpi that is roughly pixel 6
        // to pixel 45, which the sampled points below rely on.
        I->SetBounds(1000, 1000, 7000, 7000);
        return I;
    }
    // Call this once, after the last control has been rendered, since it closes the document
    // before reading the output.
    std::string Finish() {
        Canvas.CloseDocument();
        return Canvas.Output();
    }
};

TEST_F(PrintedPictures, APngWithAlphaFromABlobPrintsWithItsSoftMask) {
    canvas::TBitmap32 Half(8, 8, 0xFF0000FF);
    // The left four columns become fully transparent and the right four stay opaque, so the alpha
    // channel carries information and cannot be dropped as uniform.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            Half.SetPixel(x, y, 0x000000FF);
    Connector().AddRow(
        {"Parts", {{"PART_ID", "P9"}, {"DOC", ContainerBytes("pic.png", canvas::EncodePng(Half)), true}}});
    auto Connection = Connector().CreateConnection();
    auto Recordset =
        Connection->CreateDBRecordset("SELECT DOC FROM PARTS WHERE PART_ID=:PART_ID", "Parts", false, nullptr);
    // The statement is prepared before its parameter is set and opened only afterwards, so the
    // query runs with the key "P9".
    Recordset->Prepare();
    Recordset->ParamByName("PART_ID").SetProperty_AsString("P9");
    Recordset->Open();
    Image* I = Picture("Photo");
    I->EditDesign().fDataField = "DOC";
    I->IsVariant = true;
    // The image reads the picture from this field, so the recordset stays in scope until rendering
    // is done. A missing column would give null, which the next line catches.
    I->DBField = Recordset->FindField("DOC");
    ASSERT_NE(I->DBField, nullptr);
    EXPECT_TRUE(I->RenderPDF(Canvas));
    const auto List = documents::testing::RunOnPdf("pdfimages -list {}", Finish());
    // pdfimages lists a soft mask as an entry of its own with the type "smask", so the word proves
    // that the transparency reached the PDF.
    EXPECT_NE(List.Output.find("smask"), std::string::npos) << List.Output;
}

TEST_F(PrintedPictures, AJpegResourcePrintsAtItsPlaceAndMissingOrDamagedOnesPrintNothing) {
    Image* Photo = Picture("Photo");
    Photo->Picture = "photo.jpg";
    EXPECT_TRUE(Photo->RenderPDF(Canvas));
    for (const char* Missing : {"missing.jpg", "broken.jpg", ""}) {
        // These images have the same bounds as the photo, so anything they printed by mistake
        // would cover the red that is sampled below.
        Image* None = Picture("None");
        None->Picture = Missing;
        EXPECT_FALSE(None->RenderPDF(Canvas)) << Missing;
    }
    const canvas::TBitmap32 Page = documents::testing::RenderPage(Finish(), 144);
    ASSERT_GT(Page.Width(), 0);
    // At 144 dpi one millimetre is about 5.7 pixels: (25, 25) lies about 4.4 mm in, inside the
    // picture, and (2, 2) lies in front of its edge at 1 mm.
    const canvas::TPixel Inside = Page.Pixel(25, 25), Outside = Page.Pixel(2, 2);
    EXPECT_GT((Inside >> 16) & 0xFF, 200u) << std::hex << Inside;
    // White paper has a high red value as well, so only the low blue value shows that the picture
    // was printed. The limits leave room for JPEG and rendering losses.
    EXPECT_LT(Inside & 0xFF, 80u) << std::hex << Inside;
    EXPECT_GT(Outside & 0xFF, 200u) << "white outside the picture " << std::hex << Outside;
}

TEST_F(PrintedPictures, APaintBoxIsPaintedByItsHandlerAndThenFramed) {
    auto* Box = Add<PaintBox>(Doc.get(), "Box");
    Box->SetBounds(1000, 1000, 7000, 7000);
    // Without a background colour of its own, the box can get its blue only from the handler.
    Box->fColor = clNone;
    Box->SetBorder(TBorderStyle::bsSingle, 700, clBlack, AllBorderSides);
    Box->OnPaint.Code = [](TObject*, TWebControl& Sender, TWebCanvas& Target) {
        // The brush colour has blue in its highest byte, unlike the page's pixels, where blue is
        // the lowest. 0xFF0000 therefore paints blue here.
        Target.SelectBrush(0xFF0000, 0);
        // The handler fills the box right up to its edges, so the frame can be seen only if it is
        // drawn after the handler has run.
        Target.FillRect(Sender.GetProperty_dynLeft(), Sender.GetProperty_dynTop(),
                        Sender.GetProperty_dynLeft() + Sender.GetProperty_dynWidth(),
                        Sender.GetProperty_dynTop() + Sender.GetProperty_dynHeight());
    };
    EXPECT_TRUE(Box->RenderPDF(Canvas));
    // An invisible box reports false and must leave the page as the first rendering made it.
    Box->fVisible = 0;
    EXPECT_FALSE(Box->RenderPDF(Canvas));
    const canvas::TBitmap32 Page = documents::testing::RenderPage(Finish(), 144);
    ASSERT_GT(Page.Width(), 0);
    // The border is 0.7 mm wide, about 4 pixels from pixel 6 on, so x = 7 falls on the frame and x
    // = 25 well inside it.
    const canvas::TPixel Centre = Page.Pixel(25, 25), Edge = Page.Pixel(7, 25);
    EXPECT_GT(Centre & 0xFF, 200u) << "painted blue by the handler " << std::hex << Centre;
    EXPECT_LT((Centre >> 16) & 0xFF, 80u) << std::hex << Centre;
    // The three channels are added up: the blue fill alone would give about 255 and white paper
    // 765, so a sum below 200 means the black frame.
    EXPECT_LT((Edge & 0xFF) + ((Edge >> 8) & 0xFF) + ((Edge >> 16) & 0xFF), 200u) << "framed " << std::hex << Edge;
}

} // namespace
} // namespace ombrel
