// The PDF drawing targets and the text-box painter.

#include <ombrel/documents/PDFCanvas.h>

#include <algorithm>

#include <ombrel/server/HttpResponse.h>
#include <ombrel/documents/PdfDoc.h>
#include <ombrel/documents/PdfPage.h>
#include <ombrel/documents/SystemGraphics.h>
#include <ombrel/documents/WebControl.h>

namespace ombrel {

// Turns micrometres into tenths of a millimetre, rounding halves to the even neighbour: 250 gives
// 2, 350 gives 4 and -250 gives -2. The product is formed in 64 bits, since ten times a large
// coordinate does not fit in 32.
std::int32_t ScaleCoordinateValue(std::int32_t Micrometres) {
    std::int64_t N = std::int64_t(Micrometres) * 10, Q = N / 1000, R = N % 1000;
    // C++ division cuts towards zero and leaves a negative remainder. Borrowing one from Q makes
    // it a floor division, so the rounding test below works alike on both sides of zero: -2500
    // becomes Q = -3 and R = 500.
    if (R < 0) {
        --Q;
        R += 1000;
    }
    if (2 * R > 1000 || (2 * R == 1000 && (Q & 1) != 0))
        ++Q;
    return static_cast<std::int32_t>(Q);
}

namespace {
bool Has(THTMLBorderSides Sides, THTMLBorderSide Side) { return (Sides & BorderSideBit(Side)) != 0; }
// Each edge is scaled on its own rather than as a start and a length, so two boxes that share an
// edge in micrometres still share it after rounding.
canvas::TRect Scaled(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
    return {ScaleCoordinateValue(X1), ScaleCoordinateValue(Y1), ScaleCoordinateValue(X2), ScaleCoordinateValue(Y2)};
}
} // namespace

// --- painter --------------------------------------------------------------------------------

void TPDFPainter::SetupBorderValues(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight,
                                    TBorderStyle ABorderStyle, THTMLBorderSides ABorderSides, std::int32_t ABorderWidth,
                                    TColor ABorderColor, TColor AColor, std::string_view AText, TAlignment AAlignment,
                                    TVertAlignment AVertAlignment, bool AWordWrap, bool AClip) {
    // Paint and its helpers take everything from these fields, so they must be set anew before
    // each Paint. The text is copied into a string and does not depend on the caller's buffer
    // afterwards.
    Left = ALeft;
    Top = ATop;
    Width = AWidth;
    Height = AHeight;
    BorderStyle = ABorderStyle;
    BorderSides = ABorderSides;
    BorderWidth = ABorderWidth;
    BorderColor = ABorderColor;
    Color = AColor;
    Value = std::string(AText);
    Alignment = AAlignment;
    VertAlignment = AVertAlignment;
    Wordwrap = AWordWrap;
    ClipRect = AClip;
}

// Gives the corners the border lines run through. The right and bottom edges move in by the border
// width when that side is drawn: Left 1000, Width 5000 and BorderWidth 100 give X2 = 5900 with a
// right side and 6000 without.
void TPDFPainter::GetBorderCoordinates(std::int32_t& X1, std::int32_t& Y1, std::int32_t& X2, std::int32_t& Y2) const {
    X1 = Left;
    Y1 = Top;
    X2 = Left + Width - (Has(BorderSides, THTMLBorderSide::bsRight) ? BorderWidth : 0);
    Y2 = Top + Height - (Has(BorderSides, THTMLBorderSide::bsBottom) ? BorderWidth : 0);
}

// Draws in layers: the fill first, then the text, then the border on top. Another order would let
// the fill cover the text or the border.
void TPDFPainter::Paint() {
    std::int32_t W = Width, H = Height;
    if (Bordered()) {
        // The same reduction as in GetBorderCoordinates, so that the fill ends on the line where
        // the right or bottom border runs.
        if (Has(BorderSides, THTMLBorderSide::bsRight))
            W -= BorderWidth;
        if (Has(BorderSides, THTMLBorderSide::bsBottom))
            H -= BorderWidth;
    }
    std::int32_t L = Left, T = Top, R = Left + W, B = Top + H;
    // A box without a colour is not filled, and whatever was drawn below it stays visible.
    if (Color != clNone) {
        Canvas.SelectBrush(Color, 0);
        Canvas.FillRect(L, T, R, B);
    }
    if (!Value.empty()) {
        if (Bordered()) {
            // Left and top move in by the gap and the border width, right and bottom by the gap
            // alone, because W and H have already lost the border width of those two sides.
            L += 4 + (Has(BorderSides, THTMLBorderSide::bsLeft) ? BorderWidth : 0);
            T += 4 + (Has(BorderSides, THTMLBorderSide::bsTop) ? BorderWidth : 0);
            R -= 4;
            B -= 4;
        }
        // A box narrower or lower than its border and gap keeps an empty text area.
        Canvas.DrawText(L, T, std::max(L, R), std::max(T, B), Alignment, VertAlignment, Value, Wordwrap, ClipRect);
    }
    if (Bordered()) {
        Canvas.SelectBrush(Color, 1);
        // The two bevelled styles need two colours and go to Frame3D. All others go to
        // PaintFlatBorder, which draws nothing for a style it does not list.
        if (BorderStyle == TBorderStyle::bsInSet || BorderStyle == TBorderStyle::bsOutSet)
            Paint3DBorder(BorderStyle);
        else
            PaintFlatBorder(BorderStyle);
    }
}

// Draws a full border as one rectangle and a partial one side by side. An unlisted style returns
// before SelectPen, so the pen in use is left alone.
void TPDFPainter::PaintFlatBorder(TBorderStyle Style) {
    std::int32_t PenStyle;
    switch (Style) {
    case TBorderStyle::bsSingle:
        PenStyle = 0;
        break;
    case TBorderStyle::bsDotted:
        PenStyle = 2;
        break;
    case TBorderStyle::bsDashed:
        PenStyle = 1;
        break;
    default:
        return;
    }
    Canvas.SelectPen(BorderWidth, BorderColor, PenStyle);
    std::int32_t X1, Y1, X2, Y2;
    GetBorderCoordinates(X1, Y1, X2, Y2);
    // Masking first means that only the four side bits decide, whatever else the set may hold.
    if ((BorderSides & AllBorderSides) == AllBorderSides) {
        Canvas.Rectangle(X1, Y1, X2, Y2);
        return;
    }
    // Single lines are lengthened at their far end by half the pen width, so that two sides
    // meeting in the bottom right corner close it instead of leaving a notch. A width of 300 makes
    // the left line end at Y2 + 150.
    const std::int32_t Half = BorderWidth / 2;
    auto Line = [&](std::int32_t XA, std::int32_t YA, std::int32_t XB, std::int32_t YB) {
        Canvas.MoveTo(XA, YA);
        Canvas.LineTo(XB, YB);
    };
    if (Has(BorderSides, THTMLBorderSide::bsLeft))
        Line(X1, Y1, X1, Y2 + Half);
    if (Has(BorderSides, THTMLBorderSide::bsTop))
        Line(X1, Y1, X2 + Half, Y1);
    if (Has(BorderSides, THTMLBorderSide::bsRight))
        Line(X2, Y1, X2, Y2 + Half);
    if (Has(BorderSides, THTMLBorderSide::bsBottom))
        Line(X1, Y2, X2 + Half, Y2);
}

// Light and shadow come from one border colour, made 40 darker and 40 lighter. An inset box gets
// the dark tone at the top and left and the light one at the bottom and right; an outset box gets
// them the other way round.
void TPDFPainter::Paint3DBorder(TBorderStyle Style) {
    Canvas.SelectPen(BorderWidth, BorderColor, 0);
    const bool Lowered = Style == TBorderStyle::bsInSet;
    const TColor Darker = ChangeColorBrightness(BorderColor, -40), Lighter = ChangeColorBrightness(BorderColor, 40);
    std::int32_t X1, Y1, X2, Y2;
    GetBorderCoordinates(X1, Y1, X2, Y2);
    Canvas.Frame3D(X1, Y1, X2, Y2, Lowered ? Darker : Lighter, Lowered ? Lighter : Darker, BorderWidth);
}

// --- PDF target -----------------------------------------------------------------------------

TPDFCanvas::TPDFCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument)
    : TWebCanvas(AHTTPServer, ATopDocument), Painter(std::make_unique<TPDFPainter>(*this)) {}

