// Image bundle files read with their bounds checked, the pictures' CSS texts, the host a style
// URL may carry, and navigation pictures drawn from the catalogue's navigator bundle.
#include "FakeEcb.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogRecords.h>
#include <ombrel/documents/Documents.h>

#include <ombrel/server/HttpRequest.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/documents/ImageBundle.h>
#include <ombrel/documents/WebControl.h>
#include <ombrel/server/RecordBuffer.h>
#include <ombrel/server/ServerImplementation.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include "controls/WebImages.h"

#include <gtest/gtest.h>

namespace ombrel {
namespace {

using ombrel::testing::TFakeEcb;

// Appends one image record as a bare run of values: nothing in the bytes names a field, so
// TImageBundle::LoadFromBuffer depends on this exact order and one call moved, added or dropped
// shifts every later field. Name, slice, theme and repeat vary by call; the geometry and the
// bundle file name are the same in each record, so the tests can expect the same numbers for
// whichever image they find.
void WriteImage(TRecordWriter& W, const char* Name, const char* Slice, const char* Theme, std::int32_t Repeat) {
    W.WriteString(Name);
    W.WriteString("");    // runtime state
    W.WriteString(Slice); // slice
    // The extra ".png" keeps the file name apart from the image name: "bg.png" is stored with the
    // file "bg.png.png", so a reader that swapped the two would be noticed.
    W.WriteString(std::string(Name) + ".png");
    W.WriteString(Theme);
    W.WriteInt(Repeat);
    W.WriteBool(true);
    W.WriteBool(false);
    W.WriteString("ignored");
    W.WriteString("");
    // In order: offsets left 1, top 2, right 3, bottom 4, then width 40, height 20 and the back
    // colour 0x112233. Further on, 7 and 8 are the picture's offsets inside the bundle file and
    // the closing 2 is the border width. The style texts expected in the later tests are worked
    // out from these numbers.
    for (std::int32_t V : {1, 2, 3, 4, 40, 20, 0x112233, 99, 7, 8, 0, 0, 2})
        W.WriteInt(V);
    W.WriteString("bundle.png");
    W.WriteBool(true);
    W.WriteBool(false);
    W.WriteString("left top");
}

// Builds a whole valid bundle: a header of document name, a flag and the image count, then the
// records. Both records share the name "bg.png" and differ in slice, theme and repeat, so a search
// by name alone finds two and a search with a theme finds one.
std::string ImageBundleBytes() {
    TRecordWriter W;
    W.WriteString("Form1");
    W.WriteBool(true);
    // Must equal the number of WriteImage calls below; a count that promises more records than the
    // bytes hold makes the load throw.
    W.WriteInt(2);
    WriteImage(W, "bg.png", "", "Blue", 1);
    // The repeat value 7 is outside the known kinds on purpose, to show that the reader falls back
    // to irNoRepeat instead of refusing the file.
    WriteImage(W, "bg.png", "TL", "Red", 7);
    return W.Bytes();
}

TEST(ImageBundle, RecordsInFileOrder) {
    auto B = New<TImageBundle>();
    B->LoadFromBuffer(ImageBundleBytes());
    EXPECT_EQ(B->fDocument, "Form1");
    ASSERT_EQ(B->fImages.Count(), 2);
    const TBackgroundObject& I = *B->fImages.GetItems(0);
    EXPECT_EQ(I.fImageName, "bg.png");
    EXPECT_EQ(I.fFileName, "bg.png.png");
    EXPECT_EQ(I.fTheme, "Blue");
    EXPECT_EQ(I.fImageRepeat, TBackgndImageRepeat::irRepeatXY);
    EXPECT_EQ((std::vector<std::int32_t>{I.fOffsetLeft, I.fOffsetTop, I.fOffsetRight, I.fOffsetBottom, I.fWidth,
                                         I.fHeight, I.fBackColor, I.fBundleOffsetX, I.fBundleOffsetY, I.fBorderWidth}),
              (std::vector<std::int32_t>{1, 2, 3, 4, 40, 20, 0x112233, 7, 8, 2}));
    EXPECT_EQ(I.fBundleFileName, "bundle.png");
    EXPECT_TRUE(I.fUseBackground);
    EXPECT_FALSE(I.fUseText);
    EXPECT_EQ(I.fBackgroundPosition, "left top");
    EXPECT_EQ(B->fImages.GetItems(1)->fImageRepeat, TBackgndImageRepeat::irNoRepeat); // 7 is no repeat kind

    // One view serves all three searches without being cleared: each GetImages call replaces its
    // content, hence the counts 2, 1 and 0. The return value is the first match or null, names and
    // themes are compared without regard to case, and an empty theme accepts images of every
    // theme.
    TListView<_TBackgroundObjectList> Found;
    EXPECT_EQ(B->GetImages("BG.PNG", "", Found), B->fImages.GetItems(0));
    EXPECT_EQ(Found.Count(), 2);
    EXPECT_EQ(B->GetImages("bg.png", "red", Found), B->fImages.GetItems(1));
    EXPECT_EQ(Found.Count(), 1);
    EXPECT_EQ(B->GetImages("none.png", "", Found), nullptr);
    EXPECT_EQ(Found.Count(), 0);
}

// Tries every proper prefix of a valid file, from no bytes to all but the last. The load must be
// all or nothing: a cut inside the second record comes after "Form1" and a complete first image,
// yet neither may remain in the bundle once the exception is thrown.
TEST(ImageBundle, DamagedFilesGiveNoImages) {
    const std::string Whole = ImageBundleBytes();
    for (std::size_t Cut = 0; Cut < Whole.size(); ++Cut) {
        auto B = New<TImageBundle>();
        EXPECT_THROW(B->LoadFromBuffer(std::string_view(Whole).substr(0, Cut)), EArchiveFormatError) << Cut;
        EXPECT_EQ(B->fImages.Count(), 0) << Cut;
        EXPECT_EQ(B->fDocument, "") << Cut;
    }
    TRecordWriter Huge;
    Huge.WriteString("F");
    Huge.WriteBool(false);
    // Promises 2147483647 images with no bytes behind them. The count has to be refused as a
    // format error; a reader that first reserved room for that many would fail with some other
    // exception and the expectation below would not hold.
    Huge.WriteInt(0x7FFFFFFF);
    auto B = New<TImageBundle>();
    EXPECT_THROW(B->LoadFromBuffer(Huge.Bytes()), EArchiveFormatError);

    // A negative length reads as an empty text; the rest no longer fits and the file is refused.
    std::string Negative = Whole;
    // The file opens with the 32-bit length of "Form1"; four 0xFF bytes make it -1 in either byte
    // order.
    Negative[0] = '\xFF', Negative[1] = '\xFF', Negative[2] = '\xFF', Negative[3] = '\xFF';
    EXPECT_THROW(B->LoadFromBuffer(Negative), EArchiveFormatError);
    EXPECT_EQ(B->fImages.Count(), 0);
}

TEST(BackgroundObject, NamesAndStyles) {
    auto O = New<TBackgroundObject>();
    O->fImageName = "bg.png";
    O->fSliceName = "TL";
    O->fRuntimeState = "Hover";
    // Slice and runtime state go between the base name and the extension, each after an
    // underscore: "bg" + "_TL" + "_Hover" + ".png".
    EXPECT_EQ(O->GetImageName(), "bg_TL_Hover.png");
    O->fWidth = 40;
    O->fHeight = 20;
    // An axis along which the picture repeats takes 100%, the other keeps the picture's own
    // pixels: irRepeatX gives the full width but the height of 20px.
    const struct {
        TBackgndImageRepeat Repeat;
        const char* RepeatText;
        const char* Size;
    } Cases[] = {
        {TBackgndImageRepeat::irRepeatXY, "repeat", "height:100%;width:100%;"},
        {TBackgndImageRepeat::irRepeatX, "repeat-x", "height:20px;width:100%;"},
        {TBackgndImageRepeat::irRepeatY, "repeat-y", "height:100%;width:40px;"},
        {TBackgndImageRepeat::irNoRepeat, "no-repeat", "height:20px;width:40px;"},
    };
    for (const auto& C : Cases) {
        O->fImageRepeat = C.Repeat;
        EXPECT_EQ(O->GetProperty_BackgroundRepeat(), C.RepeatText);
        EXPECT_EQ(O->GetProperty_SizeStyle(), C.Size);
    }
    O->fFileName = "x.PNG";
    EXPECT_TRUE(O->IsPngImage());
    // The loop above ends on irNoRepeat, which stays set on the object; the two styles further
    // down say no-repeat for that reason, so reordering the cases would change them.
    EXPECT_EQ(O->GetBackgroundStyle(true, nullptr, false), "");
    // Colours hold red in the lowest byte, so 0x0000FF is written as #FF0000. By the same rule the
    // 0x112233 of the bundle records becomes #332211 in the control test.
    O->fBackColor = 0x0000FF;
    EXPECT_EQ(O->GetBackgroundStyle(true, nullptr, true), "background-color:#FF0000;background-repeat:no-repeat;");
    EXPECT_EQ(O->GetBackgroundStyle(false, nullptr, true), "background-color:transparent;background-repeat:no-repeat;");
}

// The prefix ends up in a style URL, so a host with a quote, a parenthesis or a path gives an
// empty prefix rather than a shortened or escaped one. Ports and bracketed IPv6 addresses are
// accepted, and HTTPS set to "on" selects the https scheme.
TEST(BackgroundObject, OnlyWellFormedHostsPrefixExternalFormURLs) {
    const struct {
        const char* Host;
        const char* Https;
        const char* Prefix;
    } Cases[] = {
        {"shop.example.org", "", "http://shop.example.org"},
        {"shop.example.org:8443", "on", "https://shop.example.org:8443"},
        {"[::1]:80", "", "http://[::1]:80"},
        {"evil.org'); background:url('x", "", ""},
        {"evil.org/path", "", ""},
        {"a\"b", "", ""},
        {"", "", ""},
    };
    for (const auto& C : Cases) {
        TFakeEcb f;
        f.Query = "cls=xform&doc=F";
        f.Variables = {{"HTTP_HOST", C.Host}, {"HTTPS", C.Https}};
        TISAPIServerImplementation b(f.Refresh());
        THttpRequest Request(b);
        // Without this check the refused hosts could pass for the wrong reason, since a request
        // that is not an external form gets an empty prefix too.
        ASSERT_EQ(Request.RequestKind(), rkExtForm);
        EXPECT_EQ(ExternalFormURLPrefix(&Request), C.Prefix) << C.Host;
    }
    TFakeEcb f;
    f.Query = "cls=form&doc=F";
    f.Variables = {{"HTTP_HOST", "shop.example.org"}, {"HTTP_X_FORWARDED_PROTO", "https"}};
    TISAPIServerImplementation b(f.Refresh());
    THttpRequest Request(b);
    EXPECT_EQ(ExternalFormURLPrefix(&Request), ""); // not an external form
}

// The catalogue makes its bundles at start through the documents' factory; a damaged one is
// left out and the others load.
TEST(ImageBundle, CatalogueBuildsRealBundlesThroughTheDocuments) {
    RegisterDocuments();
    ombrel::testing::TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(ombrel::testing::TTestRoot::PlugInGlobal()));
    const std::string Whole = ImageBundleBytes();
    // The catalogue knows a bundle by the part between "ImageBundle_" and the extension, so
    // "ImageBundle_Main.dat" is asked for as "Main". The half file stands between two whole ones
    // to show that its failure does not stop the loading.
    for (const auto& [Name, Bytes] :
         std::vector<std::pair<std::string, std::string>>{{"ImageBundle_Main.dat", Whole},
                                                          {"ImageBundle_Cut.dat", Whole.substr(0, Whole.size() / 2)},
                                                          {"ImageBundle_Navigator_Styles.dat", Whole}})
        Root.Archive.Add(Name, "dat", Bytes);
    // The archive must be complete and written before Initialize, which is when the bundles are
    // read.
    Root.WriteArchive();
    Catalog().Initialize();
    TImageBundle* Main = Catalog().GetProperty_ImageBundle("Main");
    ASSERT_NE(Main, nullptr);
    EXPECT_EQ(Main->fDocument, "Form1");
    EXPECT_EQ(Main->fImages.Count(), 2);
    EXPECT_EQ(Catalog().GetProperty_ImageBundle("Cut"), nullptr);
    TImageBundle* Navigator = Catalog().GetProperty_NavigatorImages();
    ASSERT_NE(Navigator, nullptr);
    EXPECT_EQ(Navigator->fImages.Count(), 2);
    // Asking again gives the same object, so callers may compare or keep the pointer while the
    // catalogue holds it.
    EXPECT_EQ(Catalog().GetProperty_NavigatorImages(), Navigator);
    EXPECT_EQ(MakeImageBundle("Missing"), nullptr);
}

// A control's background from the document's bundle: its images by name and theme, the
// background div's style and the slice rule.
TEST(ImageBundle, ControlBackgroundsFromTheDocumentsBundle) {
    RegisterDocuments();
    ombrel::testing::TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(ombrel::testing::TTestRoot::PlugInGlobal()));
    Root.Archive.Add("ImageBundle_Navigator.dat", "dat", ImageBundleBytes()); // not the navigator's
    Root.WriteArchive();
    Catalog().Initialize();
    EXPECT_EQ(Catalog().GetProperty_NavigatorImages(), nullptr);
    auto Bundle = New<TImageBundle>();
    Bundle->LoadFromBuffer(ImageBundleBytes());
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    // The document is handed a plain pointer; Bundle is declared before Doc and therefore
    // destroyed after it.
    Doc->ImageBundle = Bundle.get();
    Doc->ThemeName = "Blue";
    TWebControl* C = New<TWebControl>().release();
    C->CreateAsChild(Doc.get(), "Panel");
    C->CtrlStyles |= csBackgroundImg;
    C->ControlBackground().SetBackgroundImage("bg.png");
    // The images are looked up in this call, by background name and document theme, so both must
    // be set beforehand. A later change of theme shows only after another call, as further down.
    C->LoadedFromResources();
    TWebControlBackground& B = C->ControlBackground();
    ASSERT_EQ(B.Images.Count(), 1); // the Blue theme's image only
    EXPECT_TRUE(B.FHasPNGImages);
    EXPECT_FALSE(B.GetProperty_Resizeable());
    // Theme folder plus the bundle's file, not the image's own "bg.png.png", because the record
    // names a bundle file.
    EXPECT_EQ(B.GetBackgroundImage(), "Blue/bundle.png");
    const std::string URL = ComposeResourceURL("Blue/bundle.png");
    // The offsets 1 and 2 come out negated as left:-1px and top:-2px, and the repeat in both
    // directions gives 100% for height and width. The last part is built with THtmlStyler, so the
    // expectation follows its way of writing a URL.
    EXPECT_EQ(
        B.GetBackgroundStyle(),
        "border:none;line-height:0px;overflow:hidden;background-color:#332211;position:absolute;left:-1px;"
        "top:-2px;height:100%;width:100%;" +
            [&] {
                THtmlStyler S;
                S.SetBackground(URL, "repeat", "left top");
                return S.Content + ";";
            }());
    EXPECT_EQ(C->GetCtrlHTMLOverflowStyle(), "overflow:visible;");
    EXPECT_EQ(C->GetCtrlHTMLColorStyle(), ""); // the picture is the background

