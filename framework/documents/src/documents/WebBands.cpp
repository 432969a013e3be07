// Bands: their HTML frame and hidden record fields, their printed rectangle and their
// navigation bars.
#include "WebBands.h"

#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ControlHelpers.h>
#include "controls/ControlPrinting.h"
#include <ombrel/runtime/Exception.h>
#include <ombrel/runtime/FacadeNumbers.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/runtime/StringList.h>
#include <ombrel/runtime/WebControlsQuote.h>
#include "controls/WebEdits.h"
#include "controls/WebImages.h"
#include <ombrel/documents/WebLabels.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace ombrel {

// Writes each band as nested divs in two calls: opening gives an outer div for page flow, the
// band's own div with its background and perhaps an inner flow div, and closing ends the same
// ones. BandFlow works out floating and clearing from the document's layout, view mode and
// columns. When a band is loaded, a TNavigationBarBuilder parses the bar's style text and fills
// the panels with child controls; the same parsing, without building, tells the document which
// buttons show.
OMBREL_DEFINE_CLASS(Band, Field<&Band::NavigationBar>("NavigationBar"))
OMBREL_DEFINE_CLASS(TRepeaterBand)

namespace {

// Positions and sizes grow from texts and column counts: kept within the coordinate range.
std::int32_t Coordinate(std::int64_t Value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Depends on its arguments alone. In a multi-column horizontal layout the detail band floats so
// that records sit side by side, and also clears in the first column to start a new row: column 1
// gives float and clear, column 2 float only. The other bands clear, so they begin below the
// floated records.
TBandFlow BandFlow(TContentLayout Layout, TPageViewMode ViewMode, bool MultiColumn, bool Detail, bool FirstColumn) {
    const bool Continuous = ViewMode != TPageViewMode::vmSingle;
    switch (Layout) {
    case TContentLayout::clHorizontal:
    case TContentLayout::clHorizontalFixed:
        return {Detail && MultiColumn, !Detail || (MultiColumn && FirstColumn)};
    case TContentLayout::clVertical:
    case TContentLayout::clVerticalFixed:
        return {false, MultiColumn && !Detail};
    // Flow takes no account of columns: outside vmSingle the detail band floats and the other
    // bands clear, while vmSingle gives neither.
    case TContentLayout::clFlow:
        return {Detail && Continuous, Continuous && !Detail};
    }
    return {};
}

// The flags are merged into those the base class has set: an assignment would lose the rest.
Band::Band() { CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont; }

TControlBackgroundPtr Band::CreateControlBackground() { return std::make_unique<BandBackground>(*this); }

// The style text is copied only from a template that is itself a Band, and it must be in place
// before Loaded, which builds the bar from it.
void Band::InitFromTemplate(TWebControl& Template) {
    TAbstractWebBand::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<Band*>(&Template))
        NavigationBar = T->NavigationBar;
}

void Band::Loaded() {
    TAbstractWebBand::Loaded();
    // Either panel may be missing. When both exist, fNavigationPanel ends up as the second, since
    // each build overwrites it.
    for (const char* Name : {"__NavigationPanel", "__HNavigationPanel"})
        if (TWebControl* Panel = ControlByName(Name))
            BuildNavigatorBar(Panel);
}

// The builder lives only for this call. The panel is remembered even when the bar is invisible and
// nothing was put into it.
void Band::BuildNavigatorBar(TWebControl* Panel) {
    TNavigationBarBuilder Builder(NavigationBar, GetThemeName());
    Builder.RebuildNavigationBar(*this, Panel);
    fNavigationPanel = Panel;
}

// Parses the style text anew at each call and builds nothing. TWebDocument::CountRecordsExactly
// reads the result, so an invisible bar does not ask for an exact record count.
std::string Band::GetVisibleNavigationButtons() {
    const TNavigationBarBuilder Builder(NavigationBar, GetThemeName());
    return Builder.fVisible ? Builder.fButtons : std::string();
}

std::int32_t Band::GetProperty_Height() const {
    const THttpServer* Server = WebDocument ? WebDocument->HttpServer : nullptr;
    // A height of 0 makes RenderHTML hide the band rather than leave it out, so its divs are still
    // written and closed.
    if (Kind != btDetail && Server && StringsEqual(Server->Request.GetURLParameterValue("CE"), "True"))
        return 0;
    return TAbstractWebBand::GetProperty_Height();
}

std::string Band::GetCtrlHTMLSizeStyle() {
    TWebDocument* Doc = Document();
    // Both detail kinds keep the width of one column, because they repeat across the columns that
    // the other bands span.
    if (!Doc || !Doc->IsMultiColumn() || Kind == btDetail || Kind == btDetailEditable)
        return TAbstractWebBand::GetCtrlHTMLSizeStyle();
    // The product is taken in 64 bits and then limited: a width of 1,000,000 times 3,000 columns
    // is 3,000,000,000, which Coordinate brings down to 2,147,483,647.
    const std::int64_t Width = std::int64_t(GetProperty_htmlWidth()) * Doc->fColumnCount;
    return "width:" + GetCoordStr(Coordinate(Width)) + ";height:" + GetCoordStr(GetProperty_htmlHeight()) + ";";
}

// Relative positioning keeps the band in the page flow while making it the origin for children
// placed by coordinates. Centring comes from the automatic side margins.
std::string Band::GetCtrlHTMLPostionStyle() const {
    return fHorizontalPlacement == THorizontalPlacement::hpCentre ? "position:relative;margin:0 auto;padding:0px;"
                                                                  : "position:relative;margin:0px;padding:0px;";
}

// The closing call works out Flow again instead of remembering it, so the layout must not change
// between the two calls, or the number of closed divs would no longer match the opened ones.
bool Band::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    const bool Flow = GetProperty_Layout() == TLayout::lHorzFlow;
    if (Closing) {
        if (Flow)
            Canvas.WritelnString("</div>");
        Canvas.WritelnString("</div></div>");
        return true;
    }
    std::string Outer;
    if (GetProperty_Height() == 0)
        Outer = "display:none;";
    TWebDocument* Doc = Document();
    const TPageViewMode ViewMode = Doc ? Doc->GetProperty_ViewMode() : TPageViewMode::vmSingle;
    // The hidden inputs go out ahead of the band's divs. The extra row at the end stands for no
    // record, so it is hidden and gets no inputs. These branches assign Outer instead of
    // appending, which keeps a single display:none when the height is 0 as well.
    if (Kind == btDetail && ViewMode == TPageViewMode::vmContinuousEditable) {
        if (EndOfDocument)
            Outer = "display:none;";
        else
            RenderHiddenFields(Canvas);
    } else if (Kind == btDetailEditable) {
        Outer = "display:none;";
    }
    // Flow styles are added to whatever hides the band. A visible detail band in column 1 of a
    // three-column horizontal document gets "float:left;clear:both;".
    if (Doc) {
        const TBandFlow F =
            BandFlow(Doc->fContentLayout, ViewMode, Doc->IsMultiColumn(), Kind == btDetail, Doc->CurrentColumn == 1);
        if (F.Float)
            Outer += "float:left;";
        if (F.Clear)
            Outer += "clear:both;";
    }
    Canvas.WriteString("<div" + (Outer.empty() ? std::string() : HtmlAttribute("style", Outer)) + ">");
    Canvas.WritelnString("<div " + GetCtrlID() + GetCtrlHTMLStyle() + GetCtrlHTMLHint() + ">");
    RenderBackgroundHTML(Canvas);
    if (Flow) {
        // The strip is at least 4096 pixels wide, so controls in a row have room beyond the band's
        // edge: a band of 800 pixels gets 4096, one of 5000 keeps 5000.
        const std::int32_t Width = std::max(GetCoordIntInPixel(fWidth), 4096);
        Canvas.WritelnString("<div " + GetCtrlIDExt("Flow") +
                             HtmlAttribute("style", "position:relative;width:" + IntToStr(Width) + "px;height:100%") +
                             ">");
    }
    return true;
}

