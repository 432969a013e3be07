// The font service: faces matched by fontconfig, scaled and measured by FreeType.

#include <canvas/FontService.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <canvas/Bitmap32.h>

#include "Utf16.h"

namespace canvas {
namespace {

// Turns a font description into an open, sized face and serves its metrics, advances and glyph
// bitmaps. Open matches the description to a file, then takes an idle face with the same path,
// index and height or loads one through NewFace, and wraps it in a TSizedFont. Destroying that
// object hands the face and its filled caches back through Release. One mutex covers matching,
// creation and freeing; measuring and rendering on an open font take no lock, so one font must not
// be used by two threads at once.
constexpr std::int32_t DefaultEmPixels = 16;
constexpr double MaxEmPixels = 16384; // FreeType sizes stay below 65536 pixels

struct FaceFile {
    std::string Path;
    int Index = 0;
    std::string Family;
};

// Ascent and descent in font units as the desktop's text metrics take them: the Windows
// metrics of the OS/2 table when present, else the face's own.
void DesignExtent(FT_Face Face, double& Ascent, double& Descent) {
    const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
    if (Os2 && Os2->usWinAscent + Os2->usWinDescent > 0) {
        Ascent = Os2->usWinAscent;
        Descent = Os2->usWinDescent;
    } else {
        Ascent = Face->ascender;
        // FreeType gives the descender as a negative number below the baseline, so it is negated:
        // -500 becomes a descent of 500.
        Descent = -Face->descender;
    }
}

// Character widths and the underline and strike-out lines, scaled by Scale pixels per unit.
void LineMetrics(FT_Face Face, double Scale, TFontMetrics& M) {
    auto Px = [Scale](double Units) { return static_cast<std::int32_t>(std::lround(Units * Scale)); };
    M.Outline = FT_IS_SCALABLE(Face);
    M.FixedPitch = FT_IS_FIXED_WIDTH(Face);
    M.MaxCharWidth = Px(Face->max_advance_width);
    const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
    // Without a usable OS/2 average, half the widest advance stands in for it.
    M.AveCharWidth = Os2 && Os2->xAvgCharWidth > 0 ? Px(Os2->xAvgCharWidth) : M.MaxCharWidth / 2;
    M.UnderlineThickness = std::max(1, Px(Face->underline_thickness));
    // FreeType's position is the middle of the line, negative below the baseline; half the
    // thickness is taken off to reach the top edge. At Scale 0.1, position -100 and thickness 50
    // give 10 - 5 / 2 = 8 pixels below the baseline.
    M.UnderlinePosition = std::max(1, Px(-Face->underline_position) - M.UnderlineThickness / 2);
    if (Os2 && Os2->yStrikeoutSize > 0) {
        M.StrikeOutThickness = std::max(1, Px(Os2->yStrikeoutSize));
        M.StrikeOutPosition = Px(Os2->yStrikeoutPosition) + M.StrikeOutThickness / 2;
    } else {
        M.StrikeOutThickness = M.UnderlineThickness;
        // Reads M.Ascent, so the caller must have set it before calling.
        M.StrikeOutPosition = M.Ascent / 3 + M.StrikeOutThickness / 2;
    }
}

} // namespace

// Faces closed by their users stay open for the next user of the same file and size, with
// the advance widths already measured, up to MaxIdleFaces.
using FaceKey = std::tuple<std::string, int, std::int32_t>; // path, index, height asked for

struct TFontService::Impl {
    static constexpr std::size_t MaxIdleFaces = 32;

    std::mutex Lock; // guards everything below and the creation and freeing of faces
    FT_Library Library = nullptr;
    FcConfig* Config = nullptr;
    // Holds successful matches by family, bold and italic. Height is no part of the key, since the
    // choice of file does not depend on it.
    std::map<std::tuple<std::string, bool, bool>, FaceFile> Matches;
    // A key can hold several faces, because fonts of the same file and height may be open
    // together, each with its own FT_Face.
    std::map<FaceKey, std::vector<std::unique_ptr<TSizedFont::Impl>>> Idle;
    // The sum of the vector sizes in Idle; Open and Release must change both together.
    std::size_t IdleCount = 0;