    // Without a navigator bundle a navigation picture loads nothing, the document's bundle aside.
    auto* Nav = New<NavImage>().release();
    Nav->CreateAsChild(Doc.get(), "Nav");
    // This name does exist in the document's bundle, so a fallback to that bundle would show up as
    // a count above 0.
    Nav->ResourceID = "bg.png";
    Nav->LoadedFromResources();
    Nav->Loaded();
    EXPECT_EQ(Nav->ControlBackground().Images.Count(), 0);
    EXPECT_EQ(Nav->Bundled, 0);

    // Without a theme both images come; a slice makes the background resizeable: no single image.
    Doc->ThemeName = "";
    C->LoadedFromResources();
    // The reload replaces the earlier list: 2 images, not the first one plus 2.
    EXPECT_EQ(B.Images.Count(), 2);
    EXPECT_TRUE(B.GetProperty_Resizeable());
    EXPECT_EQ(B.GetBackgroundImageStyle(true), "");
    // The name asked for is the composed one with the slice in it, and the slice matches without
    // regard to case. The same pointer comes back: the background refers to the bundle's images
    // and holds no copies.
    EXPECT_EQ(B.FindImage("bg_TL.png", "tl"), Bundle->fImages.GetItems(1));
    EXPECT_EQ(B.FindImage("", "none"), nullptr);
    // A control that can grow has no fixed size to write, so the box is pinned by all four edges,
    // each argument negated, instead of by width and height.
    C->fCanGrow = TCanGrow::Yes;
    EXPECT_EQ(B.GetBackgroundSizeStyle(*Bundle->fImages.GetItems(0), 1, 2, 3, 4),
              "position:absolute;left:-1px;top:-2px;;right:-3px;bottom:-4px;");
}

