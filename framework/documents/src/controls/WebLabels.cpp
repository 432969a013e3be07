// Text labels.
#include <ombrel/documents/WebLabels.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ControlHelpers.h>
#include "ControlPrinting.h"
#include <ombrel/runtime/FacadeEncoding.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/HTMLCanvas.h>
#include "LinkCheck.h"
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/documents/WebDocument.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include <ombrel/server/_SystemDatabase.h>

namespace ombrel {

// Draws a text label as HTML or on a printed page, with the text taken from the caption or from a
// bound database field. Loaded turns the caption into the rich-text output format once, while
// bound text goes through the same default attributes each time it is read. RenderHTML settles
// text and link together, checks a link that came from the record, then writes anchor, box and
// text. The size style, the padding style and the cached dynamic height must agree, since together
// they decide how much room the text gets.
OMBREL_DEFINE_CLASS(TextLabel, Field<&TextLabel::RichTextFormat>("RichTextFormat"),
                    Field<&TextLabel::EncodeHTMLEntities>("EncodeHTMLEntities"))
OMBREL_DEFINE_CLASS(PopupLabel)
OMBREL_DEFINE_CLASS(ProgressBarStatusLabel)

TextLabel::TextLabel() {
    // Transparent by default, so RenderPDF passes clNone instead of fColor. The csBackgroundImg
    // bit also matters beyond styling: without it the effect-text checks in the size style and in
    // RenderHTML are false.
    fTransparent = 1;
    CtrlStyles |= csOverflow | csTextAlign | csWordWrap | csBackgroundImg;
}

void TextLabel::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    // A template of another class still gives its common settings through the base call; only
    // these two fields need a TextLabel.
    if (auto* From = dynamic_cast<TextLabel*>(&Template)) {
        RichTextFormat = From->RichTextFormat;
        EncodeHTMLEntities = From->EncodeHTMLEntities;
    }
}

// Font and alignment for rich text that sets none itself. Loaded and GetProperty_DBValue both use
// it, so captions and field values start from the same look.
TRichTextDefaultAttrs TextLabel::DefaultAttrs() const {
    TRichTextDefaultAttrs Attrs;
    Attrs.FontName = Design().fFont.GetName();
    Attrs.FontColor = Design().fFont.GetColor();
    Attrs.FontSize = Design().fFont.GetProperty_Size();
    Attrs.FontStyle = Design().fFont.GetStyle();
    Attrs.Alignment = fAlignment;
    return Attrs;
}

void TextLabel::Loaded() {
    TWebControl::Loaded();
    const std::string& CharSet = Catalog().XAppBrowserCharSet;
    std::string Caption = WideStringToAnsiString(MakeRichText(AnsiStringToWideString(Design().fCaption, CharSet, false),
                                                              RichTextFormat, DefaultAttrs(), RichTextOutputFormat()),
                                                 CharSet);
    if (Caption != Design().fCaption) // a clone keeps sharing its template's texts when nothing changes
        EditDesign().fCaption = std::move(Caption);
}

std::string TextLabel::GetProperty_DBValue() {
    if (!DBField)
        return {};
    // The attributes live on the stack and are passed by address, which is enough for the duration
    // of this call.
    const TRichTextDefaultAttrs Attrs = DefaultAttrs();
    return FormatDBField(*DBField, &Attrs, Design().fFormat, GetProperty_CurrentLocale(), GetDBCharset(),
                         RichTextOutputFormat());
}

// Without JavaScript the height is the one measured on the server by GetProperty_dynHeight;
// otherwise the base class decides.
std::int32_t TextLabel::GetProperty_htmlHeight() {
    return WebDocument && WebDocument->GetProperty_NoJavaScript() ? GetProperty_dynHeight()
                                                                  : TWebControl::GetProperty_htmlHeight();
}

std::string TextLabel::GetCtrlHTMLSizeStyle() {
    const bool TextDrawn = (CtrlStyles & csBackgroundImg) && Background() && Background()->UseEffectText();
    const TYQMargins& P = Design().fPadding;
    // Padding is taken off here because GetCtrlInnerPaddingStyle writes it separately and CSS adds
    // it to the width. With a width of 200 and side paddings that come to 10 pixels, the style
    // says 190 and the box still takes 200. Text drawn by the background needs a fixed box even
    // when the label sizes itself.
    if (!FAutoSize || TextDrawn) {
        std::string R = "width:" + GetCoordStr(GetProperty_htmlWidth() - Pixel(P.Left + P.Right)) + ";";
        if (!FAutoHeight)
            R += "height:" + GetCoordStr(GetProperty_htmlHeight() - Pixel(P.Top + P.Bottom)) + ";";
        return R;
    }
    // A self-sizing label that wraps still needs a width to wrap at; its height follows the text.
    // Without wrapping no size is written at all.
    if (fWordWrap)
        return "width:" + GetCoordStr(GetProperty_htmlWidth() - Pixel(P.Left + P.Right)) + ";";
    return {};
}

std::string TextLabel::GetCtrlInnerPaddingStyle() const {
    const TYQMargins& P = Design().fPadding;
    const std::string Padding = GetPaddingOrMarginStr(P.Left, P.Top, P.Right, P.Bottom);
    return Padding.empty() ? std::string() : "padding:" + Padding + ";";
}

std::string TextLabel::GetCtrlInnerHTMLStyle() {
    return TWebControl::GetCtrlInnerHTMLStyle() + GetCtrlInnerPaddingStyle();
}

