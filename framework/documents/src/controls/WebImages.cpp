// Images, navigation images, Flash movies and paint boxes.
#include "WebImages.h"

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/documents/ControlHelpers.h>
#include <ombrel/server/DBFileBlob.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/FacadeText.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/documents/HTMLCanvas.h>
#include <ombrel/server/HttpServer.h>
#include "ImageSource.h"
#include <ombrel/documents/PDFCanvas.h>
#include <ombrel/server/ServiceConnector.h>
#include <ombrel/documents/SystemGraphics.h>
#include <ombrel/documents/WebCanvas.h>
#include <ombrel/runtime/WebControlsQuote.h>

namespace ombrel {

// Renders pictures and Flash movies as HTML, prints pictures to PDF and lets paint boxes draw
// through a handler. An image settles at load time whether it can come from a bundle, works out
// its address when rendering opens, and derives its styles from that stored address. A bundled
// image becomes a clipping div with the shifted bundle picture inside; any other is a single img
// element. Database blobs are addressed through a download URL in HTML but are read directly for
// PDF.
OMBREL_DEFINE_CLASS(Flash, Field<&Flash::Source>("Source"), Field<&Flash::CodeBase>("CodeBase"),
                    Field<&Flash::PlugInPage>("PlugInPage"), Field<&Flash::ClassID>("ClassID"),
                    EnumField<&Flash::Quality>("Quality", "fmBest|fmHigh|fmAutoHigh|fmMedium|fmAutoLow|fmLow"),
                    Field<&Flash::LiveConnect>("LiveConnect"), Field<&Flash::PlayOnLoad>("PlayOnLoad"),
                    Field<&Flash::Loop>("Loop"), Field<&Flash::FullMenu>("FullMenu"),
                    EnumField<&Flash::Scale>("Scale", "fsShowAll|fsNoBorder|fsExactFit"),
                    EnumField<&Flash::Mode>("Mode", "fwWindow|fwOpaque|fwTransparent"),
                    Field<&Flash::FlashVars>("FlashVars"))
OMBREL_DEFINE_CLASS(Image, Field<&Image::Picture>("Picture"), Field<&Image::Stretch>("Stretch"),
                    EnumField<&Image::StretchMode>("StretchMode", "smFitX|smFitY|smFitXY"),
                    Field<&Image::Bundled>("Bundled"))
OMBREL_DEFINE_CLASS(NavImage, Field<&NavImage::ResourceID>("ResourceID"))
OMBREL_DEFINE_CLASS(PaintBox)

using webcontrols::EnQuote;

namespace {

// Writes the value as given, so text that may hold quotes has to be escaped by the caller; Quoted
// below does the escaping itself.
std::string Attribute(std::string_view Name, std::string_view Value) {
    return " " + std::string(Name) + "=\"" + std::string(Value) + "\"";
}

std::string Quoted(std::string_view Value) { return "\"" + EnQuote(Value) + "\""; }

THttpServer* RequestOf(const TWebControl& Control) {
    return Control.WebDocument ? Control.WebDocument->HttpServer : nullptr;
}

// The download address of a bound blob in its plain form (without the session), or empty when
// the field has no description or the document no request.
std::string BlobAddress(TWebControl& Control) {
    TDBFieldInfo* Info = Control.GetDBFieldInfo(true);
    // A non-empty result therefore also proves that the control has a server, which callers rely
    // on when they ask it for the session.
    if (!Control.DBField || !Info || !RequestOf(Control))
        return {};
    return Control.DBField->AsURL(*Info, false, false);
}

bool OutsideOrHidden(TWebControl& Control, TWebCanvas& Canvas) {
    auto* Pdf = dynamic_cast<TPDFCanvas*>(&Canvas);
    // The clip test applies to PDF canvases; on any other canvas visibility alone decides.
    return !Control.fVisible || (Pdf && Pdf->IsOutsideClipRect(Control));
}

void DrawFrame(TWebControl& C, TWebCanvas& Canvas, std::string_view Text) {
    Canvas.RectangleExt(C.GetProperty_dynLeft(), C.GetProperty_dynTop(), C.GetProperty_dynWidth(),
                        C.GetProperty_dynHeight(), C.fBorderStyle, C.fBorderSides, C.GetProperty_BorderWidth(),
                        C.fBorderColor, C.fColor, Text, C.fAlignment, vaTopJustify, false, false);
}

// The main image of the control's background; null without a background or without one.
const TBackgroundObject* MainImage(const TWebControl& C) {
    const TWebControlBackground* B = C.Background();
    return B ? B->GetProperty_BackgroundObject() : nullptr;
}

// The main image when it is drawn as the background effect (its offsets widen the control).
const TBackgroundObject* EffectImage(const TWebControl& C) {
    const TBackgroundObject* Main = MainImage(C);
    return Main && Main->fUseBackground ? Main : nullptr;
}

} // namespace

// --- Image ----------------------------------------------------------------------------------

Image::Image() { CtrlStyles = (CtrlStyles | csOverflow | csBackgroundImg) & ~csFont; }

// FSource is not copied: it belongs to one rendering and is worked out again when that opens.
void Image::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<Image*>(&Template)) {
        Picture = T->Picture;
        Stretch = T->Stretch;
        StretchMode = T->StretchMode;
        Bundled = T->Bundled;
    }
}