// Only the last pushed rectangle is consulted; it is not intersected here with the ones below it.
// With an empty stack the whole page counts, in the same unscaled units as the coordinates of the
// controls.
TRect TPDFCanvas::CurrentClipRect() {
    return ClipRects.Count() > 0 ? ClipRects.GetItems(ClipRects.Count() - 1) : TRect{0, 0, PageWidth, PageHeight};
}

// The comparisons are strict, so a control that merely touches the clip edge is not outside: a
// right edge of 1000 against a clip left of 1000 gives false.
bool TPDFCanvas::IsOutsideClipRect(TWebControl& Control) {
    const TRect A = Control.absBoundingRect(), C = CurrentClipRect();
    return A.Right < C.Left || C.Right < A.Left || A.Bottom < C.Top || C.Bottom < A.Top;
}

// Keeps the page size unscaled, because CurrentClipRect compares it with unscaled control
// rectangles. The derived class scales its own copy for the PDF document.
void TPDFCanvas::OpenDocument(std::int32_t APageSize, std::int32_t AOrientation, std::int32_t APageWidth,
                              std::int32_t APageHeight) {
    PageSize = APageSize;
    Orientation = AOrientation;
    PageWidth = APageWidth;
    PageHeight = APageHeight;
}

TDevicePDFCanvas::TDevicePDFCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument)
    : TPDFCanvas(AHTTPServer, ATopDocument) {}

