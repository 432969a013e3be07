// Printing helpers of the standard controls.
#include "ControlPrinting.h"

#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/documents/WebControl.h>

#include <string>

namespace ombrel {

// Gives the standard controls their shared steps for printing, fitting heights and writing inner
// HTML. Printing code can ask whether a control shows on the canvas and then draw its framed text.
// Both drawing and measuring select the control's font on the canvas first, and both use its
// dynamic width and borders. The HTML helpers return text pieces for the caller to join.
bool PrintsOn(TWebControl& Control, TWebCanvas& Canvas) {
    auto* Pdf = dynamic_cast<TPDFCanvas*>(&Canvas);
    return Pdf && Control.fVisible && !Pdf->IsOutsideClipRect(Control);
}

void PrintFramedText(TWebControl& Control, TWebCanvas& Canvas, TColor Fill, std::string_view Text,
                     TVertAlignment VertAlignment, bool WordWrap, bool Clip) {
    // The font must be set before the box is drawn, since the text is passed to the canvas without
    // one.
    Canvas.SetFontStyle(Control);
    Canvas.RectangleExt(Control.GetProperty_dynLeft(), Control.GetProperty_dynTop(), Control.GetProperty_dynWidth(),
                        Control.GetProperty_dynHeight(), Control.fBorderStyle, Control.fBorderSides,
                        Control.GetProperty_BorderWidth(), Control.fBorderColor, Fill, Text, Control.fAlignment,
                        VertAlignment, WordWrap, Clip);
}

std::int32_t FittedTextHeight(TWebControl& Control, std::int32_t Height, bool ScriptlessToo) {
    const bool CanGrow = Control.fCanGrow == TCanGrow::Yes, CanShrink = Control.fCanShrink != 0;
    TControlDocument* Doc = Control.WebDocument;
    // Any failed condition returns the design height before the text canvas is touched.
    if (!(CanGrow || CanShrink) || !Doc || !Doc->TextCanvas ||
        !(Doc->IsReport || (ScriptlessToo && Doc->GetProperty_NoJavaScript())))
        return Height;
    TWebCanvas& Canvas = *Doc->TextCanvas;
    // The height depends on the font, so it is selected before measuring.
    Canvas.SetFontStyle(Control);
    const std::int32_t Measured = Canvas.GetBlockTextHeight(Control.GetProperty_dynWidth(), Control.fBorderStyle,
                                                            Control.fBorderSides, Control.GetProperty_BorderWidth(),
                                                            Control.GetProperty_Value(), Control.fWordWrap != 0);
    // With a Height of 5000, a measured 8000 is used only if the control can grow, and a measured
    // 3000 only if it can shrink.
    if ((Measured > Height && CanGrow) || (Measured < Height && CanShrink))
        return Measured;
    return Height;
}

std::string HtmlAttribute(std::string_view Name, std::string_view Value) {
    return " " + std::string(Name) + "=\"" + std::string(Value) + "\"";
}

std::string InnerGroupStyles(const TWebControl& Control, bool WithOverflow) {
    std::string Style;
    if (Control.CtrlStyles & csFont)
        Style += Control.GetCtrlHTMLFontStyle();
    if (WithOverflow && (Control.CtrlStyles & csOverflow))
        Style += Control.GetCtrlHTMLOverflowStyle();
    if (Control.CtrlStyles & csCursor)
        Style += Control.GetCtrlHTMLCursorStyle();
    if (Control.CtrlStyles & csTextAlign)
        Style += Control.GetCtrlHTMLTextAlignStyle();
    if (Control.CtrlStyles & csWordWrap)
        Style += Control.GetCtrlHTMLWordWrapStyle();
    return Style;
}

std::string PartEnabledState(const TWebControl& Part) {
    // The qualified call goes straight to the base class's version, so an override that calls this
    // helper is not entered again.
    if (!Part.Parent)
        return Part.TWebControl::GetCtrlEnabledState();
    return Part.Parent->fEnabled ? std::string() : HtmlAttribute("disabled", "disabled");
}

} // namespace ombrel
