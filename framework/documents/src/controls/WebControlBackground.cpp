// Control backgrounds from theme image bundles.

#include <ombrel/documents/WebControlBackground.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/runtime/FrameworkUtils.h>
#include <ombrel/runtime/HtmlStyler.h>
#include <ombrel/server/HttpServer.h>
#include <ombrel/runtime/SystemExt.h>
#include <ombrel/documents/WebControl.h>

namespace ombrel {

namespace {
// Builds the CSS that paints a control's background from images of a theme bundle. A setter stores
// the image name, loading fills Images from the document's bundle, and the style methods then pick
// the main image out of that list and turn its colour, offsets and file into inline styles.
// Controls made from a template copy its loaded images instead of reading the bundle again, and
// then recompute the browser flag for their own document. The getters read Images without loading
// it, so before loading they behave as if there were no image.
THttpRequest* RequestOf(const TWebControl& Owner) {
    return Owner.WebDocument && Owner.WebDocument->HttpServer ? &Owner.WebDocument->HttpServer->Request : nullptr;
}
} // namespace

OMBREL_DEFINE_CLASS(
    TWebControlBackground,
    PropertyField<&TWebControlBackground::GetProperty_BackgroundImage, &TWebControlBackground::SetBackgroundImage>(
        "BackgroundImage"),
    PropertyField<&TWebControlBackground::GetProperty_BackgndImage, &TWebControlBackground::SetBackgndImage>(
        "BackgndImage"))

TWebControlBackground::TWebControlBackground(TWebControl& AOwner) : fOwner(AOwner) {}

// Shares fBackgroundImage with SetBackgndImage; the two differ in the flag, which decides whether
// LoadImages looks the name up under the owner's theme. An empty name clears the image but leaves
// the flag as the last non-empty name set it.
void TWebControlBackground::SetBackgroundImage(std::string_view Name) {
    fBackgroundImage = std::string(Name);
    if (!Name.empty())
        fAbsolutePath = false;
}

void TWebControlBackground::SetBackgndImage(std::string_view Name) {
    fBackgroundImage = std::string(Name);
    if (!Name.empty())
        fAbsolutePath = true;
}

// True when the rendered box can differ from the designed one, by growing or by justified
// placement. GetBackgroundSizeStyle then ties the image to the parent's edges instead of giving it
// a fixed size.
bool TWebControlBackground::SupportsResizing() const {
    return fOwner.fCanGrow == TCanGrow::Yes || fOwner.fHorizontalPlacement == THorizontalPlacement::hpJustify ||
           fOwner.fVerticalPlacement == TVerticalPlacement::vpJustify;
}

// One image with a slice name is enough: the background is then put together from slices, and the
// single-image styles (image, repeat, position) come back empty.
bool TWebControlBackground::GetProperty_Resizeable() const {
    for (std::int32_t i = 0; i < Images.Count(); ++i)
        if (!Images.GetItems(i)->fSliceName.empty())
            return true;
    return false;
}

std::string TWebControlBackground::GetProperty_BackgroundStyle() const {
    std::string Result = "border:none;line-height:0px;overflow:hidden;";
    if (fOwner.CtrlStyles & csCursor)
        Result += fOwner.GetCtrlHTMLCursorStyle();
    return Result;
}

// The main image is the first with neither a runtime state nor a slice name. Null when the list is
// empty or holds just states and slices, so callers must test the result.
TBackgroundObject* TWebControlBackground::GetProperty_BackgroundObject() const {
    for (std::int32_t i = 0; i < Images.Count(); ++i) {
        TBackgroundObject* I = Images.GetItems(i);
        if (I->fRuntimeState.empty() && I->fSliceName.empty())
            return I;
    }
    return nullptr;
}

void TWebControlBackground::LoadImages() {
    // An absolute name is looked up with an empty theme, any other under the owner's theme.
    const std::string Theme = fAbsolutePath ? std::string() : fOwner.GetThemeName();
    if (fOwner.WebDocument && fOwner.WebDocument->ImageBundle)
        fOwner.WebDocument->ImageBundle->GetImages(fBackgroundImage, Theme, Images);
}

// Needs csBackgroundImg on the owner; without it neither Images nor FHasPNGImages is touched.
void TWebControlBackground::LoadedFromResources() {
    if (!(fOwner.CtrlStyles & csBackgroundImg))
        return;
    LoadImages();
    // Reset before the scan, so a flag left from an earlier load does not survive a bundle without
    // PNG images.
    FHasPNGImages = false;
    for (std::int32_t i = 0; i < Images.Count(); ++i)
        if (Images.GetItems(i)->IsPngImage())
            FHasPNGImages = true;
}

// Depends on FHasPNGImages, so it has to run after that flag is set. The engine is a property of
// the document being served, which is why the result is worked out for each control and not taken
// from the template.
void TWebControlBackground::CheckIE6Support() {
    const TControlDocument* Doc = fOwner.WebDocument;
    fIE6Support = FHasPNGImages && Catalog().IE6Support && Doc && Doc->EngineID() == "MS" && Doc->EngineVersion() == 6;
}

void TWebControlBackground::Assign(const TWebControlBackground& Source) {
    fAbsolutePath = Source.fAbsolutePath;
    fIE6Support = Source.fIE6Support;
    fBackgroundImage = Source.fBackgroundImage;
    // Emptied first, so the list ends up equal to the source's and not appended to it. Assigning
    // an object to itself would therefore lose its images.
    Images.Clear();
    for (std::int32_t i = 0; i < Source.Images.Count(); ++i)
        Images.Add(*Source.Images.GetItems(i));
}

void TWebControlBackground::InitFromTemplate(const TWebControlBackground& Source) {
    // Most controls have no image: a blank background copied onto a blank one changes nothing.
    if (Source.IsBlank() && IsBlank()) {
        // Assign would have copied the flag; the shortcut clears it so that both ways leave a
        // defined value.
        fIE6Support = false;
        return;
    }
    Assign(Source);
    // Assign does not carry this flag over, and CheckIE6Support reads it on the next line. That
    // call also replaces the fIE6Support value just copied from the source.
    FHasPNGImages = Source.FHasPNGImages;
    CheckIE6Support();
}

// An empty ImageName matches any image, but an empty SliceName matches just images without a
// slice. The first match in list order wins; null when there is none.
TBackgroundObject* TWebControlBackground::FindImage(std::string_view ImageName, std::string_view SliceName) const {
    for (std::int32_t i = 0; i < Images.Count(); ++i) {
        TBackgroundObject* I = Images.GetItems(i);
        if ((ImageName.empty() || StringsEqual(I->GetImageName(), ImageName)) && StringsEqual(I->fSliceName, SliceName))
            return I;
    }
    return nullptr;
}

bool TWebControlBackground::HasEffectBackground() const {
    for (std::int32_t i = 0; i < Images.Count(); ++i)
        if (Images.GetItems(i)->fUseBackground)
            return true;
    return false;
}

bool TWebControlBackground::UseEffectBackground() const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    return O && O->fUseBackground;
}

