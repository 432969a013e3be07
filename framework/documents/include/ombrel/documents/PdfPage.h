// The page being built of a PDF document: pen, brush and font state and the page's content
// stream, kept as lines until the document finishes the page. Positions are in the document's
// unit with the origin at the page's top-left corner, y growing downwards. A page belongs to its
// document and to that document's thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <canvas/Geometry.h>
#include <ombrel/runtime/Colors.h>

namespace ombrel {

class TPdfFont;
class TPdfDoc;
class TDeviceGraphic;

enum TPdfVertAlignment { pdfVaTopJustify = 0, pdfVaBottomJustify = 1, pdfVaCenterJustify = 2 };

// Bits of TPdfPage::RequireState.
enum : std::uint32_t { psHandleValid = 1, psFontValid = 2, psPenValid = 4, psBrushValid = 8 };

// Font style bits of pages and the font manager.
enum : std::int32_t { pdfFontBold = 1, pdfFontItalic = 2, pdfFontUnderline = 4, pdfFontStrikeOut = 8 };

class TPdfPage {
public:
    explicit TPdfPage(TPdfDoc& Owner);

    // Pen: style 0 solid, 5 none, any other value dashed. Brush: style 0 solid, 1 none.
    TColor PenColor = 0;
    std::int32_t PenWidth = 1;
    std::int32_t PenStyle = 0;
    TColor BrushColor = 0xFFFFFF;
    std::int32_t BrushStyle = 0;
    // Font: size in points, style bits pdfFont*.
    std::string FontName = "Arial";
    std::int32_t FontSize = 10;
    TColor FontColor = 0;
    std::int32_t FontStyle = 0;

    void WriteContent(std::string Line);
    const std::vector<std::string>& Content() const { return FContent; }
    // Empties the content and moves the pen to 0,0.
    void Clear();

    void MoveTo(std::int32_t X, std::int32_t Y);
    void LineTo(std::int32_t X, std::int32_t Y);
    void Polyline(std::span<const canvas::TPoint> Points);
    void FillRect(const canvas::TRect& Rect);
    void Rectangle(std::int32_t Left, std::int32_t Top, std::int32_t Right, std::int32_t Bottom);
    // Clipping saves the graphics state ("q"); RemoveClip restores it ("Q").
    void SetClip(const canvas::TRect& Rect);
    void RemoveClip();
    // The picture fitted into Rect keeping its aspect ratio, centred; nothing for an empty Rect
    // or an empty graphic. The graphic's pixels are encoded at once; it need not outlive the call.
    void DrawImage(const canvas::TRect& Rect, std::int32_t ImageWidth, const TDeviceGraphic& Graphic,
                   std::int32_t ImageHeight);
    // Text in the page's font with its top-left corner at X, Y (the text's bytes are in the
    // process's PDF text character set).
    void TextOut(std::int32_t X, std::int32_t Y, std::string_view Text);

    // Measurements in the document unit for the page's font and size.
    std::int32_t TextWidth(std::string_view Text);
    std::int32_t TextHeight(std::string_view Text);
    std::int32_t TextAscent(std::string_view Text);

    // The text cut at line breaks and, with WordWrap, into pieces that fit Width.
    void WordWrapLines(std::vector<std::string>& Lines, std::string_view Text, bool WordWrap, std::int32_t Width);
    // The length of the next piece of Rest that fits Width (at least one character), cut after
    // its last break character where it has one.
    std::size_t WordBreakLength(std::string_view Rest, std::int32_t Width);
    // Wrapped lines times the height of "A".
    std::int32_t GetTextHeight(std::string_view Text, std::int32_t Width, bool WordWrap);
    // HorzAlignment: 0 left, 1 right, 2 centre.
    void DrawMultilineText(const canvas::TRect& Rect, std::string_view Text, bool Clip, bool WordWrap,
                           TPdfVertAlignment VertAlignment, std::int32_t HorzAlignment);

    // Writes the colour and line state the wanted bits need; Operator becomes the paint
    // operator ("f", "S" or "B"). False when neither a pen nor a brush paints.
    bool RequireState(std::uint32_t States, std::string& Operator);

private:
    // The manager's font for FontName and FontStyle, looked up again only when they change.
    const TPdfFont& CurrentFont();
    // Calls Emit with each line WordWrapLines gives, without copying them.
    template <class Sink>
    void ForEachLine(std::string_view Text, bool WordWrap, std::int32_t Width, const Sink& Emit);

    std::string PdfX(std::int32_t X) const;
    std::string PdfY(std::int32_t Y) const;
    std::string PdfPoint(std::int32_t X, std::int32_t Y) const;
    std::string PdfRectText(const canvas::TRect& Rect) const;

    TPdfDoc& FOwner;
    std::vector<std::string> FContent;
    canvas::TPoint FPenPos;
    const TPdfFont* FFont = nullptr; // fonts stay in the manager for the process's life
    std::string FFontName;
    std::int32_t FFontStyle = 0;
};

// Numbers as the file writes them: at most three decimals, no trailing zeros, "." as separator.
std::string FloatToPdf(long double Value);
// Three octal digits of a byte.
std::string IntToOctal(std::uint8_t Byte);
// Bytes as a PDF string's contents: "\" before LF, CR, "(", ")" and "\", bytes above "z" as "\ooo".
std::string EscapePdfString(std::string_view Bytes);
// A text as the bytes of a PDF string's contents: converted to Windows-1252 from the process's
// PDF text character set, with "\" before LF, CR, "(", ")" and "\" and bytes above "z" as "\ooo".
std::string TextToPdfText(std::string_view Text);
// A colour as three numbers, red, green and blue from 0 to 1 (system colours resolved).
std::string PdfColor(TColor Color);
canvas::TRect PdfRect(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height);
inline bool IsPdfRectEmpty(const canvas::TRect& R) { return R.Left == R.Right || R.Top == R.Bottom; }

} // namespace ombrel
