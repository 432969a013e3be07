// The drawing target's base: a clip stack and operations that draw nothing.

#include <ombrel/documents/WebCanvas.h>

namespace ombrel {

// Keeps a stack of clip rectangles and gives the output calls bodies that do nothing. PushClipRect
// adds to the end of ClipRects, CurrentClipRect reads the last entry and PopClipRect removes it,
// so the innermost clip is the one in force. The drawing, pen, brush, font and text calls ignore
// their arguments and leave the stack alone.
TWebCanvas::TWebCanvas(THttpServer* AHTTPServer, TControlDocument* ATopDocument)
    : HTTPServer(AHTTPServer), TopDocument(ATopDocument) {}

void TWebCanvas::WriteToResponseStream(THttpResponse&) {}
void TWebCanvas::ClearClipRectStack() { ClipRects.Clear(); }

// Only the last rectangle counts: a pushed one is not intersected with those below it. With an
// empty stack the answer is a 10000 by 10000 area at the origin, so callers need no empty case.
TRect TWebCanvas::CurrentClipRect() {
    return ClipRects.Count() > 0 ? ClipRects.GetItems(ClipRects.Count() - 1) : TRect{0, 0, 10000, 10000};
}

// A pop on an empty stack does nothing.
void TWebCanvas::PopClipRect() {
    if (ClipRects.Count() > 0)
        ClipRects.Delete(ClipRects.Count() - 1);
}

void TWebCanvas::PushClipRect(const TRect& Rect) { ClipRects.Add(Rect); }

std::int32_t TWebCanvas::GetBlockTextHeight(std::int32_t, TBorderStyle, THTMLBorderSides, std::int32_t,
                                            std::string_view, bool) {
    // No text is measured here, so the height is zero for any input.
    return 0;
}

void TWebCanvas::SetFontStyle(const TWebControl&) {}
void TWebCanvas::DrawText(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TAlignment, TVertAlignment,
                          std::string_view, bool, bool) {}
void TWebCanvas::FillRect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void TWebCanvas::Frame3D(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TColor, TColor, std::int32_t) {}
void TWebCanvas::HorizontalLine(std::int32_t, std::int32_t, std::int32_t) {}
void TWebCanvas::LineTo(std::int32_t, std::int32_t) {}
void TWebCanvas::MoveTo(std::int32_t, std::int32_t) {}
void TWebCanvas::Point(std::int32_t, std::int32_t) {}
void TWebCanvas::Rectangle(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void TWebCanvas::SelectBrush(TColor, std::int32_t) {}
void TWebCanvas::SelectFont(std::string_view, TColor, std::int32_t, bool, bool, bool, bool) {}
void TWebCanvas::SelectPen(std::int32_t, TColor, std::int32_t) {}
void TWebCanvas::StretchDraw(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const TDeviceGraphic*) {}
void TWebCanvas::RectangleExt(std::int32_t, std::int32_t, std::int32_t, std::int32_t, TBorderStyle, THTMLBorderSides,
                              std::int32_t, TColor, TColor, std::string_view, TAlignment, TVertAlignment, bool, bool) {}
void TWebCanvas::VerticalLine(std::int32_t, std::int32_t, std::int32_t) {}
void TWebCanvas::WriteString(std::string_view) {}
void TWebCanvas::WritelnString(std::string_view) {}

} // namespace ombrel
