// Buttons, button parts, check boxes and option buttons.
#include "WebButtons.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ControlHelpers.h>
#include "ControlPrinting.h"
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/documents/SystemGraphics.h>
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>

#include <algorithm>

namespace ombrel {

// Renders buttons, check boxes and option buttons as HTML inputs and prints check boxes to PDF. A
// button's input is styled by small helpers that combine the frame offsets of its background with
// the padding of its design. Check boxes and option buttons share one table writer and pass it
// only their row, cell and the start of their input. InitFromTemplate copies the base part first
// and then the fields added here, which the later rendering reads.
OMBREL_DEFINE_CLASS(Button, Field<&Button::Default>("Default"))
OMBREL_DEFINE_CLASS(ButtonBackground, Field<&ButtonBackground::OffsetLeft>("OffsetLeft"),
                    Field<&ButtonBackground::OffsetTop>("OffsetTop"),
                    Field<&ButtonBackground::OffsetRight>("OffsetRight"),
                    Field<&ButtonBackground::OffsetBottom>("OffsetBottom"))
OMBREL_DEFINE_CLASS(ButtonPart)
OMBREL_DEFINE_CLASS(CalendarDayThisMonth)
OMBREL_DEFINE_CLASS(CalendarDayOtherMonth)
OMBREL_DEFINE_CLASS(CalendarPrevYear)
OMBREL_DEFINE_CLASS(CalendarNextYear)
OMBREL_DEFINE_CLASS(CalendarPrevMonth)
OMBREL_DEFINE_CLASS(CalendarNextMonth)
OMBREL_DEFINE_CLASS(ListBoxItem)
OMBREL_DEFINE_CLASS(PopupButton)
OMBREL_DEFINE_CLASS(MenuItem)
OMBREL_DEFINE_CLASS(FileSelectButton)
OMBREL_DEFINE_CLASS(FileSubmitButton)
OMBREL_DEFINE_CLASS(DateTimeInplaceButton)
OMBREL_DEFINE_CLASS(ComboInplaceButton)
OMBREL_DEFINE_CLASS(TWebBooleanCtrl, Field<&TWebBooleanCtrl::Checked>("Checked"))
OMBREL_DEFINE_CLASS(CheckBox)
OMBREL_DEFINE_CLASS(OptionButton)

void ButtonBackground::InitFromTemplate(const TWebControlBackground& Source) {
    TWebControlBackground::InitFromTemplate(Source);
    // A source that is a plain background has no offsets to give, so the present ones are kept.
    if (const auto* From = dynamic_cast<const ButtonBackground*>(&Source)) {
        OffsetLeft = From->OffsetLeft;
        OffsetTop = From->OffsetTop;
        OffsetRight = From->OffsetRight;
        OffsetBottom = From->OffsetBottom;
    }
}

// GetOffsets and RenderControlHTML both test csBackgroundImg; a button without the flag is laid
// out with no frame offsets, even if it has a background.
Button::Button() { CtrlStyles |= csTextAlign | csBackgroundImg; }

TControlBackgroundPtr Button::CreateControlBackground() { return std::make_unique<ButtonBackground>(*this); }

void Button::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    if (auto* From = dynamic_cast<Button*>(&Template))
        Default = From->Default;
}

void Button::Loaded() {
    TWebControl::Loaded();
    // Runs after the base class has loaded the control: a button designed with an inset border is
    // shown raised, and other borders stay as they are.
    if (fBorderStyle == TBorderStyle::bsInSet)
        fBorderStyle = TBorderStyle::bsOutSet;
}

void Button::GetOffsets(std::int32_t& Left, std::int32_t& Top, std::int32_t& Right, std::int32_t& Bottom) const {
    // All four are cleared before the early return, so callers can pass uninitialised variables
    // and use them whatever happens.
    Left = Top = Right = Bottom = 0;
    const auto* Frame = dynamic_cast<const ButtonBackground*>(Background());
    if (!(CtrlStyles & csBackgroundImg) || !Frame)
        return;
    Left = Frame->OffsetLeft;
    Top = Frame->OffsetTop;
    Right = Frame->OffsetRight;
    Bottom = Frame->OffsetBottom;
}

std::string Button::GetCtrlInnerMarginStyle() const {
    std::int32_t L, T, R, B;
    GetOffsets(L, T, R, B);
    const TYQMargins& P = Design().fPadding;
    const std::string Margin = GetPaddingOrMarginStr(P.Left + L, P.Top + T, P.Right + R, P.Bottom + B);
    return Margin.empty() ? "margin:0px;" : "margin:" + Margin + ";";
}

