/*
 * Turns drawing calls made in page units, with Y growing downwards, into PDF content stream
 * operators that gather line by line in FContent. Coordinates pass through PdfX and PdfY, which
 * apply the document's scale and turn Y over. Shapes first ask RequireState, which writes colour
 * and line state and gives back the operator that paints the path. Images and fonts are registered
 * with the owning document, and the stream refers to them by number. The multi-line methods
 * measure with the same font metrics, cut the text into lines and hand each one to TextOut.
 */
#include <ombrel/documents/PdfPage.h>

#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/documents/PdfDoc.h>
#include "PdfFont.h"
#include "PdfImage.h"
#include <ombrel/documents/SystemGraphics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ombrel {

namespace {

// A line may end after one of these characters, which then stays on the line it ends.
bool IsBreakCharacter(char c) { return c == ' ' || c == '!' || std::strchr("*+,-./:;=?", c) != nullptr; }

} // namespace

// Keeps at most three decimals and drops trailing zeros, so 0.5 gives "0.5" and 1 gives "1". The
// format has no exponent form, which PDF numbers do not allow.
std::string FloatToPdf(long double Value) { return FormatFloat("0.###", static_cast<double>(Value)); }

// Gives three digits even for small values, so a digit that follows in the text is not read as
// part of the escape. The byte 233 gives 3, 5 and 1, that is "351".
std::string IntToOctal(std::uint8_t Byte) {
    return {static_cast<char>('0' + (Byte >> 6)), static_cast<char>('0' + ((Byte >> 3) & 7)),
            static_cast<char>('0' + (Byte & 7))};
}

std::string EscapePdfString(std::string_view Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() + 8);
    for (unsigned char c : Bytes) {
        // An unescaped parenthesis or backslash would change where the viewer sees the string end.
        if (c == '\n' || c == '\r' || c == '(' || c == ')' || c == '\\') {
            Out += '\\';
            Out += static_cast<char>(c);
        } else if (c > 'z') {
            Out += '\\';
            Out += IntToOctal(c);
        } else {
            Out += static_cast<char>(c);
        }
    }
    return Out;
}

// The bytes written are in code page 1252. Text already in that charset is only escaped; other
// text goes through wide characters first.
std::string TextToPdfText(std::string_view Text) {
    const std::string& Charset = PDFTextCharset();
    if (StringsEqual(Charset, "windows-1252") || StringsEqual(Charset, "WIN1252"))
        return EscapePdfString(Text);
    return EscapePdfString(WideToAnsiString(AnsiStringToWideString(Text, Charset, false), 1252));
}

// Red is the lowest byte of the colour and blue the third. The value 0x0080FF gives "1 0.502 0",
// since 128 / 255 rounds to 0.502.
std::string PdfColor(TColor Color) {
    const TColor Rgb = ColorToRGB(Color);
    return FloatToPdf((Rgb & 0xFF) / 255.0L) + " " + FloatToPdf(((Rgb >> 8) & 0xFF) / 255.0L) + " " +
           FloatToPdf(((Rgb >> 16) & 0xFF) / 255.0L);
}

canvas::TRect PdfRect(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height) {
    return {Left, Top, Left + Width, Top + Height};
}

TPdfPage::TPdfPage(TPdfDoc& Owner) : FOwner(Owner) {}

void TPdfPage::WriteContent(std::string Line) { FContent.push_back(std::move(Line)); }

// The pen position goes back to the origin with the content; the pen, brush and font settings stay
// as they are.
void TPdfPage::Clear() {
    FContent.clear();
    FPenPos = {};
}

std::string TPdfPage::PdfX(std::int32_t X) const { return FloatToPdf(X * FOwner.Scale()); }
// PDF measures Y from the bottom of the page. With a page height of 1000 and a scale of 0.5, Y =
// 200 becomes (1000 - 200) * 0.5 = 400. The subtraction is done in 64 bits so that an extreme Y
// cannot overflow.
std::string TPdfPage::PdfY(std::int32_t Y) const {
    return FloatToPdf(static_cast<long double>(FOwner.PageHeight() - static_cast<std::int64_t>(Y)) * FOwner.Scale());
}
std::string TPdfPage::PdfPoint(std::int32_t X, std::int32_t Y) const { return PdfX(X) + " " + PdfY(Y); }

// Gives the operands of "re": the lower left corner, hence R.Bottom, then width and height.
std::string TPdfPage::PdfRectText(const canvas::TRect& R) const {
    return PdfPoint(R.Left, R.Bottom) + " " + FloatToPdf(static_cast<long double>(R.Right - R.Left) * FOwner.Scale()) +
           " " + FloatToPdf(static_cast<long double>(R.Bottom - R.Top) * FOwner.Scale());
}