// The whole element is written by the opening call, so the closing call only reports success.
bool TextLabel::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    if (Closing)
        return true;
    const TDBFieldInfo* Info = GetDBFieldInfo(true);
    const std::string ActualFormat = !Design().fFormat.empty() ? Design().fFormat : Info ? Info->Format : std::string();
    const bool Bound = IsVariant && DBField;
    std::string Text = GetDisplayValue(), URL;
    // Only a link cut from the formatted hyperlink text arrives escaped.
    bool NoHijax = false, FromRecord = false, URLEscaped = false;
    const std::string DataSource = WebDocument ? WebDocument->fDataSource : std::string();
    // Without field information the type is -1, which matches none of the link types below.
    const int Type = Info ? static_cast<int>(Info->DataType) : -1;
    if (IsVariant && Info && (Type == 14 || (Type >= 18 && Type <= 24))) {
        FromRecord = true;
        if (!DBField) {
            // An unbound label shows its design-time text; its hyperlink is tried first, and the
            // text itself serves as the address when that comes out empty.
            URL = EvaluateSpecialStrings(Design().FHyperlink, DataSource, GetDBRecordSet());
            if (URL.empty())
                URL = Text;
            NoHijax = true;
        } else if (Type == 14) {
            // The formatted value holds text and address in one string: "Report#docs/a.pdf" shows
            // "Report" and links to "docs/a.pdf". Without a '#' the whole value is both text and
            // address.
            const std::size_t Hash = Text.find('#');
            URL = Hash == std::string::npos ? Text : Text.substr(Hash + 1);
            URLEscaped = true;
            if (Hash != std::string::npos)
                Text.erase(Hash);
        } else {
            URL = DBField->AsURL(*Info, true, false);
            // A whole address comes with the base URL; the one after the file's name is relative.
            if (const std::size_t Hash = URL.find('#'); Hash != std::string::npos) {
                // The file's name comes from the record, not through the field formatting.
                Text = webcontrols::EnQuote(std::string_view(URL).substr(0, Hash));
                URL = PrependURLWithBaseURL(std::string_view(URL).substr(Hash + 1));
            }
            NoHijax = true;
        }
    } else {
        URL = EvaluateSpecialStrings(Design().FHyperlink, DataSource, GetDBRecordSet());
        // The test looks at the hyperlink as designed, before evaluation, because the evaluated
        // string no longer shows whether a part came from the record. A hyperlink without field
        // references skips the scheme check below.
        FromRecord = HasFieldReference(Design().FHyperlink);
    }
    // A bound text comes escaped from the field formatting: escaping it again would show entities.
    if (EncodeHTMLEntities && !Bound)
        Text = webcontrols::EnQuote(Text);
    // A link taken from the record is written only when relative or of an allowed scheme.
    if (FromRecord && !IsLinkAllowed(URL, cLinkSchemes))
        URL.clear();
    // Only an HTML canvas can open an anchor; on another canvas the label is written without its
    // link. The same flag guards EndAnchor, so the pair stays balanced.
    auto* Html = dynamic_cast<THTMLCanvas*>(&Canvas);
    const bool Anchor = !URL.empty() && Html;
    if (Anchor)
        Html->BeginAnchor(WebDocument ? WebDocument->ResolveURL(URL) : URL, Design().FHyperlinkTarget,
                          Design().FHyperlinkTitle, NoHijax, URLEscaped);
    Canvas.WriteString("<div " + GetCtrlID() + GetCtrlHTMLStyle() + GetCtrlEnabledState() + GetCtrlHTMLHint() + ">");
    // The background draws the text itself here, so writing it again would show it twice.
    if ((CtrlStyles & csBackgroundImg) && Background() && Background()->UseEffectText())
        Text.clear();
    RenderBackgroundHTML(Canvas);
    Canvas.WritelnString(Text + "</div>");
    if (Anchor)
        Html->EndAnchor();
    // The format goes into a hidden input beside the label, quoted because it may hold characters
    // that would end the attribute. It is written only for a single-record view with JavaScript.
    const auto* Document = dynamic_cast<const TWebDocument*>(WebDocument);
    if (Document && Document->JavaScriptSupported && Document->fViewMode == TPageViewMode::vmSingle)
        Canvas.WritelnString(" <input " + GetCtrlIDExt("HI") + HtmlAttribute("type", "hidden") +
                             HtmlAttribute("value", webcontrols::EnQuote(ActualFormat)) + " /> ");
    return true;
}

bool TextLabel::RenderPDF(TWebCanvas& Canvas) {
    if (!PrintsOn(*this, Canvas))
        return false;
    // Centre and justify both print centred; a placement not named here prints at the top.
    TVertAlignment Vertical = vaTopJustify;
    if (fVerticalPlacement == TVerticalPlacement::vpCentre || fVerticalPlacement == TVerticalPlacement::vpJustify)
        Vertical = vaCenterJustify;
    else if (fVerticalPlacement == TVerticalPlacement::vpBottomJustify)
        Vertical = vaBottomJustify;
    PrintFramedText(*this, Canvas, fTransparent ? clNone : fColor, GetProperty_Value(), Vertical, fWordWrap != 0,
                    !FAutoSize);
    return true;
}

std::int32_t TextLabel::GetProperty_dynHeight() {
    // Measured on first use and kept. Code that changes the text, font or width afterwards must
    // set fdynHeight back to cNotComputed, or the old height stays.
    if (fdynHeight == cNotComputed)
        fdynHeight = FittedTextHeight(*this, TWebControl::GetProperty_dynHeight(), true);
    return fdynHeight;
}

} // namespace ombrel
