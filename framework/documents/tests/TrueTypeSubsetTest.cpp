// Fonts cut down to the glyphs drawn, read back by FreeType: the glyphs drawn and the parts of
// composite ones keep their outlines, the others are empty, glyph numbers and character maps stay;
// damaged faces come back unchanged.
#include "pdf/TrueTypeSubset.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ombrel {
namespace {

const char* const cFace = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::string ReadFace() {
    std::ifstream In(cFace, std::ios::binary);
    std::ostringstream Out;
    Out << In.rdbuf();
    return Out.str();
}

// A face FreeType reads from memory; null when it cannot.
class TLoadedFace {
public:
    explicit TLoadedFace(const std::string& Bytes) : FBytes(Bytes) {
        FT_Init_FreeType(&FLibrary);
        if (FT_New_Memory_Face(FLibrary, reinterpret_cast<const FT_Byte*>(FBytes.data()),
                               static_cast<FT_Long>(FBytes.size()), 0, &FFace) != 0)
            FFace = nullptr;
    }
    ~TLoadedFace() {
        if (FFace)
            FT_Done_Face(FFace);
        FT_Done_FreeType(FLibrary);
    }
    FT_Face Face() const { return FFace; }
    // The outline points of C's glyph, -1 when it does not load.
    int Points(char32_t C) const {
        if (FT_Load_Glyph(FFace, FT_Get_Char_Index(FFace, C), FT_LOAD_NO_SCALE) != 0)
            return -1;
        return FFace->glyph->outline.n_points;
    }
    bool Composite(char32_t C) const {
        return FT_Load_Glyph(FFace, FT_Get_Char_Index(FFace, C), FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) == 0 &&
               FFace->glyph->format == FT_GLYPH_FORMAT_COMPOSITE;
    }

private:
    std::string FBytes;
    FT_Library FLibrary = nullptr;
    FT_Face FFace = nullptr;
};

TEST(TrueTypeSubset, KeepsTheGlyphsDrawnAndThePartsOfCompositeOnes) {
    const std::string Whole = ReadFace();
    ASSERT_FALSE(Whole.empty()) << cFace;
    const TLoadedFace Original(Whole);
    ASSERT_NE(Original.Face(), nullptr);
    // An accented letter of Windows-1252 drawn from the plain letter and the accent.
    char32_t Accented = 0;
    for (char32_t C = 0xC0; C <= 0xFF && !Accented; ++C)
        if (Original.Composite(C))
            Accented = C;
    ASSERT_NE(Accented, 0u) << "no composite glyph in " << cFace;

    const std::string Subset = SubsetTrueType(Whole, {U'A', U'b', U' ', Accented, U'\u20AC'});
    EXPECT_LT(Subset.size() * 5, Whole.size());
    const TLoadedFace Cut(Subset);
    ASSERT_NE(Cut.Face(), nullptr);
    EXPECT_EQ(Cut.Face()->num_glyphs, Original.Face()->num_glyphs);
    for (char32_t C : {U'A', U'b', Accented, U'\u20AC'}) {
        EXPECT_GT(Cut.Points(C), 0) << static_cast<int>(C);
        EXPECT_EQ(Cut.Points(C), Original.Points(C)) << static_cast<int>(C);
        EXPECT_EQ(FT_Get_Char_Index(Cut.Face(), C), FT_Get_Char_Index(Original.Face(), C));
    }
    for (char32_t C : {U'Z', U'q', U'9'})
        EXPECT_EQ(Cut.Points(C), 0) << static_cast<char>(C);
    // Nothing drawn: glyph 0 alone.
    EXPECT_LT(SubsetTrueType(Whole, {}).size(), Subset.size());
}

TEST(TrueTypeSubset, DamagedFacesComeBackUnchanged) {
    const std::string Whole = ReadFace();
    ASSERT_GT(Whole.size(), 1000u);
    std::vector<std::pair<std::string, std::string>> Cases = {{"empty", ""}, {"not a face", "OTTO and more text"}};
    for (std::size_t Cut : {4, 11, 12, 40, 200, 1000})
        Cases.emplace_back("cut at " + std::to_string(Cut), Whole.substr(0, Cut));
    Cases.emplace_back("cut in half", Whole.substr(0, Whole.size() / 2));
    std::string Tables = Whole;
    Tables[4] = '\x7F'; // far more tables than the directory holds
    Cases.emplace_back("table count", Tables);
    for (const auto& [Name, Bytes] : Cases)
        EXPECT_EQ(SubsetTrueType(Bytes, {U'A'}), Bytes) << Name;
}

} // namespace
} // namespace ombrel