namespace {

// Stored objects and links: blob, picture, multimedia and document columns, linked or embedded.
bool IsDownloadType(TGenericDBDataType Type) { return Type >= gdtBlob && Type <= gdtLinkedDocument; }

// The field's value as the editable view's scripts read it back; IsURL tells that it is a download
// address, which comes escaped. A date or time the XML form cannot hold (outside years 1 to 9999) is empty.
std::string HiddenFieldValue(const TAnyDBField& Field, std::string_view DataSource, bool& IsURL) {
    // Cleared first, so that every return except the download address reports plain text, which
    // the caller still has to escape.
    IsURL = false;
    try {
        if (Field.IsTimeStamp())
            return DateTimeToXML(Field.GetProperty_AsDateTime());
        if (Field.IsTime())
            return TimeToXML(Field.GetProperty_AsDateTime());
        if (Field.IsDate())
            return DateToXML(Field.GetProperty_AsDate());
    } catch (const EConvertError&) {
        return {};
    }
    if (Field.IsBlob()) {
        // Being a blob is not enough: without a description, or with a type outside the download
        // range, the field falls through and is written as text.
        const TDBFieldInfo* Info = GetDBFieldInfoEx(DataSource, Field.Name, true);
        if (Info && IsDownloadType(Info->DataType)) {
            IsURL = true;
            return Field.AsURL(*Info, true, true);
        }
    }
    std::string Text = Field.GetProperty_AsString();
    // A numeric field without text is written as 0, so that scripts read back a number.
    if (Text.empty() && Field.IsNumeric())
        Text = "0";
    return Text;
}

} // namespace

