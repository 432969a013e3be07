// Text edits and the edit parts of composite controls.
#include "WebEdits.h"

#include <ombrel/documents/ControlHelpers.h>
#include "ControlPrinting.h"
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>

namespace ombrel {

// Renders text edits as an HTML input or textarea and prints them as framed text. The parts of
// composite controls reuse that rendering and redirect where the value and field come from:
// ValueOwner names the control whose binding decides about escaping, while GetProperty_Value and
// DataFieldSysName fetch the data from the parent. These overrides have to agree, or a value would
// be escaped twice or not at all.
OMBREL_DEFINE_CLASS(TextEdit, Field<&TControlDesign::fCaption>("Text"),
                    Field<&TextEdit::RichTextFormat>("RichTextFormat"), Field<&TextEdit::IsPassword>("IsPassword"),
                    Field<&TextEdit::MultiLine>("MultiLine"), Field<&TextEdit::MaxLength>("MaxLength"),
                    Field<&TextEdit::Mask>("Mask"),
                    EnumField<&TextEdit::CharCase>("CharCase", "ccNoChange|ccLowerCase|ccUpperCase"),
                    Field<&TextEdit::EmptyChar>("EmptyChar"), Field<&TextEdit::MaskEmptyChar>("MaskEmptyChar"))
OMBREL_DEFINE_CLASS(MaskEdit)
OMBREL_DEFINE_CLASS(TextEditPart)
OMBREL_DEFINE_CLASS(DateTimeInplaceEdit)
OMBREL_DEFINE_CLASS(ComboInplaceEdit)

TextEdit::TextEdit() { CtrlStyles |= csOverflow | csTextAlign | csBackgroundImg; }

void TextEdit::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // A template of another class still passes on the base properties; the edit's own then keep
    // their defaults.
    if (auto* From = dynamic_cast<TextEdit*>(&Template)) {
        RichTextFormat = From->RichTextFormat;
        IsPassword = From->IsPassword;
        MultiLine = From->MultiLine;
        MaxLength = From->MaxLength;
        Mask = From->Mask;
        CharCase = From->CharCase;
        EmptyChar = From->EmptyChar;
        MaskEmptyChar = From->MaskEmptyChar;
    }
}

// An edit without a colour says so explicitly, since browsers otherwise paint input fields in a
// default colour.
std::string TextEdit::GetCtrlHTMLColorStyle() const {
    const std::string Color = TWebControl::GetCtrlHTMLColorStyle();
    return Color.empty() ? "background-color:transparent;" : Color;
}

// The field is smaller than the control by the padding and 2 more in each direction: padding of 4
// left and 4 right takes Pixel(10) off the width.
std::string TextEdit::GetCtrlInnerHTMLSizeStyle() {
    const TYQMargins& P = Design().fPadding;
    return "width:" + GetCoordStr(GetProperty_htmlWidth() - Pixel(P.Left + P.Right + 2)) +
           ";height:" + GetCoordStr(GetProperty_htmlHeight() - Pixel(P.Top + P.Bottom + 2)) + ";";
}

