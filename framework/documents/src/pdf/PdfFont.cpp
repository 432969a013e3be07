/*
 * Loads and measures fonts for the PDF writer. GetFont looks a font up by name and style and has
 * LoadFont measure it once through the font service, in pixels at a 1000-point em. The measuring
 * functions then only add up the stored widths, and the manager's scale turns pixels into PDF
 * glyph units. CharacterOf links character codes to the face's characters, both for the widths and
 * for the embedded subset.
 */
#include "PdfFont.h"

#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeText.h>
#include "PdfEncoding.h"

#include <canvas/FontService.h>

#include <array>
#include <cmath>

namespace ombrel {

namespace {

// Unicode characters of the Windows-1252 codes; codes without one keep their own value.
const std::array<char32_t, 256>& Windows1252Characters() {
    static const std::array<char32_t, 256> Table = [] {
        std::array<char32_t, 256> T{};
        for (int Code = 0; Code < 256; ++Code) {
            // A "?" returned for any other code means the conversion failed, so that code keeps
            // its own value; 0x80 gives the euro sign, U+20AC.
            const std::u16string W = AnsiToWideString(std::string(1, static_cast<char>(Code)), 1252);
            T[Code] = W.size() == 1 && !(W[0] == u'?' && Code != '?') ? W[0] : static_cast<char32_t>(Code);
        }
        return T;
    }();
    return Table;
}

// Multiply and divide rounding half away from zero, as the system's MulDiv does.
std::int32_t MulDiv(std::int32_t Number, std::int32_t Numerator, std::int32_t Denominator) {
    return static_cast<std::int32_t>(
        std::llround(static_cast<long double>(Number) * Numerator / static_cast<long double>(Denominator)));
}

} // namespace

std::string TPdfFont::GetWidthData() const {
    const long double Scale = PdfFontManager().Scale();
    std::string Text;
    int Count = 0;
    // Code is an int because an 8-bit counter could never pass an FLastChar of 255. With the scale
    // 72 / 96 = 0.75, a width of 741 pixels is written as 556.
    for (int Code = FFirstChar; Code <= FLastChar; ++Code) {
        Text += std::to_string(RoundEven(Scale * FCharWidths[Code]));
        Text += ' ';
        if (++Count % 16 == 0)
            Text += "\r\n";
    }
    return Text;
}

char32_t TPdfFont::CharacterOf(unsigned char Code) const {
    // Symbol faces keep their characters from U+F000 up, so code 0x41 becomes U+F041.
    return FCharset != 0 ? 0xF000 + static_cast<char32_t>(Code) : Windows1252Characters()[Code];
}

TPdfFontManager::TPdfFontManager() : FScale(72.0L / FXResolution) {}

std::string TPdfFontManager::MakeFontID(std::string_view Name, std::int32_t Style) {
    std::string Id(Name);
    const bool Bold = Style & 1, Italic = Style & 2;
    if (Bold && Italic)
        Id += ",BoldItalic";
    else if (Bold)
        Id += ",Bold";
    else if (Italic)
        Id += ",Italic";
    return Id;
}

// At 96 pixels per inch a Size of -16 gives 12.
std::int32_t TPdfFontManager::SizeToPdfSize(std::int32_t Size) const { return -MulDiv(Size, 72, FYResolution); }

const TPdfFont& TPdfFontManager::GetFont(std::string_view Name, std::int32_t Style) {
    // Lower case makes "Arial" and "ARIAL" share one entry.
    const std::string Key = LowerCase(MakeFontID(Name, Style));
    // Held during loading too, so two threads cannot load the same font twice. LoadFont must
    // therefore not call GetFont.
    std::lock_guard Guard(FLock);
    auto It = FFonts.find(Key);
    if (It == FFonts.end())
        It = FFonts.emplace(Key, LoadFont(Name, Style)).first;
    return *It->second;
}

std::unique_ptr<TPdfFont> TPdfFontManager::LoadFont(std::string_view Name, std::int32_t Style) const {
    auto Font = std::make_unique<TPdfFont>();
    Font->FFontName = std::string(Name);
    Font->FFontStyle = Style;
    canvas::TFontSpec Spec;
    Spec.Family = std::string(Name);
    // 1000 points are 1000 x 96 / 72 = 1333 pixels, which FScale brings back to about 1000 units
    // per em.
    Spec.Height = -MulDiv(1000, FYResolution, 72);
    Spec.Bold = Style & 1;
    Spec.Italic = Style & 2;
    auto Sized = canvas::FontService().Open(Spec);
    // The empty font is stored like any other, so a font that could not be opened is not tried
    // again.
    if (!Sized)
        return Font;
    const canvas::TFontMetrics& M = Sized->Metrics();
    const canvas::TFaceFileInfo Info = Sized->FaceFileInfo();
    // Must be set before the widths are read below, since CharacterOf depends on it.
    Font->FCharset = Info.SymbolCharMap ? 2 : 0;
    Font->FAscent = M.Ascent * FScale;
    Font->FDescent = M.Descent * FScale;
    Font->FTextHeight = M.Height;
    Font->FItalicAngle = Info.ItalicAngle;
    Font->FUnderscoreSize = M.UnderlineThickness;
    Font->FUnderscorePosition = -M.UnderlinePosition;
    Font->FEmbedded = Info.Embeddable && Info.TrueTypeOutlines;
    if (Font->FEmbedded)
        Font->FFontData = Sized->FileBytes();
    for (int Code = 0; Code < 256; ++Code)
        Font->FCharWidths[Code] = Sized->Advance(Font->CharacterOf(static_cast<unsigned char>(Code)));
    return Font;
}

std::int32_t TPdfFontManager::TextWidth(const TPdfFont& Font, std::string_view Text) {
    std::int32_t Width = 0;
    for (unsigned char c : Text)
        Width += Font.FCharWidths[c];
    return Width;
}

// Undoes the scaling of FAscent, giving pixels like the other measurements.
std::int32_t TPdfFontManager::TextAscent(const TPdfFont& Font) const { return RoundEven(Font.FAscent / FScale); }

std::size_t TPdfFontManager::TextFit(const TPdfFont& Font, std::string_view Text, long double Width) {
    std::size_t n = 0;
    for (unsigned char c : Text) {
        Width -= Font.FCharWidths[c];
        // An exact fit still counts: with widths of 40, both 80 and 100 take two characters.
        if (Width < 0)
            break;
        ++n;
    }
    return n;
}

TPdfFontManager& PdfFontManager() {
    static TPdfFontManager Manager;
    return Manager;
}

} // namespace ombrel