// Reads the record the set currently stands on and does not move it, so the set must be positioned
// before the band is rendered.
void Band::RenderHiddenFields(TWebCanvas& Canvas) {
    const TWebDocument* Doc = Document();
    if (!Doc || !Doc->JavaScriptSupported || Doc->fDataSource.empty())
        return;
    const TAnyDBRecordset* Records = Doc->BandRecordSet(Kind);
    if (!Records)
        return;
    for (std::int32_t i = 0; i < Records->FieldCount(); ++i) {
        const TAnyDBField& Field = Records->GetProperty_Field(i);
        bool IsURL = false;
        std::string Value = HiddenFieldValue(Field, Doc->fDataSource, IsURL);
        // The download address comes escaped for XHTML, its values percent-encoded.
        if (!IsURL)
            Value = webcontrols::EnQuote(Value);
        Canvas.WritelnString("<input " + GetCtrlIDExt(Field.Name) + HtmlAttribute("type", "hidden") +
                             HtmlAttribute("value", Value) + "/>");
    }
}

bool Band::RenderPDF(TWebCanvas& Canvas) {
    if (!PrintsOn(*this, Canvas) || GetProperty_dynHeight() == 0)
        return false;
    PrintFramedText(*this, Canvas, fColor, {}, vaTopJustify, false, false);
    return true;
}

// The text is parsed at once, so inherited values such as fVisible and fButtons can be read
// straight after construction.
TNavigationBarBuilder::TNavigationBarBuilder(std::string_view StyleText, std::string_view ThemeName)
    : fThemeName(ThemeName) {
    SetProperty_String(StyleText);
}

namespace {

// Items are trimmed but empty ones between commas are kept: "First, ,Next" gives "First", "" and
// "Next". A trailing comma adds no item, and empty text gives an empty list.
std::vector<std::string> SplitCommas(std::string_view Text) {
    std::vector<std::string> Items;
    while (!Text.empty()) {
        const std::size_t Comma = Text.find(',');
        Items.emplace_back(Trim(Text.substr(0, Comma)));
        // Needed to end the loop: npos + 1 wraps to 0, so remove_prefix would take nothing away.
        if (Comma == std::string_view::npos)
            break;
        Text.remove_prefix(Comma + 1);
    }
    return Items;
}

} // namespace