// Bundled on its own is a request. It holds if no data field is set, the old PNG mode is off and
// the background has a main image to take the offsets from.
bool Image::IsBundled() { return Bundled && Design().fDataField.empty() && !InIE6Mode() && MainImage(*this); }

void Image::Loaded() {
    TWebControl::Loaded();
    // Decided before the path is chosen, because the result selects between the bundle file and
    // the image's own. The answer overwrites the request, so a refused image stays unbundled.
    Bundled = IsBundled();
    if (const TWebControlBackground* B = Background(); B && !B->fBackgroundImage.empty()) {
        const std::string Path = B->BackgroundPath(Bundled != 0);
        if (!Path.empty())
            Picture = ComposeResourceURL(Path);
    }
}

bool Image::InIE6Mode() {
    if (!Catalog().IE6Support || !WebDocument || WebDocument->EngineID() != "MS" || WebDocument->EngineVersion() > 6)
        return false;
    std::string Source = GetProperty_Source();
    // The query is cut off before the extension is tested: "a.png?x=1" is compared as "a.png".
    // Without a question mark the whole text is kept.
    Source = Source.substr(0, Source.find('?'));
    // The length test comes first, since subtracting 4 from a shorter size would wrap round.
    return Source.size() >= 4 && StringsEqual(std::string_view(Source).substr(Source.size() - 4), ".png");
}

// Collects what is known about the image and leaves the choice between blob, field text and
// Picture to ImageSource. A blob without an address sets neither URL nor field text.
std::string Image::GetProperty_Source() {
    TImageSourceFacts Facts;
    Facts.Bound = DBField != nullptr;
    if (DBField) {
        if (DBField->IsBlob()) {
            Facts.URL = BlobAddress(*this);
            Facts.BlobURL = !Facts.URL.empty();
            if (Facts.BlobURL)
                Facts.SessionID = RequestOf(*this)->GetSessionID();
        } else {
            Facts.FieldText = DBField->GetProperty_AsString();
        }
    }
    Facts.Picture = Picture;
    Facts.ScriptorApp = isScriptorApp;
    if (THttpServer* Server = RequestOf(*this))
        Facts.ExternalPrefix = ExternalFormURLPrefix(&Server->Request);
    return ImageSource(Facts);
}

// Without stretching or packing no size is written, and the browser uses the picture's natural
// size.
std::string Image::GetCtrlHTMLSizeStyle() {
    if (!Stretch && !Packed())
        return {};
    std::int32_t W = GetCoordIntInPixel(GetProperty_htmlWidth()), H = GetCoordIntInPixel(GetProperty_htmlHeight());
    if (const TBackgroundObject* Main = EffectImage(*this)) {
        // The effect image is larger than the control by its offsets: a width of 100 with offsets
        // of 5 on both sides gives 110px. GetCtrlHTMLCoordinateStyle moves the left edge back by
        // the same 5, so the control's area stays where it was.
        W += Main->fOffsetLeft + Main->fOffsetRight;
        H += Main->fOffsetTop + Main->fOffsetBottom;
    }
    const std::string Width = "Width:" + ToPx(W) + ";", Height = "Height:" + ToPx(H) + ";";
    // A packed image needs both sizes, because its div clips the bundle picture to this image's
    // part. StretchMode counts for the unpacked form, where fixing one side lets the browser keep
    // the proportions.
    if (Packed() || StretchMode == TStretchMode::smFitXY)
        return Width + Height;
    return StretchMode == TStretchMode::smFitX ? Width : Height;
}

