// Check boxes printed with the catalogue's box bitmaps: the bitmap of the state sits left of the
// control's box; missing or damaged bitmaps leave it out and the caption still prints.
#include "DocumentsTesting.h"
#include "ServerTestSupport.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogRecords.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/documents/PDFCanvas.h>
#include "controls/WebButtons.h"
#include <ombrel/documents/WebDocument.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace ombrel {
namespace {

using documents::testing::RenderPage;
using documents::testing::RunOnPdf;

// Reads the whole file byte for byte. A file that can't be opened gives an empty string and no
// error, which is why the test asserts that both bitmaps hold bytes before it uses them.
std::string ReadResource(const std::string& Name) {
    std::ifstream In(std::string(OMBREL_DOCUMENTS_RESOURCES) + "/" + Name, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), {}};
}

TEST(CheckBoxPrint, TheStatesBitmapSitsLeftOfTheBoxAndTheCaptionPrintsWithoutIt) {
    const std::string Checked = ReadResource("CheckBoxChecked.bmp"), Unchecked = ReadResource("CheckBoxUnchecked.bmp");
    ASSERT_FALSE(Checked.empty());
    ASSERT_FALSE(Unchecked.empty());
    const struct {
        const char* What;
        std::string CheckedBytes; // empty: not in the catalogue
        bool Expected;            // the bitmap is drawn
    } Cases[] = {
        {"both bitmaps", Checked, true},
        {"no bitmaps", "", false},
        {"damaged bitmap", Checked.substr(0, 40), false},
        {"not a bitmap", "GIF89a and nothing else", false},
    };
    // The box is checked in each case, so only the bytes of the checked bitmap vary. Forty bytes
    // of it stop inside the headers, as a BMP file starts with a 14-byte file header followed by
    // the info header.
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        ombrel::testing::TTestRoot Root;
        Root.AddRecord(cGlobalCatalogName, WriteGlobalCatalogRecord(ombrel::testing::TTestRoot::PlugInGlobal()));
        // An empty string means neither bitmap is archived. Otherwise the unchecked one goes in
        // whole, so a missing image can only come from the checked one.
        if (!C.CheckedBytes.empty()) {
            Root.Archive.Add("CheckBoxChecked.bmp", "bmp", C.CheckedBytes);
            Root.Archive.Add("CheckBoxUnchecked.bmp", "bmp", Unchecked);
        }
        Root.WriteArchive();
        Catalog().Initialize();

        TOwned<TWebDocument> Doc = New<TWebDocument>();
        Doc->IsReport = true;
        auto* Box = New<CheckBox>().release();
        Box->CreateAsChild(Doc.get(), "Ok");
        Box->SetBounds(Pixel(100), Pixel(100), Pixel(200), Pixel(20));
        Box->Checked = 1;
        Box->EditDesign().fCaption = "Accepted";
        TDevicePDFCanvas Canvas(nullptr, Doc.get());
        Canvas.OpenDocument(0, 0, 210000, 297000);
        ASSERT_TRUE(Box->RenderPDF(Canvas));
        Canvas.CloseDocument();
        const std::string Pdf = Canvas.Output();

        EXPECT_NE(RunOnPdf("pdftotext {} -", Pdf).Output.find("Accepted"), std::string::npos);
        // pdfimages prints one row for each embedded image with its type between spaces; the
        // heading row has no such word, so a hit means a bitmap was drawn.
        const std::string Images = RunOnPdf("pdfimages -list {}", Pdf).Output;
        EXPECT_EQ(Images.find(" image ") != std::string::npos, C.Expected) << Images;
        if (!C.Expected)
            continue;
        // At 96 dots per inch the bitmap is 6 pixels wide, from 100 - 13 to 100 - 7 pixels, and
        // centred on the control's height (100 to 120).
        const canvas::TBitmap32 Page = RenderPage(Pdf, 96);
        ASSERT_GT(Page.Width(), 0);
        int DarkLeft = 0, DarkBetween = 0;
        // The bitmap covers columns 87 to 92, and the first count takes one column more on each
        // side. Column 94 belongs to neither count, which leaves room for a blurred edge before
        // the gap of 95 to 99 that must stay light. The mask reads a single colour channel, enough
        // to tell dark from light.
        for (int Y = 100; Y < 120; ++Y) {
            for (int X = 86; X < 94; ++X)
                DarkLeft += (Page.Pixel(X, Y) & 0xFF) < 128;
            for (int X = 95; X < 100; ++X)
                DarkBetween += (Page.Pixel(X, Y) & 0xFF) < 128;
        }
        EXPECT_GT(DarkLeft, 4) << "the bitmap left of the box";
        EXPECT_EQ(DarkBetween, 0) << "it ends 1.9 mm before the box";
    }
}

} // namespace
} // namespace ombrel
