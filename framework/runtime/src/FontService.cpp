// The font service: faces matched by fontconfig, scaled and measured by FreeType.

#include <ombrel/FontService.h>

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include "Utf8.h"

namespace ombrel {
namespace {

constexpr std::int32_t DefaultEmPixels = 16;
constexpr char32_t ReplacementChar = 0xFFFD;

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
        Descent = -Face->descender;
    }
}

} // namespace

struct TFontService::Impl {
    std::mutex Lock; // guards the library, the configuration and the match cache
    FT_Library Library = nullptr;
    FcConfig* Config = nullptr;
    std::map<std::tuple<std::string, bool, bool>, FaceFile> Matches;

    bool Match(const TFontSpec& Spec, FaceFile& File);
};

struct TSizedFont::Impl {
    TFontService::Impl& Service;
    FT_Face Face = nullptr;
    std::string FamilyName;
    TFontMetrics Metrics;
    std::unordered_map<char32_t, std::int32_t> Advances;

    Impl(TFontService::Impl& AService, FT_Face AFace, std::string AFamilyName, const TFontMetrics& AMetrics)
        : Service(AService), Face(AFace), FamilyName(std::move(AFamilyName)), Metrics(AMetrics) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        std::lock_guard Guard(Service.Lock);
        FT_Done_Face(Face);
    }

    std::int32_t Advance(char32_t C) {
        auto It = Advances.find(C);
        if (It != Advances.end()) return It->second;
        std::int32_t Width = 0;
        if (FT_Load_Char(Face, C, FT_LOAD_DEFAULT) == 0)
            Width = static_cast<std::int32_t>((Face->glyph->advance.x + 32) >> 6);
        Advances.emplace(C, Width);
        return Width;
    }
};

TSizedFont::TSizedFont(std::unique_ptr<Impl> State) : FImpl(std::move(State)) {}
TSizedFont::~TSizedFont() = default;
const TFontMetrics& TSizedFont::Metrics() const { return FImpl->Metrics; }
const std::string& TSizedFont::FamilyName() const { return FImpl->FamilyName; }

std::int32_t TSizedFont::TextWidth(std::string_view Utf8) {
    std::int32_t Width = 0;
    std::size_t I = 0;
    while (I < Utf8.size()) {
        char32_t C = detail::ReadUtf8Char(Utf8, I);
        Width += FImpl->Advance(C == detail::BadSequence ? ReplacementChar : C);
    }
    return Width;
}

bool TFontService::Impl::Match(const TFontSpec& Spec, FaceFile& File) {
    const auto Key = std::make_tuple(Spec.Family, Spec.Bold, Spec.Italic);
    if (auto It = Matches.find(Key); It != Matches.end()) {
        File = It->second;
        return true;
    }
    FcPattern* Pattern = FcPatternCreate();
    if (!Pattern) return false;
    FcPatternAddString(Pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Spec.Family.c_str()));
    FcPatternAddInteger(Pattern, FC_WEIGHT, Spec.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(Pattern, FC_SLANT, Spec.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(Pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(Config, Pattern, FcMatchPattern);
    FcDefaultSubstitute(Pattern);
    FcResult Result = FcResultNoMatch;
    FcPattern* Found = FcFontMatch(Config, Pattern, &Result);
    FcPatternDestroy(Pattern);
    if (!Found) return false;
    FcChar8* Path = nullptr;
    FcChar8* Family = nullptr;
    int Index = 0;
    const bool Ok = FcPatternGetString(Found, FC_FILE, 0, &Path) == FcResultMatch;
    if (Ok) {
        File.Path = reinterpret_cast<const char*>(Path);
        if (FcPatternGetInteger(Found, FC_INDEX, 0, &Index) == FcResultMatch) File.Index = Index;
        if (FcPatternGetString(Found, FC_FAMILY, 0, &Family) == FcResultMatch)
            File.Family = reinterpret_cast<const char*>(Family);
        Matches.emplace(Key, File);
    }
    FcPatternDestroy(Found);
    return Ok;
}

TFontService::TFontService() : FImpl(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&FImpl->Library) != 0) FImpl->Library = nullptr;
    FImpl->Config = FcInitLoadConfigAndFonts();
}

TFontService::~TFontService() {
    if (FImpl->Config) FcConfigDestroy(FImpl->Config);
    if (FImpl->Library) FT_Done_FreeType(FImpl->Library);
}

std::unique_ptr<TSizedFont> TFontService::Open(const TFontSpec& Spec) {
    std::lock_guard Guard(FImpl->Lock);
    if (!FImpl->Library || !FImpl->Config) return nullptr;
    FaceFile File;
    if (!FImpl->Match(Spec, File)) return nullptr;
    FT_Face Face = nullptr;
    if (FT_New_Face(FImpl->Library, File.Path.c_str(), File.Index, &Face) != 0) return nullptr;

    double Ascent = 0, Descent = 0;
    DesignExtent(Face, Ascent, Descent);
    const double Units = Face->units_per_EM > 0 ? Face->units_per_EM : 2048;
    double Em = DefaultEmPixels;
    if (Spec.Height < 0)
        Em = -static_cast<double>(Spec.Height);
    else if (Spec.Height > 0 && Ascent + Descent > 0)
        Em = Spec.Height * Units / (Ascent + Descent);
    TFontMetrics M;
    M.EmPixels = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(Em)));
    // A cell height asked for is the height given.
    M.Height = Spec.Height > 0 ? Spec.Height : static_cast<std::int32_t>(std::lround((Ascent + Descent) * Em / Units));
    M.Ascent = static_cast<std::int32_t>(std::lround(Ascent * Em / Units));
    M.Descent = M.Height - M.Ascent;
    if (FT_Set_Pixel_Sizes(Face, 0, static_cast<FT_UInt>(M.EmPixels)) != 0) {
        FT_Done_Face(Face);
        return nullptr;
    }
    return std::make_unique<TSizedFont>(std::make_unique<TSizedFont::Impl>(*FImpl, Face, File.Family, M));
}

TFontService& FontService() {
    static TFontService Service;
    return Service;
}

} // namespace ombrel
