// The edit class's drawing of a host's cell that is not being edited: the value as text in the
// cell's inset rectangle, and the measuring the host may ask for.
#include <canvas/Canvas.h>

#include "xpcontrols/xpdxEdit.h"

namespace xpcontrols {

// Fills a cell with its background colour and draws its value as text in an inset rectangle. It
// works from ViewData alone and writes the measured height and line count back there when asked.
// False means that nothing was drawn because the active editor paints the cell itself.
bool TCustomXPDXEdit::DrawClientArea(canvas::TCanvas& Canvas, TdxViewData& ViewData) {
    if (ViewData.DrawnByActiveEditor)
        return false;
    const canvas::TRect Cell = ViewData.CellRect;
    canvas::TRect R = ViewData.InnerStyle
                          ? canvas::InflateRect(Cell, -2, -2)
                          : canvas::TRect{Cell.Left + 1 + ViewData.LeftMargin, Cell.Top + 1 + ViewData.TopMargin,
                                          Cell.Right - 1 - ViewData.RightMargin, Cell.Bottom - 1};
    // Keeps an ampersand in the value as a plain character instead of an underline mark.
    std::uint32_t Format = canvas::DT_NOPREFIX;
    Format |= ViewData.Alignment == TdxTextAlignment::taRight    ? canvas::DT_RIGHT
              : ViewData.Alignment == TdxTextAlignment::taCenter ? canvas::DT_CENTER
                                                                 : canvas::DT_LEFT;
    Format |= ViewData.WordWrap ? canvas::DT_WORDBREAK : canvas::DT_SINGLELINE;
    if (ViewData.EndEllipsis)
        Format |= canvas::DT_END_ELLIPSIS;
    Canvas.Font() = ViewData.Font;
    Canvas.Font().Color = ViewData.TextColor;
    Canvas.Brush().Style = canvas::TBrushStyle::bsSolid;
    Canvas.Brush().Color = ViewData.BackColor;
    Canvas.FillRect(Cell);
    // The whole cell is filled by now, so the text is drawn without a background of its own.
    Canvas.Brush().Style = canvas::TBrushStyle::bsClear;
    const std::int32_t Height = Canvas.DrawText(ViewData.Value, R, Format);
    if (ViewData.CalcHeight) {
        canvas::TTextMetric Metric;
        Canvas.Handle().GetTextMetrics(Metric);
        ViewData.DrawnHeight = Height - (ViewData.InnerStyle ? 2 : ViewData.TopMargin + 2);
        // A height of 26 with a font height of 13 gives 2 lines; a font height of 0 gives 0
        // instead of a division by zero.
        ViewData.LineCount = Metric.tmHeight > 0 ? Height / Metric.tmHeight : 0;
    }
    return true;
}

} // namespace xpcontrols