// Places the buttons from left to right. It adds to the panel without clearing it and extends the
// panel's name, so it is meant to run once per panel: a second run would prefix the name again and
// add a second set of children.
void TNavigationBarBuilder::RebuildNavigationBar(const TWebControl& ABand, TWebControl* Panel) {
    if (!fVisible || !Panel)
        return;
    const std::vector<std::string> Identifiers = SplitCommas(fButtons);
    // The border counts only when one is drawn. With a margin of 2 and a border of 1, the first
    // button starts at 3 from the left and from the top.
    const std::int64_t BWidth = fBorderStyle != TBorderStyle::bsNone ? fBorderWidth : 0;
    if (ABand.WebDocument)
        Panel->EditDesign().fFont.Assign(ABand.WebDocument->Design().fFont);
    const std::string Prefix =
        Panel->Parent && Panel->Parent->WebDocument ? Panel->Parent->WebDocument->Name : std::string();
    // With a non-empty prefix, the panel can no longer be found under its plain name after this.
    // The controls made below carry the same prefix.
    Panel->Name = Prefix + Panel->Name;
    const std::string Size = fSmallImages ? "S" : "L";
    // Keeps the control names of a footer bar apart from those of a header bar with the same
    // buttons.
    const std::string Place = StringsEqual(ABand.Name, "DocumentFooter") ? "__F" : "__H";
    const std::int64_t Top = fMargin + BWidth;
    const std::int32_t Height = ButtonHeight();
    const TColor Color = GetColor(fThemeName);
    std::int64_t X = fMargin + BWidth;
    for (std::size_t i = 0; i < Identifiers.size(); ++i) {
        const std::string& Id = Identifiers[i];
        const TNavigationButtonInfo Info = NavigationButtonInfo(Id);
        const std::int32_t Width = ButtonWidth(Id);
        if (Info.HasImage) {
            const std::string ImageName = Size + Id + "_" + fButtonStyle + "_" + GetColorID(Color) + ".png";
            // A button may be listed more than once, but control names must differ: a second
            // "Next" becomes "Next1", a third "Next2". The image name keeps the plain identifier,
            // so repeats share one picture.
            const auto Earlier = std::count(Identifiers.begin(), Identifiers.begin() + std::ptrdiff_t(i), Id);
            const std::string Unique = Earlier > 0 ? Id + IntToStr(Earlier) : Id;
            const auto NameOf = [&](const char* Kind) { return Prefix + Place + Kind + Size + Unique; };

            // The owning pointer is given up here because the panel owns the control once
            // CreateAsChild has run.
            NavImage* Img = New<NavImage>().release();
            Img->CreateAsChild(Panel, NameOf("Img"));
            // Entries that show a value or fill space get cursor 0, the others -21. Names are
            // matched exactly, case included.
            static const char* const Passive[] = {"Space",       "Separator",   "CurrentRecord",
                                                  "RecordCount", "CurrentPage", "PageCount"};
            Img->fCursor = std::find(std::begin(Passive), std::end(Passive), Id) != std::end(Passive) ? 0 : -21;
            Img->ResourceID = ImageName;
            Img->Picture = fThemeName + "/" + ImageName;
            Img->EditDesign().fHint = Info.Hint;
            Img->SetBounds(Coordinate(X), Coordinate(Top), Width, Height);
            Img->LoadedFromResources();
            Img->Loaded();

            if (Info.Extra != TNavigationExtra::neNone) {
                const bool Edit = Info.Extra == TNavigationExtra::neEdit;
                const std::int32_t A = Pixel(fSmallImages ? 3 : (Edit ? 4 : 5));
                TWebControl* Extra = Edit ? static_cast<TWebControl*>(New<TextEdit>().release())
                                          : static_cast<TWebControl*>(New<TextLabel>().release());
                Extra->CreateAsChild(Panel, NameOf(Edit ? "Edt" : "Lbl"));
                TControlDesign& Texts = Extra->EditDesign();
                Texts.fCaption = "0";
                Texts.fHint = Info.Hint;
                Texts.fFont.SetName(fFontName);
                Texts.fFont.SetProperty_Size(fFontSize);
                Texts.fFont.SetColor(GetFontColor(fThemeName));
                Texts.fFont.SetStyle(fFontStyle);
                if (Edit) {
                    Extra->fTransparent = fParentColor;
                    if (!fParentColor)
                        Extra->fColor = Color;
                    Extra->SetBorder(TBorderStyle::bsNone, 0, GetBorderColor(fThemeName), AllBorderSides);
                } else {
                    Extra->fAlignment = TAlignment::taCenter;
                    Extra->fTransparent = 1;
                    Extra->SetBorder(TBorderStyle::bsNone, 0, 0, AllBorderSides);
                }
                // Lies over the image, inset by Pixel(6) on the left and right and by A above and
                // below, hence twice each off the width and the height.
                Extra->SetBounds(Coordinate(X + Pixel(6)), Coordinate(Top + A), Width - Pixel(12), Height - 2 * A);
            }
        }
        // Entries without an image advance too and so leave a gap. The sum stays in 64 bits and is
        // limited only where it is used.
        X += std::int64_t(Width) + fSpacing;
    }
}

} // namespace ombrel