std::string Button::GetCtrlInnerPaddingStyle() const {
    const TYQMargins& P = Design().fPadding;
    const std::string Padding = GetPaddingOrMarginStr(P.Left, P.Top, P.Right, P.Bottom);
    // Zero is written out because browsers give button inputs a padding of their own when none is
    // set.
    return Padding.empty() ? "padding:0px;" : "padding:" + Padding + ";";
}

std::string Button::GetCtrlInnerHTMLPositionStyle() const {
    std::int32_t L, T, R, B;
    GetOffsets(L, T, R, B);
    return "left:" + ToPx(L) + ";top:" + ToPx(T) + ";";
}

// Offsets wider than the control leave an input of no size rather than a negative one.
std::string Button::GetCtrlInnerHTMLSizeStyle() {
    // Here the content decides the size, so no width or height may be written.
    if (IsSizeDefinedByContent())
        return {};
    std::int32_t L, T, R, B;
    GetOffsets(L, T, R, B);
    // Offsets are in pixels, so Pixel converts them before they are taken off the control's size:
    // offsets of 4 left and 6 right make the input Pixel(10) narrower.
    return "width:" + GetCoordStr(std::max(0, GetProperty_htmlWidth() - Pixel(L + R))) +
           ";height:" + GetCoordStr(std::max(0, GetProperty_htmlHeight() - Pixel(T + B))) + ";";
}

void Button::RenderControlHTML(TWebCanvas& Canvas) {
    // With an effect text only the value is emptied; the input is still written, so the button
    // keeps its tab stop and can be pressed.
    std::string Value = GetValueForAttribute();
    if ((CtrlStyles & csBackgroundImg) && Background() && Background()->UseEffectText())
        Value.clear();
    // A button sized by its content stays in the page flow, where it can stretch its container,
    // and keeps its distance by margins. Otherwise the input is placed absolutely, with position
    // and size worked out from the offsets.
    std::string Style;
    if (IsSizeDefinedByContent())
        Style =
            "position:relative;float:left;border:none;background:transparent;outline:none;-webkit-appearance:none;" +
            GetCtrlInnerMarginStyle();
    else
        Style = "position:absolute;border:none;background:transparent;outline:none;-webkit-appearance:none;" +
                GetCtrlInnerHTMLPositionStyle() + GetCtrlInnerHTMLSizeStyle() + GetCtrlInnerPaddingStyle();
    // Added last, because in a style attribute a later declaration overrides an earlier one of the
    // same property.
    Style += InnerGroupStyles(*this, true);
    Canvas.WritelnString("<input " + GetCtrlIDExt("Button") + HtmlAttribute("tabindex", IntToStr(fTabOrder)) +
                         HtmlAttribute("style", Style) + " " + GetCtrlEnabledState() +
                         HtmlAttribute("type", Default ? "submit" : "button") + HtmlAttribute("value", Value) + " " +
                         GetCtrlHTMLHint() + "/>");
}

std::string ButtonPart::GetCtrlEnabledState() const { return PartEnabledState(*this); }

bool TWebBooleanCtrl::GetProperty_Checked() const {
    // The field decides only when the control is variant and has one; a variant control without a
    // field falls back to the designed value.
    return IsVariant && DBField ? DBField->GetProperty_AsBoolean() : Checked != 0;
}

void TWebBooleanCtrl::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // Copies the designed value, not the result of GetProperty_Checked, so the copy still asks its
    // own field when it is rendered.
    if (auto* From = dynamic_cast<TWebBooleanCtrl*>(&Template))
        Checked = From->Checked;
}

// Transparent from the start, which RenderPDF turns into a caption without a fill colour.
CheckBox::CheckBox() { fTransparent = 1; }

OptionButton::OptionButton() { fTransparent = 1; }