void TextEdit::RenderControlHTML(TWebCanvas& Canvas) {
    // Bound values arrive escaped from the field formatting; any other text is escaped here, so
    // a stored "</textarea>" or quote stays text.
    std::string Value = GetDisplayValue();
    // For a part this may be the parent, whose binding tells whether the value came from field
    // formatting.
    const TWebControl& Owner = ValueOwner();
    if (!(Owner.IsVariant && Owner.DBField))
        Value = webcontrols::EnQuote(Value);
    std::string Attributes = IsPassword  ? HtmlAttribute("type", "password") + " "
                             : MultiLine ? std::string(" ")
                                         : HtmlAttribute("type", "text") + " ";
    if (fReadOnly)
        Attributes += HtmlAttribute("readonly", "readonly") + " ";
    // A limit of -1 writes no attribute, while 0 is written as a real limit. Multi-line edits get
    // none.
    if (MaxLength != -1 && !MultiLine)
        Attributes += "maxlength=\"" + IntToStr(MaxLength) + "\" ";
    std::string Color = "background:transparent;";
    // The control's colour is repeated on the inner field for this engine alone; elsewhere the
    // field is transparent and shows what lies behind it.
    if (fColor != clNone && !fTransparent && WebDocument && WebDocument->EngineID() == "MS")
        Color = "background-color:" + ColorToHtmlHex(fColor) + ";";
    std::string Style = "position:absolute;border:none;outline:none;-webkit-appearance:none;" +
                        GetCtrlInnerHTMLPositionStyle() + GetCtrlInnerHTMLSizeStyle() + Color;
    Style += InnerGroupStyles(*this, false);
    const std::string StyleAttribute = HtmlAttribute("style", Style) + " ";
    const std::string TabIndex = HtmlAttribute("tabindex", IntToStr(fTabOrder));
    if (MultiLine) {
        if (fWordWrap)
            Attributes += " wrap=\"soft\" ";
        Attributes += " wrap=\"off\" ";
        Canvas.WritelnString("<textarea" + GetCtrlIDExt("Edit") + TabIndex + StyleAttribute + Attributes +
                             GetCtrlEnabledState() + " rows=\"\" cols=\"\"" + GetCtrlHTMLHint() + ">");
        // Anything between the tags belongs to the value, so a line end added here would be sent
        // back with the form.
        Canvas.WriteString(Value);
        Canvas.WritelnString("</textarea>");
    } else {
        Canvas.WritelnString("<input " + GetCtrlIDExt("Edit") + TabIndex + StyleAttribute + Attributes +
                             GetCtrlEnabledState() + HtmlAttribute("value", Value) + " " + GetCtrlHTMLHint() + " />");
    }
}

bool TextEdit::RenderPDF(TWebCanvas& Canvas) {
    if (!PrintsOn(*this, Canvas))
        return false;
    PrintFramedText(*this, Canvas, fColor, GetProperty_Value(), vaTopJustify, fWordWrap != 0, false);
    return true;
}

// Runs after the TextEdit constructor, so the style bits set there remain. With clNone the
// rendering takes its transparent background and the composite's own colour shows through.
TextEditPart::TextEditPart() {
    fBorderWidth = 0;
    fBorderStyle = TBorderStyle::bsNone;
    fColor = clNone;
}

std::string TextEditPart::GetCtrlEnabledState() const { return PartEnabledState(*this); }

// Without a parent the part acts as an ordinary edit. Unlike the combo box part, it asks the
// parent whether or not the parent is bound.
std::string DateTimeInplaceEdit::GetProperty_Value() {
    return Parent ? Parent->GetProperty_Value() : TextEditPart::GetProperty_Value();
}

std::string DateTimeInplaceEdit::DataFieldSysName() const {
    return Parent ? Parent->DataFieldSysName() : TextEditPart::DataFieldSysName();
}

std::string ComboInplaceEdit::GetProperty_Value() {
    TWebControl& Owner = ValueOwner();
    // ValueOwner returns this part when the parent is not bound; calling the virtual getter on it
    // would then recurse without end, so the base version is named explicitly.
    return &Owner == this ? TextEditPart::GetProperty_Value() : Owner.GetProperty_Value();
}

std::string ComboInplaceEdit::DataFieldSysName() const {
    // Follows the parent even when it is unbound and the value is the part's own.
    return Parent ? Parent->DataFieldSysName() : TextEditPart::DataFieldSysName();
}

TDBFieldInfo* ComboInplaceEdit::GetDBFieldInfo(bool UseBaseTables) const {
    return Parent ? Parent->GetDBFieldInfo(UseBaseTables) : TextEditPart::GetDBFieldInfo(UseBaseTables);
}

std::int32_t TextEdit::GetProperty_dynHeight() {
    // Measured once and kept in fdynHeight; later changes to the text do not alter the height
    // until that is reset.
    if (fdynHeight == cNotComputed)
        fdynHeight = FittedTextHeight(*this, TWebControl::GetProperty_dynHeight(), false);
    return fdynHeight;
}

} // namespace ombrel