// Defined here, where PdfDoc.h is included, because the unique pointer needs the complete TPdfDoc
// to delete it.
TDevicePDFCanvas::~TDevicePDFCanvas() = default;

// Null until OpenDocument has run. The drawing methods below test for it and then do nothing, so
// drawing without a document has no effect rather than failing.
TPdfPage* TDevicePDFCanvas::Page() { return PdfDocHandle ? &PdfDocHandle->Page() : nullptr; }

// Starts a fresh document and drops any earlier one. All settings are made before BeginDoc, which
// opens the output with them.
void TDevicePDFCanvas::OpenDocument(std::int32_t APageSize, std::int32_t AOrientation, std::int32_t APageWidth,
                                    std::int32_t APageHeight) {
    TPDFCanvas::OpenDocument(APageSize, AOrientation, APageWidth, APageHeight);
    PdfDocHandle = std::make_unique<TPdfDoc>();
    PdfDocHandle->Author.clear();
    PdfDocHandle->Subject.clear();
    PdfDocHandle->Title.clear();
    // The unit has to agree with ScaleCoordinateValue, which delivers tenths of a millimetre; an
    // A4 width of 210000 arrives as 2100.
    PdfDocHandle->SetProperty_PdfUnit(pdfuTenth);
    PdfDocHandle->SetFileName("");
    // The document writes through this pointer into the member, so old bytes are removed first and
    // FOutput must stay in place while the document is in use.
    FOutput.clear();
    PdfDocHandle->SetOutStream(&FOutput);
    PdfDocHandle->SetEmbeddFonts(true);
    PdfDocHandle->SetPageWidth(ScaleCoordinateValue(APageWidth));
    PdfDocHandle->SetPageHeight(ScaleCoordinateValue(APageHeight));
    PdfDocHandle->BeginDoc();
}

// Ends the document but keeps the handle. Call this before WriteToResponseStream, since a PDF is
// completed by the trailer at its end.
void TDevicePDFCanvas::CloseDocument() {
    if (PdfDocHandle)
        PdfDocHandle->EndDoc();
}

// PageCount rises only for a page that was really started; on a disabled canvas or without a
// document it stays as it is.
void TDevicePDFCanvas::InsertNewPage() {
    if (Disabled || !PdfDocHandle)
        return;
    PdfDocHandle->StartPage();
    ++PageCount;
}

// Appends to the content already in the response and keeps FOutput, so a second call would add the
// document again.
void TDevicePDFCanvas::WriteToResponseStream(THttpResponse& Response) { Response.Content += FOutput; }

// Takes micrometres like the other drawing calls and scales only at this last step. Disabled is
// not looked at here; for boxes RectangleExt has tested it before the painter gets this far.
void TDevicePDFCanvas::MoveTo(std::int32_t X, std::int32_t Y) {
    if (TPdfPage* P = Page())
        P->MoveTo(ScaleCoordinateValue(X), ScaleCoordinateValue(Y));
}

void TDevicePDFCanvas::LineTo(std::int32_t X, std::int32_t Y) {
    if (TPdfPage* P = Page())
        P->LineTo(ScaleCoordinateValue(X), ScaleCoordinateValue(Y));
}