namespace {

// The caption with each line break (CR LF, CR or LF) as "<br>".
std::string CaptionLines(std::string_view Caption) {
    std::string Out;
    for (std::size_t i = 0; i < Caption.size(); ++i) {
        // CR LF counts as one break, so "a", CR, LF, "b" becomes "a<br>b", while LF followed by CR
        // gives two.
        if (Caption[i] == '\r' || Caption[i] == '\n') {
            Out += "<br>";
            if (Caption[i] == '\r' && i + 1 < Caption.size() && Caption[i + 1] == '\n')
                ++i;
        } else {
            Out += Caption[i];
        }
    }
    return Out;
}

// The table of a Boolean control: its input (Input, without the tag's end) and its caption.
void WriteBooleanTable(TWebBooleanCtrl& Control, TWebCanvas& Canvas, std::string_view Row, std::string_view Cell,
                       const std::string& Input) {
    // The caption is held to the control's height; text beyond it is cut off, or can be scrolled
    // to when the control grows by scrolling.
    THtmlStyler Caption;
    Caption.AddString("height", GetCoordStr(Control.GetProperty_htmlHeight()));
    Caption.AddString("overflow", Control.fCanGrow == TCanGrow::Scroll ? "auto" : "hidden");
    // The input tag is still open here, so the checked and enabled states can be added before "
    // />" ends it. The table carries the control's own ID, and the input and the caption get
    // extended ones.
    Canvas.WritelnString("<table" + HtmlAttribute("cellspacing", "0") + HtmlAttribute("cellpadding", "0") + " " +
                         Control.GetCtrlID() + " " + Control.GetCtrlHTMLStyle() + Control.GetCtrlHTMLHint() + ">" +
                         std::string(Row) + std::string(Cell) + Input +
                         (Control.GetProperty_Checked() ? HtmlAttribute("checked", "checked") : "") +
                         Control.GetCtrlEnabledState() + " /></td><td><span " + Control.GetCtrlIDExt("CAP") +
                         Caption.Get() + ">" + CaptionLines(Control.Design().fCaption) + "</span></td></tr></table>");
}

} // namespace

bool CheckBox::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    // The opening call writes the complete table, so the closing call has nothing to add.
    if (!Closing)
        WriteBooleanTable(*this, Canvas, "<tr" + HtmlAttribute("valign", "top") + " >",
                          "<td" + HtmlAttribute("style", "width:14px;") + ">",
                          "<input" + HtmlAttribute("tabindex", IntToStr(fTabOrder)) + GetCtrlIDExt("CBX") +
                              HtmlAttribute("style", "position:relative;left:-2px;top:-2px") +
                              HtmlAttribute("type", "checkbox"));
    return true;
}

bool OptionButton::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    if (Closing)
        return true;
    // Browsers allow one checked option per name, so buttons with the same document, parent and
    // band index exclude each other. Instance "Orders", parent "Box" and band index 2 give
    // "Orders_Box_2"; the same buttons at index 3 form a group of their own.
    const std::string Group = (WebDocument ? WebDocument->fInstanceName : std::string()) + "_" +
                              (Parent ? Parent->Name : std::string()) + "_" + IntToStr(GetBandIndex());
    WriteBooleanTable(*this, Canvas, "<tr" + HtmlAttribute("valign", "top") + ">",
                      "<td" + HtmlAttribute("width", "14px") + ">",
                      "<input" + HtmlAttribute("tabindex", IntToStr(fTabOrder)) + GetCtrlIDExt("RDB") +
                          HtmlAttribute("style", "position:relative;left:-2px;top:-2px") +
                          HtmlAttribute("type", "radio") + HtmlAttribute("name", webcontrols::EnQuote(Group)));
    return true;
}

bool CheckBox::RenderPDF(TWebCanvas& Canvas) {
    const std::int32_t Height = GetProperty_dynHeight();
    if (!PrintsOn(*this, Canvas) || Height == 0)
        return false;
    const char* Resource = GetProperty_Checked() ? "CheckBoxChecked.bmp" : "CheckBoxUnchecked.bmp";
    // If the catalogue lacks the bitmap, the box is left out and the caption is still printed.
    if (const TResourceData* Data = Catalog().GetProperty_ResourceData(Resource)) {
        TDeviceGraphic Box;
        Box.LoadFromBitmapStream(Data->Bytes());
        // A damaged bitmap decodes to nothing and is left out; the caption still prints.
        if (!Box.IsEmpty()) {
            const std::int32_t Left = GetProperty_dynLeft(), Top = GetProperty_dynTop();
            // The box is 1600 wide and high, ends 1900 left of the control and is centred on its
            // height: with Top 10000 and Height 5000 it runs from 11700 to 13300. A control lower
            // than 1600 is overlapped equally above and below.
            Canvas.StretchDraw(Left - 3500, Top + (Height - 1600) / 2, Left - 1900, Top + (Height + 1600) / 2, &Box);
        }
    }
    PrintFramedText(*this, Canvas, fTransparent ? clNone : fColor, Design().fCaption, vaCenterJustify, fWordWrap != 0,
                    false);
    return true;
}

} // namespace ombrel
