// The PDF drawing target checked with the outside tools: text boxes aligned top, middle and
// bottom, flat and 3-D borders and fills at their pixels (pdftoppm), a balanced clip stack
// (qpdf), a disabled target that draws no text, box or page, and the report manager's choice of
// target.
#include "DocumentsTesting.h"

#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/documents/PdfDoc.h>
#include <ombrel/documents/PdfPage.h>
#include "documents/ReportManager.h"
#include <ombrel/documents/WebControl.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrel {
namespace {

using documents::testing::RenderPage;
using documents::testing::RunOnPdf;

constexpr std::int32_t cInch = 25400; // micrometres; 72 pixels at 72 dots per inch

::testing::AssertionResult PassesQpdf(const std::string& Pdf) {
    const auto Run = RunOnPdf("qpdf --check {}", Pdf);
    if (Run.Status != 0 || Run.Output.find("WARNING") != std::string::npos)
        return ::testing::AssertionFailure() << "qpdf status " << Run.Status << ":\n" << Run.Output;
    return ::testing::AssertionSuccess();
}

struct PdfTarget : ::testing::Test {
    TDevicePDFCanvas Canvas{nullptr, nullptr};
    void SetUp() override { Canvas.OpenDocument(0, 0, 210000, 297000); }
    std::string Finish() {
        Canvas.CloseDocument();
        return Canvas.Output();
    }
    static int Luma(canvas::TPixel P) { return int(P & 0xFF) + int((P >> 8) & 0xFF) + int((P >> 16) & 0xFF); }
    // The first and last pixel rows with a dark pixel between columns X1 and X2.
    static std::pair<int, int> DarkRows(const canvas::TBitmap32& Page, int X1, int X2) {
        int First = -1, Last = -1;
        for (int Y = 0; Y < Page.Height(); ++Y)
            for (int X = X1; X < X2; ++X)
                if (Luma(Page.Pixel(X, Y)) < 300) {
                    First = First < 0 ? Y : First;
                    Last = Y;
                    break;
                }
        return {First, Last};
    }
};

TEST_F(PdfTarget, TextBoxesLandWhereTheirAlignmentSays) {
    const struct {
        TVertAlignment Alignment;
        int From, To; // the third of the 72..288 pixel box the text lies in
    } Cases[] = {{vaTopJustify, 72, 144}, {vaCenterJustify, 144, 216}, {vaBottomJustify, 216, 288}};
    for (const auto& C : Cases) {
        TDevicePDFCanvas Target(nullptr, nullptr);
        Target.OpenDocument(0, 0, 210000, 297000);
        Target.SelectFont("Arial", clBlack, 20, false, false, false, false);
        Target.RectangleExt(cInch, cInch, 2 * cInch, 3 * cInch, TBorderStyle::bsNone, AllBorderSides, 0, clBlack,
                            clNone, "MMM", TAlignment::taLeftJustify, C.Alignment, false, false);
        Target.CloseDocument();
        ASSERT_TRUE(PassesQpdf(Target.Output()));
        const canvas::TBitmap32 Page = RenderPage(Target.Output(), 72);
        ASSERT_GT(Page.Width(), 300);
        const auto [First, Last] = DarkRows(Page, 72, 216);
        // One pixel of anti-aliasing may reach past the box's edge.
        EXPECT_GE(First, C.From - 1) << C.Alignment;
        EXPECT_LE(Last, C.To + 1) << C.Alignment;
        EXPECT_GT(Last, First) << C.Alignment;
    }
}

TEST_F(PdfTarget, FillsAndBordersAtTheirPixels) {
    // A red box with a blue flat border, then a grey lowered 3-D frame below it.
    Canvas.RectangleExt(cInch, cInch, 3 * cInch, 2 * cInch, TBorderStyle::bsSingle, AllBorderSides, cInch / 10,
                        0xFF0000, 0x0000FF, "", TAlignment::taLeftJustify, vaTopJustify, false, false);
    Canvas.RectangleExt(cInch, 4 * cInch, 3 * cInch, 2 * cInch, TBorderStyle::bsInSet, AllBorderSides, cInch / 10,
                        0x808080, clNone, "", TAlignment::taLeftJustify, vaTopJustify, false, false);
    const std::string Pdf = Finish();
    ASSERT_TRUE(PassesQpdf(Pdf));
    const canvas::TBitmap32 Page = RenderPage(Pdf, 72);
    ASSERT_GT(Page.Height(), 500);
    const canvas::TPixel Inside = Page.Pixel(144, 144), Edge = Page.Pixel(72, 144), Outside = Page.Pixel(40, 144);
    EXPECT_GT(Inside & 0xFF0000, 0xC00000u) << std::hex << Inside; // red (ARGB: red in bits 16-23)
    EXPECT_LT(Inside & 0xFF, 0x40u) << std::hex << Inside;
    EXPECT_GT(Edge & 0xFF, 0xC0u) << std::hex << Edge; // blue
    EXPECT_LT((Edge >> 16) & 0xFF, 0x40u) << std::hex << Edge;
    EXPECT_EQ(Luma(Outside), 3 * 255);
    // Lowered: the top and left edges darker than the bottom and right ones.
    const int Top = Luma(Page.Pixel(144, 4 * 72 + 3)), Bottom = Luma(Page.Pixel(144, 6 * 72 - 10));
    const int Left = Luma(Page.Pixel(72 + 3, 6 * 72 - 72)), Right = Luma(Page.Pixel(4 * 72 - 10, 6 * 72 - 72));
    EXPECT_LT(Top, Bottom);
    EXPECT_LT(Left, Right);
    EXPECT_LT(Bottom, 3 * 255); // both drawn
}

TEST_F(PdfTarget, ClipStacksStayBalanced) {
    for (int i = 0; i < 3; ++i)
        Canvas.PushClipRect({i * 1000, 0, 50000, 50000});
    EXPECT_EQ(Canvas.CurrentClipRect(), (TRect{2000, 0, 50000, 50000}));
    Canvas.ClearClipRectStack();
    Canvas.PopClipRect(); // more pops than pushes
    Canvas.PopClipRect();
    Canvas.PushClipRect({0, 0, 1000, 1000});
    for (int i = 0; i < 4; ++i)
        Canvas.PopClipRect();
    EXPECT_EQ(Canvas.CurrentClipRect(), (TRect{0, 0, 210000, 297000}));
    const auto& Content = Canvas.PdfDocHandle->Page().Content();
    EXPECT_EQ(std::count(Content.begin(), Content.end(), "q"), 4);
    EXPECT_EQ(std::count(Content.begin(), Content.end(), "Q"), 4);
    EXPECT_TRUE(PassesQpdf(Finish()));
}

TEST_F(PdfTarget, DisabledTargetDrawsNoTextBoxOrPage) {
    Canvas.Disabled = true;
    Canvas.DrawText(0, 0, cInch, cInch, TAlignment::taLeftJustify, vaTopJustify, "hidden", false, false);
    Canvas.RectangleExt(0, 0, cInch, cInch, TBorderStyle::bsSingle, AllBorderSides, 100, clBlack, 0x0000FF, "box",
                        TAlignment::taLeftJustify, vaTopJustify, false, false);
    Canvas.InsertNewPage();
    EXPECT_TRUE(Canvas.PdfDocHandle->Page().Content().empty());
    EXPECT_EQ(Canvas.PageCount, 0);
    // Lines and fills still draw.
    Canvas.SelectBrush(0x0000FF, 0);
    Canvas.FillRect(0, 0, cInch, cInch);
    EXPECT_FALSE(Canvas.PdfDocHandle->Page().Content().empty());
    const std::string Pdf = Finish();
    EXPECT_TRUE(PassesQpdf(Pdf));
    EXPECT_EQ(RunOnPdf("pdftotext {} -", Pdf).Output.find("hidden"), std::string::npos);
    EXPECT_NE(Pdf.find("/Count 1\r\n"), std::string::npos);
}

TEST_F(PdfTarget, BoxesNarrowerThanOneCharacter) {
    for (std::int32_t Width : {0, 1, 100, 500})
        Canvas.RectangleExt(cInch, cInch, Width, cInch, TBorderStyle::bsSingle, AllBorderSides, 300, clBlack, clNone,
                            "Wide text", TAlignment::taCenter, vaCenterJustify, true, true);
    EXPECT_GE(Canvas.GetBlockTextHeight(100, TBorderStyle::bsSingle, AllBorderSides, 300, "Wide text", true), 0);
    EXPECT_TRUE(PassesQpdf(Finish()));
}

TEST_F(PdfTarget, ControlsOutsideTheClipAndControlsThatDoNotDrawOnPdf) {
    TOwned<TControlDocument> Doc = New<TControlDocument>();
    TWebControl* Box = New<TWebControl>().release();
    Box->CreateAsChild(Doc.get(), "Box");
    Box->SetBounds(1000, 1000, 2000, 2000);
    TWebControl* Inner = New<TWebControl>().release();
    Inner->CreateAsChild(Box, "Inner");
    Canvas.PushClipRect({3000, 3000, 9000, 9000});
    EXPECT_FALSE(Canvas.IsOutsideClipRect(*Box)); // touching edges overlap
    Canvas.PushClipRect({3001, 0, 9000, 9000});
    EXPECT_TRUE(Canvas.IsOutsideClipRect(*Box));
    Canvas.ClearClipRectStack();

    // The base control does not draw itself on PDF, so its children stay undrawn too.
    static int Printed = 0;
    Inner->OnBeforePrint.Code = [](TObject*, TWebControl&, TWebCanvas&, bool&) { ++Printed; };
    Box->Draw(Canvas);
    EXPECT_EQ(Printed, 0);
    Inner->Draw(Canvas);
    EXPECT_EQ(Printed, 1);
    EXPECT_TRUE(PassesQpdf(Finish()));
}

// An application's own PDF target in place of the device canvas.
class TOwnPDFCanvas : public TPDFCanvas {
public:
    using TPDFCanvas::TPDFCanvas;
};

TEST(ReportManager, MakesTheDeviceCanvasUnlessAnotherClassIsChosen) {
    TControlDocument Report;
    auto Device = ReportManager().CreatePDFCanvas(nullptr, &Report);
    ASSERT_NE(dynamic_cast<TDevicePDFCanvas*>(Device.get()), nullptr);
    EXPECT_EQ(Device->TopDocument, &Report);
    auto& Pdf = static_cast<TDevicePDFCanvas&>(*Device);
    Pdf.OpenDocument(0, 0, 210000, 297000);
    Pdf.CloseDocument();
    EXPECT_TRUE(PassesQpdf(Pdf.Output()));

    ReportManager().PDFCanvas = [](THttpServer* Server, TControlDocument* Doc) -> std::unique_ptr<TPDFCanvas> {
        return std::make_unique<TOwnPDFCanvas>(Server, Doc);
    };
    auto Own = ReportManager().CreatePDFCanvas(nullptr, &Report);
    ReportManager().PDFCanvas = nullptr;
    EXPECT_NE(dynamic_cast<TOwnPDFCanvas*>(Own.get()), nullptr);
    EXPECT_EQ(Own->TopDocument, &Report);
}

} // namespace
} // namespace ombrel