// Writes the state for the brush, the pen or both, as States asks, and sets Operator to "f"
// (fill), "S" (stroke) or "B" (both). When it returns false, nothing would be painted and callers
// must not write a path, as Operator is empty.
bool TPdfPage::RequireState(std::uint32_t States, std::string& Operator) {
    bool Result = false;
    Operator.clear();
    if ((States & psBrushValid) && BrushStyle != 1) {
        WriteContent(PdfColor(BrushColor) + " rg");
        Operator = "f";
        Result = true;
    }
    if ((States & psPenValid) && PenStyle != 5 && PenWidth > 0) {
        WriteContent(PdfColor(PenColor) + " RG");
        // The dash pattern stays in the graphics state until it is changed, so a solid pen has to
        // reset it. Every style other than 0 that gets here shares one pattern.
        WriteContent(PenStyle != 0 ? "[3 3]0 d" : "[]0 d");
        WriteContent(FloatToPdf(PenWidth * FOwner.Scale()) + " w");
        Operator = Operator == "f" ? "B" : "S";
        Result = true;
    }
    return Result;
}

// Writes nothing; the position is used when LineTo starts its segment.
void TPdfPage::MoveTo(std::int32_t X, std::int32_t Y) { FPenPos = {X, Y}; }

void TPdfPage::LineTo(std::int32_t X, std::int32_t Y) {
    std::string Operator;
    if (RequireState(psPenValid, Operator)) {
        WriteContent(PdfPoint(FPenPos.X, FPenPos.Y) + " m");
        WriteContent(PdfPoint(X, Y) + " l " + Operator);
    }
    // The pen moves even when it draws nothing, so a later visible segment starts at the right
    // place.
    FPenPos = {X, Y};
}

// Puts all segments in one path, painted by a single operator at the end, so that the corners are
// joined, unlike with separate LineTo calls.
void TPdfPage::Polyline(std::span<const canvas::TPoint> Points) {
    if (Points.empty())
        return;
    std::string Operator;
    if (RequireState(psPenValid, Operator)) {
        WriteContent(PdfPoint(Points[0].X, Points[0].Y) + " m");
        for (std::size_t i = 1; i < Points.size(); ++i)
            WriteContent(PdfPoint(Points[i].X, Points[i].Y) + " l");
        WriteContent(" " + Operator);
    }
    FPenPos = Points.back();
}

void TPdfPage::FillRect(const canvas::TRect& Rect) {
    std::string Operator;
    if (RequireState(psBrushValid, Operator))
        WriteContent(PdfRectText(Rect) + " re " + Operator);
}

// A rectangle without width or height has no area to fill, so it becomes a line drawn with the pen
// alone.
void TPdfPage::Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom) {
    std::string Operator;
    if (Right != Left && Bottom != Top) {
        if (RequireState(psPenValid | psBrushValid, Operator))
            WriteContent(PdfRectText({Left, Top, Right, Bottom}) + " re " + Operator);
    } else if (PenStyle != 5 && RequireState(psPenValid, Operator)) {
        WriteContent(PdfPoint(Left, Top) + " m");
        WriteContent(PdfPoint(Right, Bottom) + " l " + Operator);
    }
}

// "q" saves the graphics state, and the "Q" of RemoveClip brings it back, so the two calls must
// pair. "W n" makes the rectangle the clip without painting it.
void TPdfPage::SetClip(const canvas::TRect& Rect) {
    WriteContent("q");
    WriteContent(PdfRectText(Rect) + " re W n");
}

void TPdfPage::RemoveClip() { WriteContent("Q"); }