void TDevicePDFCanvas::Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
    if (TPdfPage* P = Page())
        P->Rectangle(ScaleCoordinateValue(X1), ScaleCoordinateValue(Y1), ScaleCoordinateValue(X2),
                     ScaleCoordinateValue(Y2));
}

void TDevicePDFCanvas::FillRect(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) {
    if (TPdfPage* P = Page())
        P->FillRect(Scaled(X1, Y1, X2, Y2));
}

void TDevicePDFCanvas::SelectPen(std::int32_t Width, TColor Color, std::int32_t Style) {
    if (TPdfPage* P = Page()) {
        // The width is rounded like a coordinate, so a pen of 50 micrometres or less becomes 0,
        // while 51 becomes 1.
        P->PenWidth = ScaleCoordinateValue(Width);
        P->PenColor = Color;
        P->PenStyle = Style;
    }
}

void TDevicePDFCanvas::SelectBrush(TColor Color, std::int32_t Style) {
    if (TPdfPage* P = Page()) {
        P->BrushColor = Color;
        P->BrushStyle = Style;
    }
}

// The size goes to the page unscaled, unlike lengths and coordinates. The four flags are merged
// into one bit set.
void TDevicePDFCanvas::SelectFont(std::string_view Name, TColor Color, std::int32_t Size, bool Bold, bool Italic,
                                  bool Underline, bool StrikeOut) {
    if (TPdfPage* P = Page()) {
        P->FontName = std::string(Name);
        P->FontColor = Color;
        P->FontSize = Size;
        P->FontStyle = (Bold ? pdfFontBold : 0) | (Italic ? pdfFontItalic : 0) | (Underline ? pdfFontUnderline : 0) |
                       (StrikeOut ? pdfFontStrikeOut : 0);
    }
}

// Takes the font from the control's design. Each masked style bit turns into a bool, so any
// non-zero result counts as set.
void TDevicePDFCanvas::SetFontStyle(const TWebControl& Control) {
    const TFont& F = Control.Design().fFont;
    const TFontStyles S = F.GetStyle();
    SelectFont(F.GetName(), F.GetColor(), F.GetProperty_Size(), S & fsBold, S & fsItalic, S & fsUnderline,
               S & fsStrikeOut);
}