bool TWebControlBackground::UseEffectText() const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    return O && O->fUseText;
}

// Needs both style bits on the owner as well as a main image used as background with a non-zero
// border width.
bool TWebControlBackground::UseEffectBorder() const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    return O && O->fUseBackground && O->fBorderWidth != 0 && (fOwner.CtrlStyles & csBackgroundImg) &&
           (fOwner.CtrlStyles & csBorder);
}

bool TWebControlBackground::IsBackgroundTransparent() const { return fOwner.fTransparent; }

bool TWebControlBackground::IsIE7OrLower() const {
    const TControlDocument* Doc = fOwner.WebDocument;
    return Doc && Doc->EngineID() == "MS" && Doc->EngineVersion() < 8;
}

std::string TWebControlBackground::BackgroundPath(bool PreferBundleFile) const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    // Without a main image the configured name itself is the answer, and it may be empty.
    if (!O)
        return fBackgroundImage;
    // The image's own file comes first, with the bundle file as the fallback; PreferBundleFile
    // skips straight to the bundle file. With neither, the result stays empty, not a bare
    // directory, so callers can test it.
    std::string Path = PreferBundleFile ? std::string() : O->fFileName;
    if (Path.empty())
        Path = O->fBundleFileName;
    return Path.empty() ? Path : O->GetImagePath() + Path;
}

