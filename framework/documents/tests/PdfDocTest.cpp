/*
 * Drives the PDF writer through whole documents and judges what comes out, sometimes by searching
 * the raw bytes, sometimes with outside tools (qpdf, pdftotext, pdffonts, pdfimages) or by
 * rendering the page to pixels. Many tests hand a drawing callback to a helper that sets the
 * output and the embedding choice, then calls BeginDoc, the callback and EndDoc, and returns the
 * finished bytes. Tests about file names or document properties go through the same calls on a
 * document of their own. Coordinates are tenths of a millimetre unless a test changes the unit, so
 * 254 units are one inch or 72 points.
 */
#include <ombrel/server/Catalog.h>
#include <ombrel/documents/PdfDoc.h>
#include "pdf/PdfFont.h"
#include <ombrel/documents/SystemGraphics.h>

#include <canvas/ImageCodecs.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "DocumentsTesting.h"

using namespace ombrel;
using documents::testing::RenderPage;
using documents::testing::RunOnPdf;

namespace {

// Returns only lines that end in CR LF: text after the last break is dropped and blank lines are
// kept, so "a\r\n\r\nb" gives "a" and "". Callers that count lines rely on both.
std::vector<std::string> SplitLines(std::string_view Text) {
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t At; (At = Text.find("\r\n", Start)) != std::string_view::npos; Start = At + 2)
        Lines.emplace_back(Text.substr(Start, At - Start));
    return Lines;
}

// Passes qpdf's check with exit status 0 and no warning.
::testing::AssertionResult PassesQpdf(const std::string& Pdf) {
    const auto Run = RunOnPdf("qpdf --check {}", Pdf);
    // The tool's output goes into the failure message, so a failing test shows which complaint was
    // made.
    if (Run.Status != 0 || Run.Output.find("WARNING") != std::string::npos)
        return ::testing::AssertionFailure() << "qpdf status " << Run.Status << ":\n" << Run.Output;
    return ::testing::AssertionSuccess();
}

// Out is declared before Doc because Doc is given its address: locals are destroyed in reverse
// order, so the string outlives the document. The embedding choice is made before BeginDoc, and
// Draw runs while the first page is already open.
std::string WriteDocument(const std::function<void(TPdfDoc&)>& Draw, bool Embed = true) {
    std::string Out;
    TPdfDoc Doc;
    Doc.SetOutStream(&Out);
    Doc.SetEmbeddFonts(Embed);
    Doc.BeginDoc();
    Draw(Doc);
    Doc.EndDoc();
    return Out;
}

} // namespace