    ~Impl();
    bool Match(const TFontSpec& Spec, FaceFile& File);
    std::unique_ptr<TSizedFont::Impl> NewFace(const FaceFile& File, std::int32_t Height);
    void Release(std::unique_ptr<TSizedFont::Impl> Face);
};

struct TSizedFont::Impl {
    // The face returns through this reference, so the service must outlive its fonts.
    TFontService::Impl& Service;
    FaceKey Key;
    FT_Face Face = nullptr;
    std::string FamilyName;
    std::string FilePath;
    int FileIndex = 0;
    TFontMetrics Metrics;
    std::unordered_map<char32_t, std::int32_t> Advances;
    std::unordered_map<char32_t, TGlyph> Glyphs;

    // Takes ownership of AFace. FilePath and FileIndex read the member Key, not the moved-from
    // AKey, so Key must stay declared before them.
    Impl(TFontService::Impl& AService, FaceKey AKey, FT_Face AFace, std::string AFamilyName,
         const TFontMetrics& AMetrics)
        : Service(AService), Key(std::move(AKey)), Face(AFace), FamilyName(std::move(AFamilyName)),
          FilePath(std::get<0>(Key)), FileIndex(std::get<1>(Key)), Metrics(AMetrics) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // Runs with the service's lock held.
    ~Impl() { FT_Done_Face(Face); }

    // Advances come in 1/64 pixel and are rounded to whole pixels: 602 gives (602 + 32) >> 6 = 9,
    // 608 gives 10. A character that fails to load is cached with width 0 and not tried again.
    std::int32_t Advance(char32_t C) {
        auto It = Advances.find(C);
        if (It != Advances.end())
            return It->second;
        std::int32_t Width = 0;
        if (FT_Load_Char(Face, C, FT_LOAD_DEFAULT) == 0)
            Width = static_cast<std::int32_t>((Face->glyph->advance.x + 32) >> 6);
        Advances.emplace(C, Width);
        return Width;
    }
};

// References into an unordered_map survive later insertions, so the result stays valid while the
// font is open.
const TGlyph& TSizedFont::Glyph(char32_t C) {
    auto It = FImpl->Glyphs.find(C);
    if (It != FImpl->Glyphs.end())
        return It->second;
    return FImpl->Glyphs.emplace(C, RenderGlyph(C)).first->second;
}

// Each test in the chain needs the one before it, and a failure returns the glyph as constructed,
// which Glyph then caches too. The size test drops the fraction of the 26.6 metrics and adds 2 for
// partly covered edges: a width of 650 counts as 10 + 2 = 12 columns.
TGlyph TSizedFont::RenderGlyph(char32_t C) {
    TGlyph G;
    FT_Face Face = FImpl->Face;
    // Outlines are measured before rendering: a glyph larger than a bitmap may be stays empty.
    if (FT_Load_Char(Face, C, FT_LOAD_TARGET_NORMAL) == 0 &&
        TBitmap32::SizeAllowed((Face->glyph->metrics.width >> 6) + 2, (Face->glyph->metrics.height >> 6) + 2) &&
        FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL) == 0 &&
        Face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        // This bitmap belongs to the face's glyph slot and is overwritten by the next load, so its
        // pixels are copied out.
        const FT_Bitmap& Bits = Face->glyph->bitmap;
        G.Left = Face->glyph->bitmap_left;
        G.Top = Face->glyph->bitmap_top;
        G.Width = static_cast<std::int32_t>(Bits.width);
        G.Rows = static_cast<std::int32_t>(Bits.rows);
        G.Advance = static_cast<std::int32_t>((Face->glyph->advance.x + 32) >> 6);
        G.Coverage.resize(static_cast<std::size_t>(G.Width) * G.Rows);
        // Source rows lie pitch bytes apart, while Coverage is packed. With width 5 and pitch 8,
        // row 2 is read at 16 and written at 10.
        for (std::int32_t Y = 0; Y < G.Rows; ++Y)
            std::copy_n(Bits.buffer + static_cast<std::ptrdiff_t>(Y) * Bits.pitch, G.Width,
                        G.Coverage.data() + static_cast<std::size_t>(Y) * G.Width);
    }
    return G;
}

