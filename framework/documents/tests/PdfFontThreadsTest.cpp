// Several threads write PDFs at once with fonts nobody has loaded yet: the process-wide font
// cache loads each font once, under its lock, and every document comes out whole.

#include <ombrel/documents/PdfDoc.h>
#include "pdf/PdfFont.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace ombrel;

TEST(PdfFontThreads, FourThreadsWriteWithFontsNotYetLoaded) {
    const std::vector<std::string> Faces = {"Liberation Sans", "Liberation Serif", "Liberation Mono", "DejaVu Sans"};
    constexpr int Threads = 4;
    std::vector<std::string> Outputs(Threads);
    std::vector<std::thread> Workers;
    for (int t = 0; t < Threads; ++t)
        Workers.emplace_back([&, t] {
            for (int Round = 0; Round < 3; ++Round) {
                TPdfDoc Doc;
                Doc.SetOutStream(&Outputs[t]);
                Doc.SetEmbeddFonts(true);
                Doc.BeginDoc();
                for (std::size_t f = 0; f < Faces.size(); ++f) {
                    // Each thread starts with another face and style, so first loads meet.
                    Doc.Page().FontName = Faces[(f + t) % Faces.size()];
                    Doc.Page().FontStyle = static_cast<std::int32_t>((f + Round) % 4);
                    Doc.Page().DrawMultilineText({100, 100 + 200 * static_cast<std::int32_t>(f), 1500, 2900},
                                                 "text measured and wrapped in a column", false, true, pdfVaTopJustify,
                                                 0);
                }
                Doc.EndDoc();
            }
        });
    for (auto& W : Workers)
        W.join();
    for (int t = 0; t < Threads; ++t) {
        EXPECT_TRUE(Outputs[t].ends_with("%%EOF\r\n")) << t;
        std::size_t Embedded = 0;
        for (std::size_t At = 0; (At = Outputs[t].find("/FontFile2 ", At)) != std::string::npos; ++At)
            ++Embedded;
        EXPECT_EQ(Embedded, Faces.size()) << t;
    }
    // The fonts were loaded once each: every thread sees the same font object.
    const TPdfFont& Font = PdfFontManager().GetFont("Liberation Sans", 1);
    EXPECT_EQ(&Font, &PdfFontManager().GetFont("LIBERATION SANS", 1));
    EXPECT_GT(Font.FTextHeight, 0);
    EXPECT_FALSE(Font.FFontData.empty());
}