// Empty for sliced backgrounds, like BackgroundPosition: repeat and position describe one whole
// image.
std::string TWebControlBackground::BackgroundRepeat() const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    return O && !GetProperty_Resizeable() ? O->GetProperty_BackgroundRepeat() : std::string();
}

std::string TWebControlBackground::BackgroundPosition() const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    return O && !GetProperty_Resizeable() ? O->fBackgroundPosition : std::string();
}

std::string TWebControlBackground::GetBackgroundImageStyle(bool UseBackground) const {
    if (!HasBackground())
        return {};
    std::string Image = GetBackgroundImage();
    if (Image.empty() || GetProperty_Resizeable())
        return {};
    // GetBackgroundStyle passes false when fIE6Support is set, which leaves PNG files out of the
    // style; other formats are still written.
    if (!UseBackground && StringsEqual(ExtractFileExt(Image), ".png"))
        return {};
    // In the designer's scripting mode (never on when served) an absolute path stays as it is.
    if (!(isScriptorApp && fAbsolutePath))
        Image = ExternalFormURLPrefix(RequestOf(fOwner)) + ComposeResourceURL(Image);
    THtmlStyler Styler;
    Styler.SetBackground(Image, BackgroundRepeat(), BackgroundPosition());
    return Styler.Content + ";";
}

// Positive offsets push the image out past the control's edges. With Left 5 and Right 7 the box
// starts at left:-5px; if the control can resize, its far edge is right:-7px, or in old engines
// its width is the parent's plus 12. The sums and negations run in 64 bits because negating the
// smallest 32-bit value would overflow.
std::string TWebControlBackground::GetBackgroundSizeStyle(const TBackgroundObject& Object, std::int32_t Left,
                                                          std::int32_t Top, std::int32_t Right,
                                                          std::int32_t Bottom) const {
    std::string Result =
        "position:absolute;left:" + IntToStr(-std::int64_t(Left)) + "px;top:" + IntToStr(-std::int64_t(Top)) + "px;";
    // A control of fixed size takes the size stored with the image. Engines below version 8 get a
    // script expression on the parent's size in place of right and bottom.
    if (!SupportsResizing())
        Result += Object.GetProperty_SizeStyle();
    else if (IsIE7OrLower())
        Result += "width:expression(parentNode.clientWidth + " + IntToStr(std::int64_t(Left) + Right) +
                  ");;height:expression(parentNode.clientHeight + " + IntToStr(std::int64_t(Bottom) + Top) + ");";
    else
        Result += ";right:" + IntToStr(-std::int64_t(Right)) + "px;bottom:" + IntToStr(-std::int64_t(Bottom)) + "px;";
    return Result;
}

std::string TWebControlBackground::GetBackgroundStyle() const {
    std::string Result = GetProperty_BackgroundStyle();
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    // A transparent owner suppresses the colour here but not the image; clNone means no colour was
    // set.
    if (!IsBackgroundTransparent() && O && O->fBackColor != clNone)
        Result += "background-color:" + ColorToHtmlHex(O->fBackColor) + ";";
    if (O)
        Result += GetBackgroundSizeStyle(*O, O->fOffsetLeft, O->fOffsetTop, O->fOffsetRight, O->fOffsetBottom) +
                  GetBackgroundImageStyle(!fIE6Support);
    else
        Result = "position:absolute;width:100%;height:100%;" + Result;
    return Result;
}

// Unlike GetBackgroundStyle this ignores the owner's transparency and the offsets, and keeps PNG
// images whatever fIE6Support says.
std::string TWebControlBackground::GetProperty_BackgroundDivStyle() const {
    const TBackgroundObject* O = GetProperty_BackgroundObject();
    if (!O)
        return {};
    std::string Result;
    if (O->fBackColor != clNone)
        Result += "background-color:" + ColorToHtmlHex(O->fBackColor) + ";";
    return Result + O->GetProperty_SizeStyle() + GetBackgroundImageStyle(true);
}

} // namespace ombrel