std::string Image::GetCtrlHTMLCoordinateStyle() {
    // Inside a flow the parent's layout places the image, so no coordinates are written.
    if (Parent && Parent->GetProperty_Layout() != TLayout::lAbsolute)
        return {};
    std::int32_t L = GetCoordIntInPixel(GetProperty_htmlLeft()), T = GetCoordIntInPixel(GetProperty_htmlTop());
    if (const TBackgroundObject* Main = EffectImage(*this)) {
        L -= Main->fOffsetLeft;
        T -= Main->fOffsetTop;
    }
    return "left:" + ToPx(L) + ";top:" + ToPx(T) + ";";
}

std::string Image::GetCtrlHTMLVisibleStyle() const {
    // The cast is needed because InIE6Mode builds the source through a non-const getter.
    auto& Self = const_cast<Image&>(*this);
    // Reads FSource, so the style has to be built after RenderHTML has set it; before that the
    // image counts as hidden. For a packed image the old PNG mode hides the inner picture instead,
    // and the div stays visible.
    if (fVisible && !FSource.empty() && (Packed() || !Self.InIE6Mode()))
        return {};
    // In a flow a hidden image gives up its space; in an absolute layout it keeps its box without
    // disturbing others.
    return Parent && Parent->GetProperty_Layout() != TLayout::lAbsolute ? "display:none;" : "visibility:hidden;";
}

std::string Image::GetCtrlHTMLOverflowStyle() const {
    // Without clipping, the neighbouring pictures of the bundle would show around this one.
    return Packed() ? "overflow:hidden;" : TWebControl::GetCtrlHTMLOverflowStyle();
}

bool Image::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    // The unpacked img has no closing tag, so there is nothing to write. Packed() must answer as
    // it did on opening, or the div would be left unbalanced.
    if (Closing) {
        if (Packed())
            Canvas.WritelnString("</div>");
        return true;
    }
    // Stored before any style is built, since the visible style tests it for being empty.
    FSource = GetProperty_Source();
    if (Packed())
        Canvas.WritelnString("<div " + GetCtrlID() + GetCtrlHTMLStyle() + ">");
    RenderControlHTML(Canvas);
    return true;
}

void Image::RenderControlHTML(TWebCanvas& Canvas) {
    auto* Html = dynamic_cast<THTMLCanvas*>(&Canvas);
    std::string Link;
    // Links are written on an HTML canvas alone. The outcome is kept so that the anchor is closed
    // exactly when it was opened.
    const bool Anchor = Html && ResolveHyperlink(Link);
    if (Anchor)
        Html->BeginAnchor(Link, Design().FHyperlinkTarget, Design().FHyperlinkTitle, false);
    // Source and hint are escaped once here: the source is built in its plain form.
    const std::string Tail = Attribute("src", EnQuote(FSource)) + Attribute("alt", EnQuote(Design().fHint)) + "/>";
    if (Packed()) {
        std::string Inner = "position:absolute;border:none;background:transparent;left:0px;top:0px;";
        if (const TBackgroundObject* Main = MainImage(*this))
            Inner += "margin-left:" + ToPx(-std::int64_t(Main->fBundleOffsetX)) +
                     ";margin-top:" + ToPx(-std::int64_t(Main->fBundleOffsetY)) + ";";
        if (InIE6Mode())
            Inner += "visibility:hidden;";
        // The div already carries the control's id, so the inner picture gets an extended one.
        Canvas.WritelnString("<img " + GetCtrlIDExt("img") + Attribute("style", Inner) + " " + GetCtrlHTMLHint() +
                             GetCtrlEnabledState() + Tail);
    } else {
        Canvas.WritelnString("<img " + GetCtrlID() + GetCtrlHTMLStyle() + GetCtrlEnabledState() + GetCtrlHTMLHint() +
                             Tail);
    }
    if (Anchor)
        Html->EndAnchor();
}

