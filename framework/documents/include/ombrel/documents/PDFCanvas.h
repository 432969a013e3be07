// The PDF drawing targets of reports. TPDFCanvas keeps the page values and the box painter;
// TDevicePDFCanvas drives the framework's PDF writer (TPdfDoc, owned, made by OpenDocument)
// into a memory buffer the response takes. Positions and sizes are micrometres, converted to
// the writer's tenths of a millimetre. TPDFPainter draws a framed, filled text box on any
// target. One request thread.
#pragma once

#include <memory>
#include <string>

#include <ombrel/documents/WebCanvas.h>

namespace ombrel {

class TPdfDoc;
class TPdfPage;

// Micrometres to tenths of a millimetre, rounded (halves to even).
std::int32_t ScaleCoordinateValue(std::int32_t Micrometres);

class TPDFPainter {
public:
    explicit TPDFPainter(TWebCanvas& ACanvas) : Canvas(ACanvas) {}

    TWebCanvas& Canvas;
    std::int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    TBorderStyle BorderStyle = TBorderStyle::bsNone;
    std::int32_t BorderWidth = 0;
    THTMLBorderSides BorderSides = AllBorderSides;
    TColor BorderColor = clBlack, Color = clNone;
    std::string Value;
    TAlignment Alignment = TAlignment::taLeftJustify;
    TVertAlignment VertAlignment = vaTopJustify;
    bool Wordwrap = false, ClipRect = false;

    void SetupBorderValues(std::int32_t ALeft, std::int32_t ATop, std::int32_t AWidth, std::int32_t AHeight,
                           TBorderStyle ABorderStyle, THTMLBorderSides ABorderSides, std::int32_t ABorderWidth,
                           TColor ABorderColor, TColor AColor, std::string_view AText, TAlignment AAlignment,
                           TVertAlignment AVertAlignment, bool AWordWrap, bool AClip);
    // Fill, text (inside the border and a 4-unit gap), then the border.
    void Paint();
    void PaintFlatBorder(TBorderStyle Style);
    void Paint3DBorder(TBorderStyle Style);
    void GetBorderCoordinates(std::int32_t& X1, std::int32_t& Y1, std::int32_t& X2, std::int32_t& Y2) const;

private:
    bool Bordered() const { return BorderWidth != 0 && BorderStyle != TBorderStyle::bsNone; }
};

class TPDFCanvas : public TWebCanvas {
public:
    TPDFCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument);

    std::unique_ptr<TPDFPainter> Painter;
    std::int32_t PageSize = 0, PageWidth = 0, PageHeight = 0, Orientation = 0;
    std::int32_t PageCount = 0;

    bool IsPDF() const override { return true; }
    TRect CurrentClipRect() override;
    // True unless the control's bounding rectangle and the current clip overlap (touching
    // edges overlap).
    bool IsOutsideClipRect(TWebControl& Control);
    virtual void OpenDocument(std::int32_t APageSize, std::int32_t AOrientation, std::int32_t APageWidth,
                              std::int32_t APageHeight);
    virtual void CloseDocument() {}
    virtual void InsertNewPage() {}
};

class TDevicePDFCanvas : public TPDFCanvas {
public:
    TDevicePDFCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument);
    ~TDevicePDFCanvas() override;

    std::unique_ptr<TPdfDoc> PdfDocHandle;
    const std::string& Output() const { return FOutput; }

    void OpenDocument(std::int32_t APageSize, std::int32_t AOrientation, std::int32_t APageWidth,
                      std::int32_t APageHeight) override;
    void CloseDocument() override;
    void InsertNewPage() override;
    void WriteToResponseStream(THttpResponse& Response) override;
    void MoveTo(std::int32_t X, std::int32_t Y) override;
    void LineTo(std::int32_t X, std::int32_t Y) override;
    void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) override;
    void FillRect(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2) override;
    void SelectPen(std::int32_t Width, TColor Color, std::int32_t Style) override;
    void SelectBrush(TColor Color, std::int32_t Style) override;
    void SelectFont(std::string_view Name, TColor Color, std::int32_t Size, bool Bold, bool Italic, bool Underline,
                    bool StrikeOut) override;
    void SetFontStyle(const TWebControl& Control) override;
    void Frame3D(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor TopColor,
                 TColor BottomColor, std::int32_t Width) override;
    void StretchDraw(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                     const TDeviceGraphic* Graphic) override;
    void DrawText(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TAlignment Alignment,
                  TVertAlignment VertAlignment, std::string_view Text, bool WordWrap, bool Clip) override;
    void RectangleExt(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height,
                      TBorderStyle BorderStyle, THTMLBorderSides BorderSides, std::int32_t BorderWidth,
                      TColor BorderColor, TColor Color, std::string_view Text, TAlignment Alignment,
                      TVertAlignment VertAlignment, bool WordWrap, bool Clip) override;
    std::int32_t GetBlockTextHeight(std::int32_t Width, TBorderStyle BorderStyle, THTMLBorderSides BorderSides,
                                    std::int32_t BorderWidth, std::string_view Text, bool WordWrap) override;
    // Each push saves the page's graphics state; a pop restores it only when a rectangle is
    // stacked, so popping more often than pushing never unbalances the page.
    void PushClipRect(const TRect& Rect) override;
    void PopClipRect() override;
    void ClearClipRectStack() override;

private:
    TPdfPage* Page();
    std::string FOutput;
};

} // namespace ombrel
