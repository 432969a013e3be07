#pragma once
// The installed fonts: fontconfig chooses the face for a family name and style (metric-compatible
// substitutes stand in for the usual desktop families), FreeType scales it and gives line metrics
// and advance widths in pixels. Used by the canvas's text, the runtime's text heights and the
// document renderer. The service is process-wide and shared under its lock; a sized font belongs
// to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace canvas {

// A font asked for: Height in pixels as a font height field holds it: negative for the
// character (em) height, positive for the cell height (ascent plus descent), 0 for the
// default (an em of 16 pixels).
struct TFontSpec {
    std::string Family;
    std::int32_t Height = 0;
    bool Bold = false;
    bool Italic = false;
};

// Line metrics in whole pixels; Height = Ascent + Descent. Underline and strike-out lines: the
// underline's top below the baseline, the strike-out's top above it, and their thicknesses
// (at least 1). Outline: a scalable face (counted as TrueType).
struct TFontMetrics {
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;
    std::int32_t Height = 0;
    std::int32_t EmPixels = 0;
    std::int32_t AveCharWidth = 0;
    std::int32_t MaxCharWidth = 0;
    std::int32_t UnderlinePosition = 0;
    std::int32_t UnderlineThickness = 1;
    std::int32_t StrikeOutPosition = 0;
    std::int32_t StrikeOutThickness = 1;
    bool Outline = false;
    bool FixedPitch = false;
};

// One character drawn: grey coverage (0 to 255) of Width x Rows pixels, row by row, placed Left
// pixels right of the pen and with its top row Top pixels above the baseline.
struct TGlyph {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Rows = 0;
    std::int32_t Advance = 0;
    std::vector<std::uint8_t> Coverage;
};

// A character's widths: A before the black part, B the black part, C after it (A + B + C is
// the advance).
struct TABC {
    std::int32_t A = 0;
    std::uint32_t B = 0;
    std::int32_t C = 0;
};

class TFontService;

// One face at one pixel size. Use it from one thread at a time; several may be open at once.
// Closing it hands it back to the service for the next user of the same face and size; close
// it before the process ends.
class TSizedFont {
public:
    struct Impl;
    explicit TSizedFont(std::unique_ptr<Impl> State);
    ~TSizedFont();
    TSizedFont(const TSizedFont&) = delete;
    TSizedFont& operator=(const TSizedFont&) = delete;

    const TFontMetrics& Metrics() const;
    // The family of the face used (the substitute's name where one stands in).
    const std::string& FamilyName() const;
    // The file of the face used (path and face index in it), for embedding it elsewhere.
    const std::string& FilePath() const;
    int FileIndex() const;
    // The advance width of one character in whole pixels; 0 for one the face cannot load.
    std::int32_t Advance(char32_t C);
    // Sum of the advance widths of a UTF-16 text (no kerning); a lone surrogate counts as U+FFFD.
    std::int32_t TextWidth(std::u16string_view Text);
    // The character drawn with FreeType's grey anti-aliasing, made on first use and kept while
    // the font is; the reference stays valid until the font is closed. A character the face
    // cannot load is empty with advance 0.
    const TGlyph& Glyph(char32_t C);
    // The same character drawn without keeping it, for callers that keep what they make of it
    // (such as a renderer drawing at a multiple of its size and caching the result).
    TGlyph RenderGlyph(char32_t C);
    TABC AbcWidths(char32_t C);

private:
    std::unique_ptr<Impl> FImpl;
};

class TFontService {
public:
    TFontService();
    ~TFontService();
    TFontService(const TFontService&) = delete;
    TFontService& operator=(const TFontService&) = delete;

    // The face fontconfig matches to the requested font, sized; null when no font can be loaded.
    // Thread-safe.
    std::unique_ptr<TSizedFont> Open(const TFontSpec& Spec);

    struct Impl;

private:
    std::unique_ptr<Impl> FImpl;
};

// The process-wide font service, created on first use.
TFontService& FontService();

} // namespace canvas