void TPdfPage::DrawImage(const canvas::TRect& Rect, std::int32_t ImageWidth, const TDeviceGraphic& Graphic,
                         std::int32_t ImageHeight) {
    if (IsPdfRectEmpty(Rect) || ImageWidth <= 0 || ImageHeight <= 0 || Graphic.IsGraphicEmpty())
        return;
    std::int32_t Left = Rect.Left, Top = Rect.Top;
    std::int32_t Width = Rect.Right - Rect.Left, Height = Rect.Bottom - Rect.Top;
    const long double ScaleX = static_cast<long double>(Width) / ImageWidth;
    const long double ScaleY = static_cast<long double>(Height) / ImageHeight;
    // The smaller scale wins, so the image keeps its proportions and is centred along the other
    // axis. A 200 x 100 image in a 100 x 100 rectangle has scales 0.5 and 1: its height becomes 50
    // and Top moves down by 25.
    if (ScaleX <= ScaleY) {
        const std::int32_t Fitted = RoundEven(ImageHeight * ScaleX);
        Top += RoundEven((Height - Fitted) / 2.0L);
        Height = Fitted;
    } else {
        const std::int32_t Fitted = RoundEven(ImageWidth * ScaleY);
        Left += RoundEven((Width - Fitted) / 2.0L);
        Width = Fitted;
    }
    const bool Masked = Graphic.HasAlpha();
    const int Mode = FOwner.ImageCompressMode();
    if (Masked)
        FOwner.AddImage(std::make_unique<TPdfImage>(Graphic, true, Mode));
    const long double Scale = FOwner.Scale();
    WriteContent("q");
    // An image XObject fills a unit square, so the matrix stretches it to the target size and puts
    // its lower left corner at Top + Height.
    WriteContent(FloatToPdf((Width - 1) * Scale) + " 0 0 " + FloatToPdf((Height - 1) * Scale) + " " +
                 PdfPoint(Left, Top + Height) + " cm");
    // The count is read after the mask is added and before the image is, which makes it the
    // zero-based number of the image. If the document has none yet, a masked image is Im1 and its
    // mask number 0.
    WriteContent("/Im" + std::to_string(FOwner.ImageCount()) + " Do");
    WriteContent("Q");
    auto Image = std::make_unique<TPdfImage>(Graphic, false, Mode);
    Image->SetHasMask(Masked);
    FOwner.AddImage(std::move(Image));
}

void TPdfPage::TextOut(std::int32_t X, std::int32_t Y, std::string_view Text) {
    if (FontSize <= 0)
        return;
    const int Index = FOwner.GetPdfFontId(FontName, FontStyle);
    const TPdfFont& Font = FOwner.GetPdfFont(Index);
    const long double s = std::abs(PdfFontManager().SizeToPdfSize(FontSize));
    WriteContent("BT");
    WriteContent("/F" + std::to_string(Index) + " " + std::to_string(FontSize) + " Tf");
    WriteContent(PdfColor(FontColor) + " rg");
    // Y is the top of the text but Td sets the baseline, so the ascent, in thousandths of the font
    // size, is taken off. With page height 1000, Y 100, scale 0.75, s 12 and ascent 900, this
    // gives 675 - 10.8 = 664.2.
    WriteContent(
        PdfX(X) + " " +
        FloatToPdf((FOwner.PageHeight() - static_cast<long double>(Y)) * FOwner.Scale() - s * Font.FAscent / 1000) +
        " Td");
    WriteContent("(" + TextToPdfText(Text) + ") Tj");
    // Takes the text as it came in, before the charset conversion and the escapes.
    FOwner.NoteCharacters(Index, Text);
    WriteContent("ET");
}

// Looks the font up again only when name or style has changed. The size is no part of the key,
// because metrics are in thousandths of it and the callers multiply. The pointer is kept between
// calls, so the font manager must leave the font in place.
const TPdfFont& TPdfPage::CurrentFont() {
    if (!FFont || FFontStyle != FontStyle || FFontName != FontName) {
        FFont = &PdfFontManager().GetFont(FontName, FontStyle);
        FFontName = FontName;
        FFontStyle = FontStyle;
    }
    return *FFont;
}

std::int32_t TPdfPage::TextWidth(std::string_view Text) {
    return RoundEven(FontSize / 1000.0L * TPdfFontManager::TextWidth(CurrentFont(), Text) * FOwner.UnitPerPixel());
}

std::int32_t TPdfPage::TextHeight(std::string_view) {
    return RoundEven(FontSize / 1000.0L * CurrentFont().FTextHeight * FOwner.UnitPerPixel());
}

std::int32_t TPdfPage::TextAscent(std::string_view) {
    return RoundEven(FontSize / 1000.0L * PdfFontManager().TextAscent(CurrentFont()) * FOwner.UnitPerPixel());
}

// Gives the number of characters of Rest for the next line: all when they fit, else up to the last
// break character that fits, else a cut inside the word. If 9 characters of "one two three" fit,
// the search goes back to the second space and returns 8.
std::size_t TPdfPage::WordBreakLength(std::string_view Rest, std::int32_t Width) {
    std::size_t Length = Rest.size();
    if (TextWidth(Rest) > Width) {
        const long double PerUnit = FontSize / 1000.0L * FOwner.UnitPerPixel();
        // The inverse of the sum in TextWidth: the column width in font units. A font size of 0
        // would otherwise divide by zero.
        const long double FontWidth = PerUnit > 0 ? std::rint(Width / PerUnit) : 0;
        // A piece takes at least one character, so a column narrower than one still advances.
        const std::size_t n = std::max<std::size_t>(1, TPdfFontManager::TextFit(CurrentFont(), Rest, FontWidth));
        Length = n;
        for (std::size_t i = n; i > 0; --i)
            if (IsBreakCharacter(Rest[i - 1])) {
                Length = i;
                break;
            }
    }
    return Length;
}