// The three parts add up to the advance: Left 1, Width 7 and advance 9 give 1, 7, 1. The last part
// is negative when the ink reaches past the advance. The advance comes from its own cache, so a
// glyph that could not be rendered still has one.
TABC TSizedFont::AbcWidths(char32_t C) {
    const TGlyph& G = Glyph(C);
    const std::int32_t Advance = this->Advance(C);
    if (G.Width == 0)
        return {0, 0, Advance};
    return {G.Left, static_cast<std::uint32_t>(G.Width), Advance - G.Left - G.Width};
}

TSizedFont::TSizedFont(std::unique_ptr<Impl> State) : FImpl(std::move(State)) {}
// The service is looked up before FImpl is moved into the argument, an order C++17 guarantees.
// Release takes the service's lock, so a font must not be destroyed by a thread already holding
// it.
TSizedFont::~TSizedFont() { FImpl->Service.Release(std::move(FImpl)); }
const TFontMetrics& TSizedFont::Metrics() const { return FImpl->Metrics; }
const std::string& TSizedFont::FamilyName() const { return FImpl->FamilyName; }

const std::string& TSizedFont::FilePath() const { return FImpl->FilePath; }
int TSizedFont::FileIndex() const { return FImpl->FileIndex; }
std::int32_t TSizedFont::Advance(char32_t C) { return FImpl->Advance(C); }

std::int32_t TSizedFont::TextWidth(std::u16string_view Text) {
    std::int32_t Width = 0;
    std::size_t I = 0;
    while (I < Text.size())
        Width += FImpl->Advance(detail::ReadUtf16Char(Text, I));
    return Width;
}

TFontService::Impl::~Impl() {
    std::lock_guard Guard(Lock);
    // Idle faces must be closed before the library, because FT_Done_FreeType frees the faces still
    // open and their destructors would then free them again.
    Idle.clear();
    if (Config)
        FcConfigDestroy(Config);
    if (Library)
        FT_Done_FreeType(Library);
}