// Draws the bevel as nested one-unit frames in scaled units. It sets pen width, style and colour
// itself and leaves them changed, so the next line drawing must select its own pen.
void TDevicePDFCanvas::Frame3D(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor TopColor,
                               TColor BottomColor, std::int32_t Width) {
    TPdfPage* P = Page();
    if (!P)
        return;
    canvas::TRect R = Scaled(X1, Y1, X2, Y2);
    // The outermost frame lies one unit beyond the scaled right and bottom edges. A box from 0 to
    // 10 with a bevel of three units gets frames 0 to 11, 1 to 10 and 2 to 9.
    R.Right += 1;
    R.Bottom += 1;
    P->PenWidth = 1;
    P->PenStyle = 0;
    // Each round draws one unit of the bevel inwards; a bevel wider than the box stops there.
    for (std::int32_t i = ScaleCoordinateValue(Width); i > 0 && R.Left <= R.Right && R.Top <= R.Bottom; --i) {
        // The two open lines share the bottom left and top right corners. The lower one is drawn
        // second, so BottomColor shows at both.
        const canvas::TPoint Upper[] = {{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}};
        const canvas::TPoint Lower[] = {{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
        P->PenColor = TopColor;
        P->Polyline(Upper);
        P->PenColor = BottomColor;
        P->Polyline(Lower);
        R.Left += 1;
        R.Top += 1;
        R.Right -= 1;
        R.Bottom -= 1;
    }
}

// A picture that failed to load reports itself empty and is skipped. The page receives the target
// rectangle together with the picture's own size in pixels.
void TDevicePDFCanvas::StretchDraw(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                   const TDeviceGraphic* Graphic) {
    TPdfPage* P = Page();
    if (Disabled || !P || !Graphic || Graphic->IsEmpty())
        return;
    P->DrawImage(Scaled(X1, Y1, X2, Y2), Graphic->Width(), *Graphic, Graphic->Height());
}

void TDevicePDFCanvas::DrawText(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                                TAlignment Alignment, TVertAlignment VertAlignment, std::string_view Text,
                                bool WordWrap, bool Clip) {
    TPdfPage* P = Page();
    if (Disabled || !P || Text.empty())
        return;
    // Any alignment other than centre or bottom is treated as top. The horizontal alignment is
    // passed below as its bare number, so the order of TAlignment matters to the page's text
    // routine.
    const TPdfVertAlignment V = VertAlignment == vaCenterJustify   ? pdfVaCenterJustify
                                : VertAlignment == vaBottomJustify ? pdfVaBottomJustify
                                                                   : pdfVaTopJustify;
    P->DrawMultilineText(Scaled(X1, Y1, X2, Y2), Text, Clip, WordWrap, V, static_cast<std::int32_t>(Alignment));
}

// Loads the painter and lets it paint. The painter holds this canvas and calls back into FillRect,
// DrawText, Rectangle and the rest, so the values stay in micrometres here and are scaled once, in
// those calls.
void TDevicePDFCanvas::RectangleExt(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height,
                                    TBorderStyle BorderStyle, THTMLBorderSides BorderSides, std::int32_t BorderWidth,
                                    TColor BorderColor, TColor Color, std::string_view Text, TAlignment Alignment,
                                    TVertAlignment VertAlignment, bool WordWrap, bool Clip) {
    if (Disabled)
        return;
    Painter->SetupBorderValues(Left, Top, Width, Height, BorderStyle, BorderSides, BorderWidth, BorderColor, Color,
                               Text, Alignment, VertAlignment, WordWrap, Clip);
    Painter->Paint();
}

// Measures the height a box needs for its text, working in scaled units and returning micrometres.
// For a width of 50000 and a border of 100 on all sides, W is 500 - 5 - 5 = 490; a text 40 high
// then gives 50 and the result is 5000. Without a page it returns 0.
std::int32_t TDevicePDFCanvas::GetBlockTextHeight(std::int32_t Width, TBorderStyle BorderStyle,
                                                  THTMLBorderSides BorderSides, std::int32_t BorderWidth,
                                                  std::string_view Text, bool WordWrap) {
    TPdfPage* P = Page();
    if (!P)
        return 0;
    std::int32_t W = ScaleCoordinateValue(Width);
    const std::int32_t B = ScaleCoordinateValue(BorderWidth), A = B + 4;
    // The border is tested after scaling: one that rounds to 0 counts as no border, and its gap of
    // 4 is then left out as well.
    const bool Bordered = B != 0 && BorderStyle != TBorderStyle::bsNone;
    if (Bordered) {
        if (Has(BorderSides, THTMLBorderSide::bsLeft))
            W -= A;
        if (Has(BorderSides, THTMLBorderSide::bsRight))
            W -= A;
    }
    // A border wider than the box would make the width zero or negative, so the text is measured
    // against at least one unit.
    std::int32_t H = P->GetTextHeight(Text, std::max(W, 1), WordWrap);
    if (Bordered) {
        if (Has(BorderSides, THTMLBorderSide::bsTop))
            H += A;
        if (Has(BorderSides, THTMLBorderSide::bsBottom))
            H += A;
    }
    // Undoes the scaling: one tenth of a millimetre is 100 micrometres.
    return H * 100;
}

// The rectangle goes both on the stack, which CurrentClipRect reads, and to the page. The two must
// stay in step, because PopClipRect and ClearClipRectStack remove one page clip for each stack
// entry.
void TDevicePDFCanvas::PushClipRect(const TRect& Rect) {
    TWebCanvas::PushClipRect(Rect);
    if (TPdfPage* P = Page())
        P->SetClip(Scaled(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom));
}

void TDevicePDFCanvas::PopClipRect() {
    // A pop without a push is ignored; otherwise RemoveClip would be called on the page for a clip
    // that was never set.
    if (ClipRects.Count() == 0)
        return;
    if (TPdfPage* P = Page())
        P->RemoveClip();
    TWebCanvas::PopClipRect();
}

void TDevicePDFCanvas::ClearClipRectStack() {
    // The stack still has to be full here, since its count tells how many page clips to remove;
    // only then is it emptied.
    if (TPdfPage* P = Page())
        for (std::int32_t i = 0; i < ClipRects.Count(); ++i)
            P->RemoveClip();
    TWebCanvas::ClearClipRectStack();
}

} // namespace ombrel