// Returns true when a picture was drawn. A hidden image, one outside the clip area, one of zero
// height and one without data all print nothing and return false.
bool Image::RenderPDF(TWebCanvas& Canvas) {
    if (OutsideOrHidden(*this, Canvas) || GetProperty_dynHeight() == 0)
        return false;
    TDeviceGraphic Graphic;
    try {
        // Null unless the field is a blob with a description; an image bound to any other field is
        // printed from Picture.
        TDBFieldInfo* Info = IsVariant && DBField && DBField->IsBlob() ? GetDBFieldInfo(true) : nullptr;
        if (Info) {
            std::string Stream;
            DBField->SaveToStream(Stream);
            TDBFileBlob Container(Stream, *Info, false, false);
            Container.LoadFromDBField(false);
            // The extension found with the blob goes along with the bytes, just as FileExt does
            // for a catalog resource.
            Graphic.LoadFromStream(Container.Data, Container.Extension);
        } else {
            if (Picture.empty())
                return false;
            TResourceData* Resource = Catalog().GetProperty_ResourceData(Picture);
            if (!Resource)
                return false;
            Graphic.LoadFromStream(Resource->Bytes(), Resource->FileExt);
        }
    } catch (const std::exception&) {
        // A damaged or oversized picture prints nothing.
        return false;
    }
    if (Graphic.IsEmpty())
        return false;
    const std::int32_t L = GetProperty_dynLeft(), T = GetProperty_dynTop();
    // The third and fourth arguments are edges, not sizes: left 10 and width 50 give a right edge
    // of 60. The picture fills the control's whole box, whatever Stretch and StretchMode say.
    Canvas.StretchDraw(L, T, L + GetProperty_dynWidth(), T + GetProperty_dynHeight(), &Graphic);
    return true;
}

NavImage::NavImage() {
    // Asks for bundling; Loaded still drops it if the conditions in IsBundled fail.
    Bundled = 1;
    fVisible = 1;
    SetBorder(TBorderStyle::bsNone, 0, 0, AllBorderSides);
}

// Swaps in the background class that reads the navigator images; the rest of the background
// handling is inherited.
TControlBackgroundPtr NavImage::CreateControlBackground() { return std::make_unique<NavImageBackground>(*this); }

// Replaces the lookup by background name: images come from the catalog's navigator bundle under
// the owner's ResourceID and theme. If the owner is no NavImage or the bundle is missing, Images
// stays as it was.
void NavImageBackground::LoadImages() {
    const auto* Owner = dynamic_cast<const NavImage*>(&fOwner);
    if (TImageBundle* Bundle = Catalog().GetProperty_NavigatorImages(); Owner && Bundle)
        Bundle->GetImages(Owner->ResourceID, fOwner.GetThemeName(), Images);
}

// --- Flash ----------------------------------------------------------------------------------

void Flash::InitFromTemplate(TWebControl& Template) {
    TWebControl::InitFromTemplate(Template);
    if (auto* T = dynamic_cast<Flash*>(&Template)) {
        Source = T->Source;
        CodeBase = T->CodeBase;
        PlugInPage = T->PlugInPage;
        ClassID = T->ClassID;
        Quality = T->Quality;
        LiveConnect = T->LiveConnect;
        PlayOnLoad = T->PlayOnLoad;
        Loop = T->Loop;
        FullMenu = T->FullMenu;
        Scale = T->Scale;
        Mode = T->Mode;
        FlashVars = T->FlashVars;
    }
}

// A bound blob wins over Source, and a field that yields no address falls back to it. The session
// id is joined with "&", which relies on the blob address already having a query.
std::string Flash::MovieSource() {
    if (DBField) {
        const std::string Address = BlobAddress(*this);
        if (!Address.empty())
            return Address + "&sid=" + RequestOf(*this)->GetSessionID();
    }
    // In scripting mode the source is used exactly as entered, without base address or query.
    if (isScriptorApp)
        return Source;
    return PrependURLWithBaseURL(Source + "?cls=Res");
}

