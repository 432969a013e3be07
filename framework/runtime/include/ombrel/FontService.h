#pragma once
// Text measurement with the installed fonts: fontconfig chooses the face for a family name and
// style (metric-compatible substitutes stand in for the usual desktop families), FreeType
// scales it and gives line metrics and advance widths in pixels. Used for text heights and by
// the document renderer.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ombrel {

// A font asked for: Height in pixels as a font height field holds it: negative for the
// character (em) height, positive for the cell height (ascent plus descent), 0 for the
// default (an em of 16 pixels).
struct TFontSpec {
    std::string Family;
    std::int32_t Height = 0;
    bool Bold = false;
    bool Italic = false;
};

// Line metrics in whole pixels; Height = Ascent + Descent.
struct TFontMetrics {
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;
    std::int32_t Height = 0;
    std::int32_t EmPixels = 0;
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
    // Sum of the advance widths of the characters of a UTF-8 text (no kerning); bad
    // sequences count as U+FFFD.
    std::int32_t TextWidth(std::string_view Utf8);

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

} // namespace ombrel