bool TFontService::Impl::Match(const TFontSpec& Spec, FaceFile& File) {
    const auto Key = std::make_tuple(Spec.Family, Spec.Bold, Spec.Italic);
    if (auto It = Matches.find(Key); It != Matches.end()) {
        File = It->second;
        return true;
    }
    FcPattern* Pattern = FcPatternCreate();
    if (!Pattern)
        return false;
    FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Spec.Family.c_str()));
    FcPatternAddInteger(Pattern, FC_WEIGHT, Spec.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(Pattern, FC_SLANT, Spec.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(Pattern, FC_SCALABLE, FcTrue);
    // Fontconfig requires both substitutions before FcFontMatch; they apply the configured aliases
    // and fill in unset properties. The match is the closest face, so an unknown family normally
    // yields a substitute.
    FcConfigSubstitute(Config, Pattern, FcMatchPattern);
    FcDefaultSubstitute(Pattern);
    FcResult Result = FcResultNoMatch;
    FcPattern* Found = FcFontMatch(Config, Pattern, &Result);
    FcPatternDestroy(Pattern);
    if (!Found)
        return false;
    FcChar8* Path = nullptr;
    FcChar8* Family = nullptr;
    int Index = 0;
    const bool Ok = FcPatternGetString(Found, FC_FILE, 0, &Path) == FcResultMatch;
    if (Ok) {
        // The strings belong to Found, so they are copied before it is destroyed.
        File.Path = reinterpret_cast<const char*>(Path);
        if (FcPatternGetInteger(Found, FC_INDEX, 0, &Index) == FcResultMatch)
            File.Index = Index;
        if (FcPatternGetString(Found, FC_FAMILY, 0, &Family) == FcResultMatch)
            File.Family = reinterpret_cast<const char*>(Family);
        Matches.emplace(Key, File);
    }
    FcPatternDestroy(Found);
    return Ok;
}

// Runs with the lock held. A negative height is the em size, a positive one the cell height, zero
// the default em. For 1000 units, ascent 900 and descent 300, both -20 and 24 give em 20, height
// 24, ascent 18 and descent 6.
std::unique_ptr<TSizedFont::Impl> TFontService::Impl::NewFace(const FaceFile& File, std::int32_t Height) {
    FT_Face Face = nullptr;
    if (FT_New_Face(Library, File.Path.c_str(), File.Index, &Face) != 0)
        return nullptr;
    double Ascent = 0, Descent = 0;
    DesignExtent(Face, Ascent, Descent);
    // A face without an em size would otherwise cause a division by zero below.
    const double Units = Face->units_per_EM > 0 ? Face->units_per_EM : 2048;
    double Em = DefaultEmPixels;
    if (Height < 0)
        Em = -static_cast<double>(Height);
    else if (Height > 0 && Ascent + Descent > 0)
        Em = Height * Units / (Ascent + Descent);
    TFontMetrics M;
    Em = std::clamp(Em, 1.0, MaxEmPixels);
    M.EmPixels = static_cast<std::int32_t>(std::lround(Em));
    // A cell height asked for is the height given.
    M.Height = Height > 0 && Em < MaxEmPixels ? Height
                                              : static_cast<std::int32_t>(std::lround((Ascent + Descent) * Em / Units));
    M.Ascent = static_cast<std::int32_t>(std::lround(Ascent * Em / Units));
    // Taken as the remainder so that ascent and descent add up to the height; rounding 18.5 and
    // 5.5 separately would give 25 instead of 24.
    M.Descent = M.Height - M.Ascent;
    if (FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(M.EmPixels)) != 0) {
        // No Impl owns the face yet, so it is closed by hand.
        FT_Done_Face(Face);
        return nullptr;
    }
    LineMetrics(Face, Em / Units, M);
    return std::make_unique<TSizedFont::Impl>(*this, FaceKey{File.Path, File.Index, Height}, Face, File.Family, M);
}

void TFontService::Impl::Release(std::unique_ptr<TSizedFont::Impl> Face) {
    std::lock_guard Guard(Lock);
    if (IdleCount >= MaxIdleFaces) {
        // Freed here explicitly, since the parameter may be destroyed only after Guard has
        // released the lock.
        Face.reset();
        return;
    }
    ++IdleCount;
    Idle[Face->Key].push_back(std::move(Face));
}

TFontService::TFontService() : FImpl(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&FImpl->Library) != 0)
        FImpl->Library = nullptr;
    FImpl->Config = FcInitLoadConfigAndFonts();
}

TFontService::~TFontService() = default;

std::unique_ptr<TSizedFont> TFontService::Open(const TFontSpec& Spec) {
    std::lock_guard Guard(FImpl->Lock);
    if (!FImpl->Library || !FImpl->Config)
        return nullptr;
    FaceFile File;
    if (!FImpl->Match(Spec, File))
        return nullptr;
    auto It = FImpl->Idle.find(FaceKey{File.Path, File.Index, Spec.Height});
    // Vectors emptied by earlier calls stay in the map, so finding the key is not enough.
    if (It != FImpl->Idle.end() && !It->second.empty()) {
        auto Face = std::move(It->second.back());
        It->second.pop_back();
        --FImpl->IdleCount;
        return std::make_unique<TSizedFont>(std::move(Face));
    }
    auto Face = FImpl->NewFace(File, Spec.Height);
    return Face ? std::make_unique<TSizedFont>(std::move(Face)) : nullptr;
}

TFontService& FontService() {
    static TFontService Service;
    return Service;
}

} // namespace canvas
