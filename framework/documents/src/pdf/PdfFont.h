// TrueType font metrics and font files for the PDF writer, taken from the canvas font service:
// one TPdfFont per font name and style, measured at a 1000-point em on a 96 dpi screen, held by
// the process-wide font manager until the process ends. The manager loads a font under its lock
// the first time any thread asks for it; a loaded font is only read (its encoded file is made
// once, on first use, and then only read too), so any thread may use it.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace ombrel {

// Rounded to the nearest integer, halves to even. rint rounds as nearbyint does but without
// saving and restoring the floating-point environment, which made measuring text slow.
inline std::int32_t RoundEven(long double Value) { return static_cast<std::int32_t>(std::rint(Value)); }

class TPdfFont {
public:
    std::uint8_t FFirstChar = 32;
    std::uint8_t FLastChar = 255;
    // 2 for a face with a symbol character map, else 0.
    std::uint8_t FCharset = 0;
    // Ascent and descent in PDF glyph units (pixels x the manager's scale).
    long double FAscent = 0;
    long double FDescent = 0;
    // Tenths of a degree.
    std::int32_t FItalicAngle = 0;
    std::int32_t FUnderscoreSize = 0;
    std::int32_t FUnderscorePosition = 0;
    // The face may be embedded: TrueType outlines in a single-face file, not restricted.
    bool FEmbedded = false;
    // The face file (read only for a face that may be embedded).
    std::string FFontData;
    std::string FFontName;
    std::int32_t FFontSize = 1000;
    std::int32_t FFontStyle = 0;
    // Ascent + descent in pixels.
    std::int32_t FTextHeight = 0;
    // Advance widths in pixels of the Windows-1252 codes 0 to 255.
    std::int32_t FCharWidths[256] = {};

    // The widths array's text for FFirstChar to FLastChar in PDF glyph units, 16 to a line.
    std::string GetWidthData() const;
    // The character a Windows-1252 code draws: through the symbol range for a symbol face.
    char32_t CharacterOf(unsigned char Code) const;
};

class TPdfFontManager {
public:
    TPdfFontManager();
    // The font of that name and style bits (1 bold, 2 italic), loaded on first use. A font the
    // font service cannot give keeps zero metrics. The reference stays valid for the process.
    const TPdfFont& GetFont(std::string_view Name, std::int32_t Style);

    static std::string MakeFontID(std::string_view Name, std::int32_t Style);
    // -(Size x 72 / screen pixels per inch), rounded.
    std::int32_t SizeToPdfSize(std::int32_t Size) const;
    long double Scale() const { return FScale; }
    std::int32_t XResolution() const { return FXResolution; }
    std::int32_t YResolution() const { return FYResolution; }

    // Pixel measurements at the 1000-point em.
    static std::int32_t TextWidth(const TPdfFont& Font, std::string_view Text);
    std::int32_t TextAscent(const TPdfFont& Font) const;
    // The number of leading bytes whose widths fit Width.
    static std::size_t TextFit(const TPdfFont& Font, std::string_view Text, long double Width);

private:
    std::unique_ptr<TPdfFont> LoadFont(std::string_view Name, std::int32_t Style) const;

    std::mutex FLock; // guards FFonts while a font is looked up or loaded
    std::map<std::string, std::unique_ptr<TPdfFont>, std::less<>> FFonts;
    std::int32_t FXResolution = 96;
    std::int32_t FYResolution = 96;
    long double FScale;
};

// The process-wide font manager, made on first use.
TPdfFontManager& PdfFontManager();

} // namespace ombrel
