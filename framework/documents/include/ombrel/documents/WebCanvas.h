// TWebCanvas: the one drawing target every control and document draws through. The base draws
// nothing; THTMLCanvas collects HTML lines for forms and pages, TDevicePDFCanvas writes PDF
// pages for reports. A target and all it owns belong to the request thread that renders; the
// request handler and the top document are not owned.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/StyleTypes.h>
#include <ombrel/runtime/Voziz.h>
#include <ombrel/runtime/_TRectListUnit.h>

namespace ombrel {

class THttpServer;
class THttpResponse;
class TControlDocument;
class TWebControl;
class TDeviceGraphic;

// Vertical alignment of a text box.
enum TVertAlignment : std::int32_t { vaTopJustify = 0, vaCenterJustify = 1, vaBottomJustify = 2 };

class TWebCanvas {
public:
    using TRowEvent = std::function<void(TWebCanvas& Sender)>;

    TWebCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument);
    virtual ~TWebCanvas() = default;
    TWebCanvas(const TWebCanvas&) = delete;
    TWebCanvas& operator=(const TWebCanvas&) = delete;

    THttpServer* HTTPServer;
    TControlDocument* TopDocument;
    _TRectList ClipRects; // a stack: the last entry is the current clip
    // While set the PDF target draws no text, images or text boxes and starts no pages.
    bool Disabled = false;
    TRowEvent OnNewRow, OnEndRow;

    // The PDF targets answer true: controls draw themselves on them through RenderPDF.
    virtual bool IsPDF() const { return false; }
    virtual void WriteToResponseStream(THttpResponse& Response);
    virtual void ClearClipRectStack();
    // The last stacked rectangle, else 0, 0, 10000, 10000.
    virtual TRect CurrentClipRect();
    // Removes the last rectangle; nothing on an empty stack.
    virtual void PopClipRect();
    virtual void PushClipRect(const TRect& Rect);
    virtual std::int32_t GetBlockTextHeight(std::int32_t Width, TBorderStyle BorderStyle, THTMLBorderSides BorderSides,
                                            std::int32_t BorderWidth, std::string_view Text, bool WordWrap);
    virtual void SetFontStyle(const TWebControl& Control);
    virtual void DrawText(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TAlignment Alignment,
                          TVertAlignment VertAlignment, std::string_view Text, bool WordWrap, bool Clip);
    virtual void FillRect(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
    virtual void Frame3D(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2, TColor TopColor,
                         TColor BottomColor, std::int32_t Width);
    virtual void HorizontalLine(std::int32_t X, std::int32_t Y, std::int32_t Length);
    virtual void LineTo(std::int32_t X, std::int32_t Y);
    virtual void MoveTo(std::int32_t X, std::int32_t Y);
    virtual void Point(std::int32_t X, std::int32_t Y);
    virtual void Rectangle(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2);
    virtual void SelectBrush(TColor Color, std::int32_t Style);
    virtual void SelectFont(std::string_view Name, TColor Color, std::int32_t Size, bool Bold, bool Italic,
                            bool Underline, bool StrikeOut);
    virtual void SelectPen(std::int32_t Width, TColor Color, std::int32_t Style);
    virtual void StretchDraw(std::int32_t X1, std::int32_t Y1, std::int32_t X2, std::int32_t Y2,
                             const TDeviceGraphic* Graphic);
    virtual void RectangleExt(std::int32_t Left, std::int32_t Top, std::int32_t Width, std::int32_t Height,
                              TBorderStyle BorderStyle, THTMLBorderSides BorderSides, std::int32_t BorderWidth,
                              TColor BorderColor, TColor Color, std::string_view Text, TAlignment Alignment,
                              TVertAlignment VertAlignment, bool WordWrap, bool Clip);
    virtual void VerticalLine(std::int32_t X, std::int32_t Y, std::int32_t Length);
    virtual void WriteString(std::string_view Text);
    virtual void WritelnString(std::string_view Text);
};

} // namespace ombrel