// Navigation-bar pictures take their images from the catalogue's navigator bundle under their
// resource identifier and the document's theme, never from the document's own bundle; a
// picture found there is drawn packed from the bundle file at its offsets.
TEST(ImageBundle, NavigationPicturesComeFromTheNavigatorBundle) {
    RegisterDocuments();
    ombrel::testing::TTestRoot Root;
    Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(ombrel::testing::TTestRoot::PlugInGlobal()));
    TRecordWriter W;
    W.WriteString("Navigator");
    W.WriteBool(true);
    W.WriteInt(3);
    WriteImage(W, "SNextRecord_Flat.png", "", "Blue", 0);
    WriteImage(W, "SNextRecord_Flat.png", "", "Red", 0);
    WriteImage(W, "SLastRecord_Flat.png", "", "Blue", 0);
    Root.Archive.Add("ImageBundle_Navigator_Styles.dat", "dat", W.Bytes());
    Root.WriteArchive();
    Catalog().Initialize();
    auto DocumentBundle = New<TImageBundle>();
    DocumentBundle->LoadFromBuffer(ImageBundleBytes()); // holds "bg.png" only
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    Doc->ImageBundle = DocumentBundle.get();
    Doc->fInstanceName = "D";

    // An empty theme finds the picture in both themes, while an unknown one finds nothing and does
    // not fall back to another. "bg.png" is present only in the document's bundle and so must give
    // 0.
    const struct {
        const char* ResourceID;
        const char* Theme;
        std::int32_t Images;
    } Cases[] = {
        {"SNextRecord_Flat.png", "Blue", 1},
        {"snextrecord_flat.png", "red", 1},
        {"SNextRecord_Flat.png", "", 2},
        {"SNextRecord_Flat.png", "Green", 0},
        {"SMissing_Flat.png", "Blue", 0},
        {"bg.png", "Blue", 0},
        {"", "Blue", 0},
    };
    for (const auto& C : Cases) {
        Doc->ThemeName = C.Theme;
        auto* Picture = New<NavImage>().release();
        Picture->CreateAsChild(Doc.get(), "Next");
        Picture->ResourceID = C.ResourceID;
        Picture->LoadedFromResources();
        Picture->Loaded();
        const std::string Title = std::string(C.ResourceID) + " in " + C.Theme;
        // Stops the test if the picture has another kind of background, as the counts below would
        // then say nothing about the navigator lookup.
        ASSERT_NE(dynamic_cast<NavImageBackground*>(&Picture->ControlBackground()), nullptr);
        EXPECT_EQ(Picture->ControlBackground().Images.Count(), C.Images) << Title;
        for (std::int32_t i = 0; i < Picture->ControlBackground().Images.Count(); ++i)
            EXPECT_TRUE(StringsEqual(Picture->ControlBackground().Images.GetItems(i)->fImageName, C.ResourceID))
                << Title;
        EXPECT_EQ(Picture->Bundled != 0, C.Images > 0) << "packed only with an image to draw: " << Title;
    }

    Doc->ThemeName = "Blue";
    auto* Next = New<NavImage>().release();
    Next->CreateAsChild(Doc.get(), "Next");
    Next->ResourceID = "SNextRecord_Flat.png";
    Next->Picture = "Blue/SNextRecord_Flat.png";
    // The angle brackets test the escaping: the hint is written to both title and alt as
    // &lt;Record&gt;.
    Next->EditDesign().fHint = "Next <Record>";
    Next->SetBounds(0, 0, Pixel(20), Pixel(20));
    Next->LoadedFromResources();
    Next->Loaded();
    THTMLCanvas Canvas(nullptr, Doc.get());
    // With bounds of 20 by 20 at 0,0 the div becomes 1 + 20 + 3 = 24 wide and 2 + 20 + 4 = 26
    // high, placed at -1,-2. The image inside is moved by margins of -7 and -8, the offsets in the
    // bundle, and the div's hidden overflow cuts off the rest.
    Next->Draw(Canvas);
    // The frame offsets of the picture (1, 2, 3, 4) widen the div and move it back.
    EXPECT_EQ(Canvas.Text(),
              "<div  id=\"D_Next\"  style=\"border:none;position:absolute;overflow:hidden;left:-1px;top:-2px;"
              "Width:24px;Height:26px;z-Index:0;\" >\r\n"
              "<img  id=\"D_Nextimg\"  style=\"position:absolute;border:none;background:transparent;left:0px;"
              "top:0px;margin-left:-7px;margin-top:-8px;\"  title=\"Next &lt;Record&gt;\"  src=\"" +
                  webcontrols::EnQuote(ComposeResourceURL("Blue/SNextRecord_Flat.png")) +
                  "\" alt=\"Next &lt;Record&gt;\"/>\r\n"
                  "</div>\r\n");
}

} // namespace
} // namespace ombrel