bool Flash::RenderHTML(TWebCanvas& Canvas, bool Closing) {
    // The whole element, closing tags included, is written on opening.
    if (Closing)
        return true;
    // Indexed by enum value, so the order must follow the enums: fmAutoHigh is 2 and gives
    // "autohigh". The remainder keeps an out-of-range value inside the table; 7 would give 7 % 6 =
    // 1, "high".
    static const char* const Qualities[] = {"best", "high", "autohigh", "medium", "autolow", "low"};
    static const char* const Scales[] = {"Showall", "noborder", "exactfit"};
    static const char* const Modes[] = {"window", "opaque", "transparent"};
    const auto Bool = [](std::uint8_t V) { return std::string(V ? "true" : "false"); };
    const std::string Movie = MovieSource(), QualityText = Qualities[static_cast<int>(Quality) % 6],
                      ScaleText = Scales[static_cast<int>(Scale) % 3], ModeText = Modes[static_cast<int>(Mode) % 3];
    std::string Out = "<object " + GetCtrlID() + GetCtrlHTMLStyle() + "classid=" + Quoted(ClassID) +
                      " codebase=" + Quoted(CodeBase) + GetCtrlHTMLHint() + ">";
    // The settings are written twice, as param elements for browsers that use the object tag and
    // as attributes of the nested embed for those that use that one. A change to one list usually
    // belongs in the other too. Values go in unescaped, as Quoted escapes them on output.
    const std::pair<const char*, std::string> Params[] = {
        {"movie", Movie},           {"quality", QualityText}, {"swliveconnect", Bool(LiveConnect)},
        {"Play", Bool(PlayOnLoad)}, {"Loop", Bool(Loop)},     {"Menu", Bool(FullMenu)},
        {"Scale", ScaleText},       {"WMode", ModeText},      {"FlashVars", FlashVars}};
    for (const auto& [Name, Value] : Params)
        Out += "<param name=" + Quoted(Name) + " value=" + Quoted(Value) + "></param>";
    // Name is the control's own again here; the loop variable of the same name has gone out of
    // scope.
    Out += "<embed id=" + Quoted(Name) + " ";
    const std::pair<const char*, std::string> Attributes[] = {{"src", Movie},
                                                              {"quality", QualityText},
                                                              {"pluginspage", PlugInPage},
                                                              {"play", Bool(PlayOnLoad)},
                                                              {"loop", Bool(Loop)},
                                                              {"menu", Bool(FullMenu)},
                                                              {"scale", ScaleText},
                                                              {"width", GetCoordStr(GetProperty_htmlWidth())},
                                                              {"height", GetCoordStr(GetProperty_htmlHeight())},
                                                              {"wmode", ModeText},
                                                              {"flashVars", FlashVars},
                                                              {"type", "application/x-shockwave-flash"}};
    for (const auto& [AttrName, Value] : Attributes)
        Out += std::string(AttrName) + "=" + Quoted(Value) + " ";
    Out += "swliveconnect=" + Quoted(Bool(LiveConnect)) + "></embed></object>";
    Canvas.WritelnString(Out);
    return true;
}

// --- PaintBox -------------------------------------------------------------------------------

PaintBox::PaintBox() { CtrlStyles |= csOverflow; }

// The handler writes straight into the control's content. It is also called for PDF, so it has to
// cope with either canvas; without one the box stays empty.
void PaintBox::RenderControlHTML(TWebCanvas& Canvas) {
    if (OnPaint)
        OnPaint(*this, Canvas);
}

bool PaintBox::RenderPDF(TWebCanvas& Canvas) {
    if (OutsideOrHidden(*this, Canvas))
        return false;
    if (OnPaint)
        OnPaint(*this, Canvas);
    // Drawn after the handler has run. The frame and value are printed even when no handler is
    // set, so the result is true in both cases.
    DrawFrame(*this, Canvas, GetProperty_Value());
    return true;
}

} // namespace ombrel