// Splits Text at CR, LF or CR LF and, with WordWrap, cuts each line to Width. WordWrapLines and
// GetTextHeight both go through it, so a measured height counts the same lines that are drawn.
template <class Sink>
void TPdfPage::ForEachLine(std::string_view Text, bool WordWrap, std::int32_t Width, const Sink& Emit) {
    auto Add = [&](std::string_view Line) {
        if (!WordWrap) {
            Emit(Line);
            return;
        }
        std::size_t Position = 0;
        while (Position < Line.size()) {
            const std::size_t Length = WordBreakLength(Line.substr(Position), Width);
            Emit(Line.substr(Position, Length));
            Position += Length;
        }
    };
    std::size_t Start = 0;
    // Comparing i + 1 with the size keeps Text[i + 1] in range and copes with empty text, where
    // size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < Text.size(); ++i) {
        if (Text[i] != '\r' && Text[i] != '\n')
            continue;
        Add(Text.substr(Start, i - Start));
        if (Text[i] == '\r' && Text[i + 1] == '\n')
            ++i;
        Start = i + 1;
    }
    Add(Text.substr(Start));
}

void TPdfPage::WordWrapLines(std::vector<std::string>& Lines, std::string_view Text, bool WordWrap,
                             std::int32_t Width) {
    Lines.clear();
    ForEachLine(Text, WordWrap, Width, [&](std::string_view Line) { Lines.emplace_back(Line); });
}

std::int32_t TPdfPage::GetTextHeight(std::string_view Text, std::int32_t Width, bool WordWrap) {
    std::int32_t Count = 0;
    ForEachLine(Text, WordWrap, Width, [&](std::string_view) { ++Count; });
    return Count * TextHeight("A");
}

void TPdfPage::DrawMultilineText(const canvas::TRect& Rect, std::string_view Text, bool Clip, bool WordWrap,
                                 TPdfVertAlignment VertAlignment, std::int32_t HorzAlignment) {
    const std::int32_t h = TextHeight("A");
    // A size of 0 or a font without metrics measures nothing and draws nothing.
    if (Text.empty() || h <= 0)
        return;
    // Wrapped lines are already cut to the width, so only unwrapped ones need the clip.
    const bool Clipped = Clip && !WordWrap;
    if (Clipped)
        SetClip(Rect);
    std::vector<std::string> Lines;
    WordWrapLines(Lines, Text, WordWrap, Rect.Right - Rect.Left);
    // Only whole lines count: a height of 35 with lines of 10 keeps 3, and the rest are dropped.
    const std::int64_t MaxLines = std::max<std::int64_t>(0, (static_cast<std::int64_t>(Rect.Bottom) - Rect.Top) / h);
    if (static_cast<std::int64_t>(Lines.size()) > MaxLines)
        Lines.resize(static_cast<std::size_t>(MaxLines));
    const std::int64_t Block = static_cast<std::int64_t>(Lines.size()) * h;
    // Text starts at the top unless justified otherwise, and never above Rect.Top. Centring 2
    // lines of 12 with ascent 9 between 0 and 100 gives (100 - 24) / 2 + 12 - 9 = 41.
    std::int64_t Top = Rect.Top;
    if (VertAlignment == pdfVaBottomJustify)
        Top = std::max<std::int64_t>(Rect.Top, Rect.Bottom - Block);
    else if (VertAlignment == pdfVaCenterJustify)
        Top = std::max<std::int64_t>(Rect.Top, std::llround(std::nearbyint((Rect.Bottom + Rect.Top - Block) / 2.0L)) +
                                                   h - TextAscent("A"));
    for (const std::string& Line : Lines) {
        // Stops at the first line that would leave the page. It breaks rather than returns, so
        // that RemoveClip still runs.
        if (Top < 0 || Top > FOwner.PageHeight() - h)
            break;
        // Alignment 1 is right, 2 is centred and other values are left. A line wider than the
        // rectangle starts at its left edge.
        std::int64_t Left = Rect.Left;
        if (HorzAlignment == 1)
            Left = std::max<std::int64_t>(Rect.Left, Rect.Right - TextWidth(Line));
        else if (HorzAlignment == 2)
            Left = std::max<std::int64_t>(
                Rect.Left,
                std::llround(std::nearbyint((Rect.Left + Rect.Right - static_cast<long double>(TextWidth(Line))) / 2)));
        TextOut(static_cast<std::int32_t>(Left), static_cast<std::int32_t>(Top), Line);
        Top += h;
    }
    if (Clipped)
        RemoveClip();
}

} // namespace ombrel
