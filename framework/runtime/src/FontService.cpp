// The font service: faces matched by fontconfig, scaled and measured by FreeType.

#include <ombrel/FontService.h>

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

#include "Utf8.h"

namespace ombrel {
namespace {

// Used when the height asked for is 0, or when a cell height cannot be converted because the face
// reports no extent.
constexpr std::int32_t DefaultEmPixels = 16;
constexpr double MaxEmPixels = 16384; // FreeType sizes stay below 65536 pixels
constexpr char32_t ReplacementChar = 0xFFFD;

struct FaceFile {
    std::string Path;
    int Index = 0;
    std::string Family;
};

// Ascent and descent in font units as the desktop's text metrics take them: the Windows
// metrics of the OS/2 table when present, else the face's own.
void DesignExtent(FT_Face Face, double& Ascent, double& Descent) {
    // FreeType gives null here for a face without an OS/2 table, such as a non-SFNT format; the
    // fallback below then applies.
    const auto* Os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(Face, FT_SFNT_OS2));
    if (Os2 && Os2->usWinAscent + Os2->usWinDescent > 0) {
        Ascent = Os2->usWinAscent;
        Descent = Os2->usWinDescent;
    } else {
        Ascent = Face->ascender;
        // FreeType counts the descender as negative below the baseline, so it is negated to make
        // both results positive distances.
        Descent = -Face->descender;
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
    // Keyed by family, bold and italic but not by height, since one file serves all sizes. Failed
    // matches are not kept, so the next request asks fontconfig again.
    std::map<std::tuple<std::string, bool, bool>, FaceFile> Matches;
    std::map<FaceKey, std::vector<std::unique_ptr<TSizedFont::Impl>>> Idle;
    // Equals the number of faces over all the vectors in Idle; Open and Release must change both
    // together under Lock.
    std::size_t IdleCount = 0;

    ~Impl();
    bool Match(const TFontSpec& Spec, FaceFile& File);
    std::unique_ptr<TSizedFont::Impl> NewFace(const FaceFile& File, std::int32_t Height);
    void Release(std::unique_ptr<TSizedFont::Impl> Face);
};

// One open face at one pixel size. It moves between a TSizedFont and the Idle pool, owned by one
// of them at a time, and refers back to the service, which must outlive it.
struct TSizedFont::Impl {
    TFontService::Impl& Service;
    FaceKey Key;
    FT_Face Face = nullptr;
    std::string FamilyName;
    TFontMetrics Metrics;
    std::unordered_map<char32_t, std::int32_t> Advances;

    Impl(TFontService::Impl& AService, FaceKey AKey, FT_Face AFace, std::string AFamilyName,
         const TFontMetrics& AMetrics)
        : Service(AService), Key(std::move(AKey)), Face(AFace), FamilyName(std::move(AFamilyName)), Metrics(AMetrics) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // Runs with the service's lock held.
    ~Impl() { FT_Done_Face(Face); }

    // Measures a character once and keeps the result; a glyph that fails to load counts as 0 and
    // is not tried again. FreeType advances are in 1/64 pixel: 544 (8.5 pixels) plus 32, shifted
    // by 6, gives 9, while 543 gives 8.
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

TSizedFont::TSizedFont(std::unique_ptr<Impl> State) : FImpl(std::move(State)) {}
TSizedFont::~TSizedFont() { FImpl->Service.Release(std::move(FImpl)); }
const TFontMetrics& TSizedFont::Metrics() const { return FImpl->Metrics; }
const std::string& TSizedFont::FamilyName() const { return FImpl->FamilyName; }

// Adds up whole-pixel advances without kerning. A malformed sequence is measured as U+FFFD.
std::int32_t TSizedFont::TextWidth(std::string_view Utf8) {
    std::int32_t Width = 0;
    std::size_t I = 0;
    while (I < Utf8.size()) {
        char32_t C = detail::ReadUtf8Char(Utf8, I);
        Width += FImpl->Advance(C == detail::BadSequence ? ReplacementChar : C);
    }
    return Width;
}

TFontService::Impl::~Impl() {
    std::lock_guard Guard(Lock);
    // Idle faces must close before FT_Done_FreeType, which frees the library's remaining faces;
    // left to member destruction, they would be closed a second time.
    Idle.clear();
    if (Config)
        FcConfigDestroy(Config);
    if (Library)
        FT_Done_FreeType(Library);
}

// Finds the font file for a family and style, and leaves File unchanged when it fails. Fontconfig
// picks the nearest font, so an unknown family normally still yields a file.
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
    // FcFontMatch expects both substitutions first: the configuration's aliases and rules, then
    // defaults for what the pattern leaves open.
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
        // Path and Family point into Found, so they are copied before it is destroyed.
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

// A negative Height asks for an em size, a positive one for a cell height, 0 for the default. With
// 2048 units per em, ascent 1854 and descent 434, Height 20 gives an em of 17.9, so EmPixels 18,
// Ascent 16 and Descent 4; Height -16 gives a cell of 18, Ascent 14 and Descent 4.
std::unique_ptr<TSizedFont::Impl> TFontService::Impl::NewFace(const FaceFile& File, std::int32_t Height) {
    FT_Face Face = nullptr;
    if (FT_New_Face(Library, File.Path.c_str(), File.Index, &Face) != 0)
        return nullptr;
    double Ascent = 0, Descent = 0;
    DesignExtent(Face, Ascent, Descent);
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
    // Taken as the remainder rather than rounded by itself, so that Ascent and Descent add up to
    // Height exactly.
    M.Descent = M.Height - M.Ascent;
    if (FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(M.EmPixels)) != 0) {
        FT_Done_Face(Face);
        return nullptr;
    }
    // The key holds the height asked for, not the resulting one, because Open looks faces up by
    // the request.
    return std::make_unique<TSizedFont::Impl>(*this, FaceKey{File.Path, File.Index, Height}, Face, File.Family, M);
}

void TFontService::Impl::Release(std::unique_ptr<TSizedFont::Impl> Face) {
    std::lock_guard Guard(Lock);
    if (IdleCount >= MaxIdleFaces) {
        // Closed here while Guard still holds the lock; the parameter itself would be destroyed
        // only after Guard is gone. A full pool turns away the newcomer and keeps the faces it
        // has.
        Face.reset();
        return;
    }
    ++IdleCount;
    Idle[Face->Key].push_back(std::move(Face));
}

TFontService::TFontService() : FImpl(std::make_unique<Impl>()) {
    // A failure here or in loading the configuration raises nothing; Open then returns null for
    // each request.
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
    // Looked up by the matched file, so different family names that lead to the same file share
    // idle faces. Emptied vectors stay in the map, hence the second test.
    auto It = FImpl->Idle.find(FaceKey{File.Path, File.Index, Spec.Height});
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

} // namespace ombrel