TEST(PdfDoc, EmptyDocumentLayout) {
    TPdfDoc Doc;
    // The size is that of a page of 596 x 842 points in tenths of a millimetre, rounded: 596 x 254
    // / 72 = 2102.6 gives 2103, and 842 x 254 / 72 = 2970.4 gives 2970.
    EXPECT_EQ(Doc.PageWidth(), 2103);
    EXPECT_EQ(Doc.PageHeight(), 2970);
    EXPECT_EQ(Doc.PdfUnit(), pdfuTenth);
    // The string starts with text in it to show that writing replaces the content and does not
    // append; the last check of the test looks for the remains.
    std::string Out = "left over from an earlier use";
    Doc.SetOutStream(&Out);
    Doc.Title = "T(1)";
    Doc.BeginDoc();
    Doc.EndDoc();
    ASSERT_TRUE(PassesQpdf(Out));
    EXPECT_EQ(Out.rfind("%PDF-1.3\r\n", 0), 0u);
    // Parentheses delimit strings in PDF, so those inside the title must carry a backslash. Author
    // was not set and must leave no entry at all.
    EXPECT_NE(Out.find("/Title(T\\(1\\))\r\n"), std::string::npos);
    EXPECT_EQ(Out.find("/Author"), std::string::npos);
    EXPECT_NE(Out.find("/Producer(Yarquen version 1.0)\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(Out, std::regex("/CreationDate\\(D:[0-9]{14}\\)\r\n")));
    // A page on which nothing is drawn still has its content stream, with length 0.
    EXPECT_NE(Out.find("<<\r\n/Length 0\r\n>>\r\nstream\r\nendstream\r\nendobj\r\n"), std::string::npos);
    EXPECT_NE(Out.find("/Count 1\r\n"), std::string::npos);
    // The box is computed back from the rounded units: 2103 x 72 / 254 = 596.126 and 2970 x 72 /
    // 254 = 841.89.
    EXPECT_NE(Out.find("/MediaBox [ 0 0 596.126 841.89 ]\r\n"), std::string::npos);
    EXPECT_NE(Out.find("/ProcSet [ /PDF/Text/ImageC ]\r\n/Font <<\r\n>>\r\n>>\r\n"), std::string::npos);

    // Every cross-reference entry is 20 bytes and gives its object's exact offset.
    const std::size_t XRef = Out.rfind("\r\nxref\r\n") + 2;
    // The search includes the line break before "xref" so that the later "startxref" cannot match;
    // adding 2 steps over that break to the keyword itself.
    const std::string Tail = Out.substr(XRef);
    const auto Lines = SplitLines(Tail);
    ASSERT_GE(Lines.size(), 3u);
    // Lines[0] is "xref" and Lines[1] is "0 N", so dropping two characters leaves the number of
    // entries. Entry 0, the head of the free list, is Lines[2], and object n is therefore at
    // Lines[2 + n].
    const int Count = std::stoi(Lines[1].substr(2));
    EXPECT_EQ(Lines[2], "0000000000 65535 f");
    for (int n = 1; n < Count; ++n) {
        const std::string& Entry = Lines[2 + n];
        // SplitLines has removed the CR LF, which counts towards the 20 bytes: 18 characters
        // remain.
        ASSERT_EQ(Entry.size() + 2, 20u) << Entry;
        EXPECT_EQ(Entry.substr(10), " 00000 n");
        const std::size_t Offset = std::stoul(Entry.substr(0, 10));
        // " 0 obj\r\n" is 8 characters long, so the compared length is the digits of n plus 8, for
        // example 10 for object 12.
        EXPECT_EQ(Out.compare(Offset, std::to_string(n).size() + 8, std::to_string(n) + " 0 obj\r\n"), 0) << n;
    }
    // The size in the trailer counts entry 0 too, so it equals the number in the table's heading.
    EXPECT_NE(Tail.find("/Size " + std::to_string(Count) + "\r\n/Root "), std::string::npos);
    EXPECT_TRUE(Tail.ends_with("startxref\r\n" + std::to_string(XRef) + "\r\n%%EOF\r\n"));
    EXPECT_EQ(Out.find("left over"), std::string::npos);
}

TEST(PdfDoc, UnitsAndIdentity) {
    TPdfDoc Doc;
    Doc.SetProperty_PdfUnit(pdfuPoint);
    EXPECT_EQ(Doc.PageWidth(), 596);
    EXPECT_EQ(Doc.PageHeight(), 842);
    EXPECT_EQ(Doc.Scale(), 1);
    // A pixel is 1/96 inch, so it measures 72 / 96 = 0.75 points, or 254 / 96 in tenths of a
    // millimetre.
    EXPECT_DOUBLE_EQ(static_cast<double>(Doc.UnitPerPixel()), 0.75);
    Doc.SetProperty_PdfUnit(pdfuTenth);
    EXPECT_DOUBLE_EQ(static_cast<double>(Doc.Scale()), 72.0 / 254);
    EXPECT_DOUBLE_EQ(static_cast<double>(Doc.UnitPerPixel()), 254.0 / 96);
    // The identifier: now x 10000 and every third character of the name, blanks skipped; it is
    // escaped in the trailer like any string.
    Doc.SetFileName("ab(de)gh ij\\");
    // Counting from one, the third, sixth, ninth and twelfth characters of the name are "(", ")",
    // a blank and a backslash. The blank is skipped, which leaves the three characters expected
    // after the digits.
    EXPECT_TRUE(std::regex_match(Doc.FileIdent(), std::regex("[0-9]+\\(\\)\\\\"))) << Doc.FileIdent();
    std::string Out;
    Doc.SetOutStream(&Out);
    Doc.BeginDoc();
    Doc.EndDoc();
    EXPECT_TRUE(std::regex_search(Out, std::regex("/ID \\[\\([0-9]+\\\\\\(\\\\\\)\\\\\\\\\\) \\(")));
    EXPECT_TRUE(PassesQpdf(Out));
}

TEST(PdfDoc, TextsComeBackFromTheFile) {
    // The texts are UTF-8. The euro sign exists in Windows-1252 and survives, while the last text
    // holds a character that does not and is expected back as "?".
    const std::vector<std::string> Texts = {"Plain words here", "Brackets (a) and back\\slash",
                                            "Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC{5}~", "Outside \xE6\x97\xA5 1252"};
    const std::string Pdf = WriteDocument([&](TPdfDoc& Doc) {
        std::int32_t Y = 100;
        for (const std::string& Text : Texts) {
            Doc.Page().TextOut(100, Y, Text);
            Y += 100;
        }
        // An empty text must not spoil the file; qpdf's check below covers it.
        Doc.Page().TextOut(100, Y, "");
        // From here Doc.Page() is the second page, so the font is chosen after the call.
        Doc.StartPage();
        Doc.Page().FontName = "Times New Roman";
        Doc.Page().FontStyle = pdfFontBold;
        Doc.Page().DrawMultilineText({100, 100, 600, 1000}, "second page, word wrapped into a narrow column", false,
                                     true, pdfVaTopJustify, 0);
    });
    ASSERT_TRUE(PassesQpdf(Pdf));
    const auto Run = RunOnPdf("pdftotext -layout -enc UTF-8 {} -", Pdf);
    ASSERT_EQ(Run.Status, 0) << Run.Output;
    // Only "second page" and "column" are looked for from the wrapped text, because a longer
    // phrase could be split by a line break.
    for (const std::string& Expected :
         {std::string("Plain words here"), std::string("Brackets (a) and back\\slash"),
          std::string("Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC{5}~"), std::string("Outside ? 1252"),
          std::string("second page"), std::string("column")})
        EXPECT_NE(Run.Output.find(Expected), std::string::npos) << Expected << " in\n" << Run.Output;
    EXPECT_NE(Pdf.find("/Count 2\r\n"), std::string::npos);
}

TEST(PdfDoc, FontsEmbeddedOnceWhereAllowed) {
    const std::string Pdf = WriteDocument([](TPdfDoc& Doc) {
        for (const char* Name : {"Times New Roman", "Liberation Sans", "Arial", "liberation sans", "My/Font Name"}) {
            Doc.Page().FontName = Name;
            Doc.Page().TextOut(100, 100, std::string("Font ") + Name);
        }
        // Using a face again on another page must not write its font file again; the count of
        // files below shows it.
        Doc.StartPage();
        Doc.Page().FontName = "Liberation Sans";
        Doc.Page().TextOut(100, 100, "again");
    });
    ASSERT_TRUE(PassesQpdf(Pdf));
    const auto Run = RunOnPdf("pdffonts {}", Pdf);
    ASSERT_EQ(Run.Status, 0) << Run.Output;
    std::map<std::string, std::string> Embedded; // font name -> the "emb" column
    std::istringstream Lines(Run.Output);
    std::string Line;
    int Rows = 0;
    while (std::getline(Lines, Line)) {
        std::smatch M;
        // The pattern picks out the rows of the table and passes over its headings. The name is
        // matched lazily because it may itself contain blanks.
        if (std::regex_search(Line, M, std::regex("^(.*?)\\s+TrueType\\s+WinAnsi\\s+(yes|no)"))) {
            Embedded[M[1]] = M[2];
            ++Rows;
        }
    }
    EXPECT_EQ(Rows, 4) << Run.Output; // "liberation sans" is the same font as "Liberation Sans"
    // The tool may print the name escaped or decoded. Looking up a missing key in the map gives an
    // empty string, so joining both spellings yields the answer of whichever one is there.
    EXPECT_EQ(Embedded["Times#20New#20Roman"] + Embedded["Times New Roman"], "no") << Run.Output;
    EXPECT_EQ(Embedded["Arial"], "no") << Run.Output;
    EXPECT_EQ(Embedded["Liberation#20Sans"] + Embedded["Liberation Sans"], "yes") << Run.Output;
    EXPECT_NE(Pdf.find("/BaseFont /My#2FFont#20Name\r\n"), std::string::npos);
    std::size_t Files = 0;
    // Stepping one character past each hit keeps the search from finding the same entry again.
    for (std::size_t At = 0; (At = Pdf.find("/FontFile2 ", At)) != std::string::npos; ++At)
        ++Files;
    EXPECT_EQ(Files, 2u); // Liberation Sans once, and the face that stands in for "My/Font Name"

    // With embedding switched off, even a face that was embedded above must be written without its
    // font file.
    const std::string Unembedded = WriteDocument(
        [](TPdfDoc& Doc) {
            Doc.Page().FontName = "Liberation Sans";
            Doc.Page().TextOut(100, 100, "x");
        },
        false);
    EXPECT_EQ(Unembedded.find("/FontFile2"), std::string::npos);
}

// An embedded face holds only the glyphs drawn with it (composite accented letters with their
// parts): the page reads and renders as with the whole face installed, in a fraction of its size.
TEST(PdfDoc, EmbeddedFacesHoldOnlyTheGlyphsDrawn) {
    // These are Windows-1252 bytes, not UTF-8: E8 is è and 80 is the euro sign. The "e" and the
    // "5" are written as \x65 and \x35 because, as plain hex digits, they would be read as part of
    // the escape before them.
    const std::string Text = "Cr\xE8me br\xFBl\xE9\x65 \x80\x35, \xC5ngstr\xF6m";
    const auto Draw = [&](TPdfDoc& Doc) {
        Doc.Page().FontName = "Liberation Sans";
        Doc.Page().FontSize = 24;
        Doc.Page().TextOut(200, 200, Text);
        Doc.Page().FontStyle = pdfFontBold;
        Doc.Page().TextOut(200, 400, "bold");
    };
    const std::string Embedded = WriteDocument(Draw), Installed = WriteDocument(Draw, false);
    ASSERT_TRUE(PassesQpdf(Embedded));
    std::size_t Files = 0;
    // Files is a position here, not a count: each round searches from the end of the previous
    // match. /Length1 is the unpacked size of an embedded face, which must be under a fifth of the
    // whole regular face; the bold one is held to the same measure.
    for (std::smatch M; std::regex_search(Embedded.begin() + static_cast<std::ptrdiff_t>(Files), Embedded.end(), M,
                                          std::regex("/Length1 (\\d+)"));) {
        EXPECT_LT(std::stoul(M[1]) * 5, PdfFontManager().GetFont("Liberation Sans", 0).FFontData.size()) << M[0];
        Files = static_cast<std::size_t>(M[0].second - Embedded.begin());
    }
    // The position moves only when a face was found, so zero means that the loop checked nothing.
    EXPECT_GT(Files, 0u) << "no embedded face";
    EXPECT_EQ(RunOnPdf("pdftotext {} -", Embedded).Output, RunOnPdf("pdftotext {} -", Installed).Output);
    EXPECT_NE(RunOnPdf("pdftotext -enc UTF-8 {} -", Embedded).Output.find("Crème brûlée €5, Ångström"),
              std::string::npos);
    const canvas::TBitmap32 Page = RenderPage(Embedded, 72), Reference = RenderPage(Installed, 72);
    // Sizes must agree first, since the loop reads both bitmaps at the same coordinates.
    ASSERT_EQ(Page.Width(), Reference.Width());
    ASSERT_EQ(Page.Height(), Reference.Height());
    int Inked = 0, Differing = 0;
    for (std::int32_t Y = 0; Y < Page.Height(); ++Y)
        for (std::int32_t X = 0; X < Page.Width(); ++X) {
            // Dark pixels are counted by the lowest colour byte. Without this count, two blank
            // pages would pass as equal.
            Inked += (Page.Pixel(X, Y) & 0xFF) < 128;
            Differing += Page.Pixel(X, Y) != Reference.Pixel(X, Y);
        }
    EXPECT_GT(Inked, 500);
    EXPECT_EQ(Differing, 0);
}

// The font objects of a standard face: widths from the metric-compatible substitute in glyph
// units, 16 to a line, and a descriptor without a font file.
TEST(PdfDoc, FontObjects) {
    const std::string Pdf = WriteDocument([](TPdfDoc& Doc) {
        Doc.Page().FontName = "Times New Roman";
        Doc.Page().FontStyle = pdfFontBold | pdfFontItalic;
        Doc.Page().TextOut(100, 100, "bold italic");
        // The regular face is used second, and the pattern below expects it under the name F1.
        Doc.Page().FontStyle = 0;
        Doc.Page().TextOut(100, 200, "regular");
    });
    ASSERT_TRUE(PassesQpdf(Pdf));
    EXPECT_NE(Pdf.find("/BaseFont /Times#20New#20Roman,BoldItalic\r\n"), std::string::npos);
    std::smatch M;
    ASSERT_TRUE(std::regex_search(Pdf, M,
                                  std::regex("/Name /F1\r\n/BaseFont /Times#20New#20Roman\r\n/Encoding "
                                             "/WinAnsiEncoding\r\n/FirstChar 32\r\n/LastChar 255\r\n/Widths "
                                             "([0-9]+) 0 R\r\n/FontDescriptor ([0-9]+) 0 R\r\n>>\r\nendobj")));
    // The font object refers to its widths and descriptor by object number; the test follows both
    // numbers to the objects.
    const std::string Widths = M[1], Descriptor = M[2];
    // The line break before the number keeps object 12 from matching inside "112 0 obj". W + 2
    // below steps over it.
    const std::size_t W = Pdf.find("\r\n" + Widths + " 0 obj\r\n[\r\n");
    ASSERT_NE(W, std::string::npos);
    const auto Lines = SplitLines(Pdf.substr(W + 2, Pdf.find("]\r\nendobj", W) - W - 2));
    ASSERT_EQ(Lines.size(), 2u + 14u + 1u); // "n 0 obj", "[", 14 lines of 16 values, an empty line
    std::vector<int> Values;
    for (std::size_t i = 2; i < 16; ++i) {
        std::istringstream In(Lines[i]);
        int Count = 0;
        for (int v; In >> v; ++Count)
            Values.push_back(v);
        EXPECT_EQ(Count, 16) << Lines[i];
        EXPECT_TRUE(Lines[i].ends_with(" ")) << Lines[i];
    }
    // Codes 32 to 255 are 224 values, 14 lines of 16, and the width of a character is at its code
    // minus 32: "A" is at index 33. Widths are thousandths of the font size.
    ASSERT_EQ(Values.size(), 224u);
    EXPECT_EQ(Values[' ' - 32], 250);
    EXPECT_EQ(Values['A' - 32], 722);
    EXPECT_EQ(Values['W' - 32], 944);
    const std::size_t D = Pdf.find("\r\n" + Descriptor + " 0 obj\r\n");
    ASSERT_NE(D, std::string::npos);
    // The search starts at D, so text before this descriptor cannot satisfy it.
    EXPECT_NE(Pdf.find("<<\r\n/Type /FontDescriptor\r\n/FontName /Times#20New#20Roman\r\n/Ascent 891\r\n/Descent "
                       "-216\r\n/ItalicAngle 0\r\n/CapHeight 891\r\n/Flags 32\r\n/FontBBox [0 0 0 0]\r\n>>\r\n",
                       D),
              std::string::npos);
}

TEST(PdfDoc, ImagesWithSoftMasks) {
    // Pixels are written alpha first, so this is opaque blue with one fully transparent corner.
    // That corner gives the picture an alpha channel, and so a mask in the file; the JPEG has
    // none.
    canvas::TBitmap32 Translucent(4, 2, 0xFF0000FF);
    Translucent.SetPixel(0, 0, 0x00000000);
    TDeviceGraphic Masked, Plain;
    Masked.LoadFromStream(canvas::EncodePng(Translucent), "png");
    Plain.LoadFromStream(documents::testing::JpegOf(canvas::TBitmap32(3, 3, 0xFF00FF00)), "jpg");
    ASSERT_TRUE(Masked.HasAlpha());
    for (TPdfImageCompressMode Mode : {cmZlib, cmNone}) {
        const std::string Pdf = WriteDocument([&](TPdfDoc& Doc) {
            Doc.SetImageCompressMode(Mode);
            Doc.Page().DrawImage({100, 100, 500, 300}, 4, Masked, 2);
            Doc.Page().DrawImage({100, 400, 500, 800}, 3, Plain, 3);
        });
        ASSERT_TRUE(PassesQpdf(Pdf)) << Mode;
        const auto Run = RunOnPdf("pdfimages -list {}", Pdf);
        ASSERT_EQ(Run.Status, 0) << Run.Output;
        // The columns are kind, width, height, colour space, components and bits. The translucent
        // picture appears as an RGB image plus a grey mask of the same size.
        EXPECT_TRUE(std::regex_search(Run.Output, std::regex("image\\s+4\\s+2\\s+rgb\\s+3\\s+8"))) << Run.Output;
        EXPECT_TRUE(std::regex_search(Run.Output, std::regex("smask\\s+4\\s+2\\s+gray\\s+1\\s+8"))) << Run.Output;
        EXPECT_TRUE(std::regex_search(Run.Output, std::regex("image\\s+3\\s+3\\s+rgb\\s+3\\s+8"))) << Run.Output;
        // The main image is written immediately before the mask its /SMask names.
        std::smatch M;
        ASSERT_TRUE(std::regex_search(Pdf, M,
                                      std::regex("([0-9]+) 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype "
                                                 "/Image\r\n/Width 4\r\n/Height 2\r\n/SMask ([0-9]+) 0 R")));
        const int Main = std::stoi(M[1]), Mask = std::stoi(M[2]);
        EXPECT_EQ(Mask, Main + 1);
        EXPECT_NE(Pdf.find(std::to_string(Mask) + " 0 obj\r\n<<\r\n/Type /XObject\r\n/Subtype /Image\r\n/Width "
                                                  "4\r\n/Height 2\r\n/ColorSpace /DeviceGray"),
                  std::string::npos);
    }
}

TEST(PdfDoc, RenderedPagesShowShapesAndPicturesInPlace) {
    TDeviceGraphic Blue;
    Blue.LoadFromStream(canvas::EncodeBmp(canvas::TBitmap32(8, 8, 0xFF0000FF)), "bmp");
    const std::string Pdf = WriteDocument([&](TPdfDoc& Doc) {
        // Page colours have red in the low byte, unlike the bitmap pixels compared below, where
        // opaque red is 0xFFFF0000.
        Doc.Page().BrushColor = 0x0000FF;          // red
        Doc.Page().FillRect({254, 254, 762, 508}); // 2 x 1 inches, one inch from the top-left corner
        Doc.Page().DrawImage({1016, 254, 1524, 762}, 8, Blue, 8);
        Doc.Page().PenColor = 0x00FF00;
        Doc.Page().PenWidth = 25;
        Doc.Page().MoveTo(254, 1016);
        Doc.Page().LineTo(1524, 1016);
    });
    ASSERT_TRUE(PassesQpdf(Pdf));
    const canvas::TBitmap32 Page = RenderPage(Pdf, 72); // one pixel per point
    ASSERT_NEAR(Page.Width(), 596, 1);
    ASSERT_NEAR(Page.Height(), 842, 1);
    // Points: tenths of a millimetre x 72 / 254, so 254 is 72 and 508 is 144.
    auto Near = [&](int X, int Y, canvas::TPixel Expected) {
        const canvas::TPixel P = Page.Pixel(X, Y);
        for (int Shift : {0, 8, 16})
            if (std::abs(int((P >> Shift) & 0xFF) - int((Expected >> Shift) & 0xFF)) > 8)
                return ::testing::AssertionFailure() << std::hex << P << " at " << std::dec << X << "," << Y;
        return ::testing::AssertionSuccess();
    };
    // The rectangle covers 72 to 216 across and 72 to 144 down. Points are taken just inside and
    // just outside its edges, so a shift or a wrong size of a few points shows.
    EXPECT_TRUE(Near(74, 74, 0xFFFF0000));
    EXPECT_TRUE(Near(214, 142, 0xFFFF0000));
    EXPECT_TRUE(Near(70, 100, 0xFFFFFFFF));
    EXPECT_TRUE(Near(217, 100, 0xFFFFFFFF));
    EXPECT_TRUE(Near(74, 146, 0xFFFFFFFF));
    // The picture covers 288 to 432 across and 72 to 216 down, and is probed at two corners, its
    // centre and beyond both sides.
    EXPECT_TRUE(Near(290, 74, 0xFF0000FF));
    EXPECT_TRUE(Near(430, 214, 0xFF0000FF));
    EXPECT_TRUE(Near(360, 144, 0xFF0000FF));
    EXPECT_TRUE(Near(284, 144, 0xFFFFFFFF));
    EXPECT_TRUE(Near(436, 144, 0xFFFFFFFF));
    // The line lies at 1016 x 72 / 254 = 288 points and is about 7 points thick, so it ends near
    // 291.5 and 294 is already white.
    EXPECT_TRUE(Near(250, 288, 0xFF00FF00));
    EXPECT_TRUE(Near(250, 294, 0xFFFFFFFF));
}

TEST(PdfDoc, HostileTextAndLayout) {
    const std::string Pdf = WriteDocument([](TPdfDoc& Doc) {
        TPdfPage& Page = Doc.Page();
        Page.DrawMultilineText({100, 100, 300, 2000}, "Averyveryverylongwordthatcannotfit and more", false, true,
                               pdfVaTopJustify, 0);
        // Left and right are equal here, so no word can fit; wrapping still has to come to an end.
        Page.DrawMultilineText({100, 100, 100, 2000}, "zero width column", false, true, pdfVaCenterJustify, 2);
        Page.DrawMultilineText({100, 100, 500, 2000}, "\\)(\r\n\r\x7F\xFF", true, false, pdfVaBottomJustify, 1);
        // Text of size zero must not be readable in the result, which the last check of the test
        // confirms.
        Page.FontSize = 0;
        Page.DrawMultilineText({100, 100, 500, 2000}, "size zero", false, true, pdfVaTopJustify, 0);
        Page.FontSize = 10;
        // Each of these characters has a meaning in PDF syntax, so the name must be escaped for
        // the file to stay readable.
        Page.FontName = "(Name) with /slash% #";
        Page.TextOut(100, 2500, "odd font");
        // A graphic with nothing loaded, drawn into a rectangle without width, must leave the file
        // valid.
        TDeviceGraphic Nothing;
        Page.DrawImage({100, 100, 100, 400}, 1, Nothing, 1);
    });
    EXPECT_TRUE(PassesQpdf(Pdf));
    const auto Run = RunOnPdf("pdftotext {} -", Pdf);
    EXPECT_EQ(Run.Status, 0) << Run.Output;
    EXPECT_NE(Run.Output.find("odd font"), std::string::npos) << Run.Output;
    EXPECT_EQ(Run.Output.find("size zero"), std::string::npos) << Run.Output;
}

TEST(PdfDoc, FileOutput) {
    namespace fs = std::filesystem;
    // The process number in the folder name keeps test runs at the same time apart.
    const fs::path Folder = fs::temp_directory_path() / ("ombrel-pdf-" + std::to_string(::getpid()));
    fs::create_directories(Folder);
    const fs::path File = Folder / "report one.pdf";
    // The temporary stream closes at the end of this statement, so the old file is complete before
    // the document replaces it.
    std::ofstream(File) << "an older file";
    {
        // The inner block destroys the document before the file is read back.
        TPdfDoc Doc;
        Doc.SetFileName(File.string());
        Doc.BeginDoc();
        Doc.Page().TextOut(100, 100, "to a file");
        Doc.EndDoc();
    }
    std::ifstream In(File, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Written.rfind("%PDF-1.3", 0), 0u);
    EXPECT_TRUE(PassesQpdf(Written));

    TPdfDoc Doc;
    Doc.SetFileName((Folder / "missing" / "x.pdf").string());
    try {
        // The file is opened by BeginDoc, so a missing folder is reported there, with the full
        // path in the message.
        Doc.BeginDoc();
        FAIL() << "no error";
    } catch (const std::exception& E) {
        EXPECT_EQ(std::string(E.what()), "Can't open file: " + (Folder / "missing" / "x.pdf").string());
    }
    fs::remove_all(Folder);
}

TEST(PdfDoc, NameWithoutFolderGoesToTheCatalogueRoot) {
    namespace fs = std::filesystem;
    const fs::path Root = Catalog().GetProperty_RootDirectory();
    // With an empty root the expected path would be relative, and the removals below would act on
    // the working directory.
    ASSERT_FALSE(Root.empty());
    for (const std::string Name : {"", "documents test report.pdf"}) {
        // An empty name falls back to "File.pdf"; a name without a folder is kept and placed in
        // the root.
        const fs::path Expected = Root / (Name.empty() ? "File.pdf" : Name);
        // Removing an earlier file first ensures that the one read below was written by this run.
        fs::remove(Expected);
        {
            TPdfDoc Doc;
            Doc.SetFileName(Name);
            Doc.BeginDoc();
            Doc.EndDoc();
        }
        std::ifstream In(Expected, std::ios::binary);
        const std::string Written((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(PassesQpdf(Written)) << Expected;
        fs::remove(Expected);
    }
}
