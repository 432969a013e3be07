// Image bundles: the bundle file's records, the pictures' CSS texts and the catalogue's factory.

#include <ombrel/documents/ImageBundle.h>

#include <ombrel/server/Catalog.h>
#include <ombrel/server/CatalogData.h>
#include <ombrel/server/DocumentServices.h>
#include <ombrel/runtime/Facade.h>
#include <ombrel/server/HostName.h>
#include <ombrel/server/HttpRequest.h>
#include <ombrel/runtime/Log.h>
#include <ombrel/server/RecordBuffer.h>
#include <ombrel/runtime/SystemExt.h>

namespace ombrel {

// Pairs each member with the name it is stored under. The offsets, sizes and texts here are the
// ones ReadImage fills from a bundle file, and the four ImageRepeat names stand beside the four
// values that RepeatOf lets through.
OMBREL_DEFINE_CLASS(
    TBackgroundObject, Field<&TBackgroundObject::fHeight>("Height"), Field<&TBackgroundObject::fWidth>("Width"),
    Field<&TBackgroundObject::fBackColor>("BackColor"), Field<&TBackgroundObject::fImageName>("ImageName"),
    Field<&TBackgroundObject::fSliceName>("SliceName"), Field<&TBackgroundObject::fFileName>("FileName"),
    Field<&TBackgroundObject::fBundleFileName>("BundleFileName"), Field<&TBackgroundObject::fOffsetLeft>("OffsetLeft"),
    Field<&TBackgroundObject::fOffsetTop>("OffsetTop"), Field<&TBackgroundObject::fOffsetRight>("OffsetRight"),
    Field<&TBackgroundObject::fOffsetBottom>("OffsetBottom"),
    Field<&TBackgroundObject::fBundleOffsetX>("BundleOffsetX"),
    Field<&TBackgroundObject::fBundleOffsetY>("BundleOffsetY"), Field<&TBackgroundObject::fTheme>("Theme"),
    Field<&TBackgroundObject::fBackgroundPosition>("BackgroundPosition"),
    EnumField<&TBackgroundObject::fImageRepeat>("ImageRepeat", "irNoRepeat|irRepeatXY|irRepeatX|irRepeatY"),
    Field<&TBackgroundObject::fUseBackground>("UseBackground"), Field<&TBackgroundObject::fUseText>("UseText"),
    Field<&TBackgroundObject::fBorderWidth>("BorderWidth"), Field<&TBackgroundObject::fRuntimeState>("RuntimeState"))

OMBREL_DEFINE_CLASS(TImageBundle, Field<&TImageBundle::fImages>("Images"), Field<&TImageBundle::fDocument>("Document"))

void TBackgroundObject::Assign(const TBackgroundObject& Source) {
    // Copies a chosen set of fields. The four offsets, the two bundle offsets, fUseBackground and
    // fUseText are not among them, so the target keeps its own values for those.
    fHeight = Source.fHeight;
    fWidth = Source.fWidth;
    fBackColor = Source.fBackColor;
    fImageName = Source.fImageName;
    fSliceName = Source.fSliceName;
    fFileName = Source.fFileName;
    fBundleFileName = Source.fBundleFileName;
    fTheme = Source.fTheme;
    fBackgroundPosition = Source.fBackgroundPosition;
    fRuntimeState = Source.fRuntimeState;
    fImageRepeat = Source.fImageRepeat;
    fBorderWidth = Source.fBorderWidth;
    fBorderSides = Source.fBorderSides;
}

// The slash is added only to a theme that is set, so that GetBackgroundStyle can put the bundle
// file name straight after it: "Blue" gives "Blue/", and an empty theme gives an empty text
// instead of a leading slash.
std::string TBackgroundObject::GetImagePath() const { return fTheme.empty() ? std::string() : fTheme + "/"; }

// Slips the slice and then the runtime state between the base name and its extension, each with an
// underscore. For "button.png" with slice "left" and state "hover" the result is
// "button_left_hover.png"; an empty part adds no underscore.
std::string TBackgroundObject::GetImageName() const {
    std::string Result = ChangeFileExt(fImageName, "");
    if (!fSliceName.empty())
        Result += "_" + fSliceName;
    if (!fRuntimeState.empty())
        Result += "_" + fRuntimeState;
    return Result + ExtractFileExt(fImageName);
}

// Looks at fFileName, not at fImageName or fBundleFileName, whose extensions may differ from it.
// GetBackgroundStyle depends on the answer to decide whether it writes a style at all.
bool TBackgroundObject::IsPngImage() const { return StringsEqual(ExtractFileExt(fFileName), ".png"); }

// The default branch serves irNoRepeat and any value outside the listed ones, so the result is a
// valid CSS keyword in every case.
std::string TBackgroundObject::GetProperty_BackgroundRepeat() const {
    switch (fImageRepeat) {
    case TBackgndImageRepeat::irRepeatXY:
        return "repeat";
    case TBackgndImageRepeat::irRepeatX:
        return "repeat-x";
    case TBackgndImageRepeat::irRepeatY:
        return "repeat-y";
    default:
        return "no-repeat";
    }
}

// Along an axis that repeats, the box stretches to 100%; along the other it keeps the picture's
// own pixels. With irRepeatX and a height of 20 the text is "height:20px;width:100%;".
std::string TBackgroundObject::GetProperty_SizeStyle() const {
    switch (fImageRepeat) {
    case TBackgndImageRepeat::irRepeatXY:
        return "height:100%;width:100%;";
    case TBackgndImageRepeat::irRepeatX:
        return "height:" + IntToStr(fHeight) + "px;width:100%;";
    case TBackgndImageRepeat::irRepeatY:
        return "height:100%;width:" + IntToStr(fWidth) + "px;";
    default:
        return "height:" + IntToStr(fHeight) + "px;width:" + IntToStr(fWidth) + "px;";
    }
}

// Gives scheme and host for a request of kind rkExtForm and an empty text for any other request,
// including null. An empty prefix leaves the resource URL just as ComposeResourceURL built it.
std::string ExternalFormURLPrefix(THttpRequest* Request) {
    if (!Request || Request->RequestKind() != rkExtForm)
        return {};
    std::string Host = Request->GetProperty_Host();
    // The host is taken from the request and ends up inside a quoted CSS url(), so a malformed one
    // is dropped here and the URL goes out without a prefix.
    if (!IsWellFormedHost(Host))
        return {};
    // rfind with position 0 is a starts-with test. A forwarded value such as "HTTPS,http", as a
    // chain of proxies may send it, therefore counts as secure through its first entry.
    const bool Secure =
        Request->GetProperty_Https() || LowerCase(Request->GetProperty_XForwardedProto()).rfind("https", 0) == 0;
    return (Secure ? "https://" : "http://") + Host;
}

// Builds the declarations in the order colour, image, repeat, position, each closed with a
// semicolon so that a caller can append more. A PNG picture yields an empty text unless
// UseBackground is set.
std::string TBackgroundObject::GetBackgroundStyle(bool UseColor, THttpRequest* Request, bool UseBackground) const {
    if (!UseBackground && IsPngImage())
        return {};
    // A colour is declared in either case: when UseColor is off or the colour is clNone, the
    // element is made transparent explicitly, which overrides a colour from a weaker style rule.
    std::string Result = UseColor && fBackColor != clNone ? "background-color:" + ColorToHtmlHex(fBackColor) + ";"
                                                          : std::string("background-color:transparent;");
    // Without a bundle file only the image declaration is missing; the colour and repeat
    // declarations are still written.
    if (!fBundleFileName.empty())
        Result += "background-image:url('" + ExternalFormURLPrefix(Request) +
                  ComposeResourceURL(GetImagePath() + fBundleFileName) + "');";
    Result += "background-repeat:" + GetProperty_BackgroundRepeat() + ";";
    if (!fBackgroundPosition.empty())
        Result += "background-position:" + fBackgroundPosition + ";";
    return Result;
}

TImageBundle::TImageBundle() : fImages(TBackgroundObject::StaticClass()) {}

namespace {

// The range is tested before the cast, so a number from the file never becomes an enum value
// without a name: 2 is cast as it is, while -1 or 7 becomes irNoRepeat.
TBackgndImageRepeat RepeatOf(std::int32_t Value) {
    return Value >= 0 && Value <= 3 ? static_cast<TBackgndImageRepeat>(Value) : TBackgndImageRepeat::irNoRepeat;
}

// Reads one picture record. Nothing in the calls names a field, so their order and types are the
// file format: adding, dropping or swapping a read shifts everything after it, in this record and
// in those that follow.
void ReadImage(TRecordCursor& C, TBackgroundObject& I) {
    I.fImageName = ReadStringFromBuf(C);
    I.fRuntimeState = ReadStringFromBuf(C);
    I.fSliceName = ReadStringFromBuf(C);
    I.fFileName = ReadStringFromBuf(C);
    I.fTheme = ReadStringFromBuf(C);
    I.fImageRepeat = RepeatOf(ReadIntFromBuf(C));
    // Two flags and two texts that TBackgroundObject does not keep. They must still be read, to
    // bring the cursor to the offsets.
    ReadBoolFromBuf(C);
    ReadBoolFromBuf(C);
    ReadStringFromBuf(C);
    ReadStringFromBuf(C);
    I.fOffsetLeft = ReadIntFromBuf(C);
    I.fOffsetTop = ReadIntFromBuf(C);
    I.fOffsetRight = ReadIntFromBuf(C);
    I.fOffsetBottom = ReadIntFromBuf(C);
    I.fWidth = ReadIntFromBuf(C);
    I.fHeight = ReadIntFromBuf(C);
    I.fBackColor = ReadIntFromBuf(C);
    // Skips one number between the colour and the bundle offsets.
    ReadIntFromBuf(C);
    I.fBundleOffsetX = ReadIntFromBuf(C);
    I.fBundleOffsetY = ReadIntFromBuf(C);
    // Two more numbers are passed over so that the next read meets the border width.
    ReadIntFromBuf(C);
    ReadIntFromBuf(C);
    I.fBorderWidth = ReadIntFromBuf(C);
    I.fBundleFileName = ReadStringFromBuf(C);
    I.fUseBackground = ReadBoolFromBuf(C);
    I.fUseText = ReadBoolFromBuf(C);
    I.fBackgroundPosition = ReadStringFromBuf(C);
}

} // namespace

// Replaces the whole content of the bundle. It ends either with every record loaded or, when
// something throws, with an empty bundle and the same exception passed on to the caller, here
// MakeImageBundle.
void TImageBundle::LoadFromBuffer(std::string_view Bytes) {
    fImages.Clear();
    fDocument.clear();
    try {
        TRecordCursor C(Bytes.data(), Bytes.size());
        fDocument = ReadStringFromBuf(C);
        // This flag is not kept, but it stands between the document name and the picture count.
        ReadBoolFromBuf(C);
        const std::size_t Count = ReadCountFromBuf(C);
        for (std::size_t i = 0; i < Count; ++i) {
            // The picture joins the list only after its record is read in full. If ReadImage
            // throws, the TOwned handle still holds the half-filled object and frees it.
            TOwned<TBackgroundObject> Image = New<TBackgroundObject>();
            ReadImage(C, *Image);
            fImages.Add(std::move(Image));
        }
    } catch (...) {
        // The pictures read before the failure are dropped too, so that nobody finds a bundle with
        // only part of its records.
        fImages.Clear();
        fDocument.clear();
        throw;
    }
}

// Collects every picture with the given name in bundle order and returns the first, or null when
// there is none. An empty ThemeName matches all themes, so the list can then hold the same name
// several times, once for each theme.
TBackgroundObject* TImageBundle::GetImages(std::string_view ImageName, std::string_view ThemeName,
                                           TListView<_TBackgroundObjectList>& List) const {
    List.Clear();
    for (std::int32_t i = 0; i < fImages.Count(); ++i) {
        TBackgroundObject* Image = fImages.GetItems(i);
        if (StringsEqual(Image->fImageName, ImageName) && (ThemeName.empty() || StringsEqual(Image->fTheme, ThemeName)))
            List.Add(*Image);
    }
    return List.Count() > 0 ? List.GetItems(0) : nullptr;
}

// The extension of Name is replaced, not extended: "buttons.bmp" looks up
// "ImageBundle_buttons.dat". A missing resource and a damaged one both give null, but only the
// damaged one is logged.
std::shared_ptr<TImageBundle> MakeImageBundle(std::string_view Name) {
    const std::string ResourceName = "ImageBundle_" + ChangeFileExt(Name, ".dat");
    TResourceData* Resource = Catalog().GetProperty_ResourceData(ResourceName);
    if (!Resource)
        return nullptr;
    // Ownership passes from the handle of New to the shared pointer, with TFreeObject as deleter
    // in place of a plain delete.
    std::shared_ptr<TImageBundle> Bundle(New<TImageBundle>().release(), TFreeObject());
    try {
        Bundle->LoadFromBuffer(Resource->Bytes());
    } catch (const std::exception& E) {
        // LoadFromBuffer has rethrown the reader's error. Returning null drops the last reference
        // to the bundle, so one bad file costs its own pictures and not the caller's whole work.
        Logger().Error("Image bundle \"%s\" is damaged and left out: %s", {ResourceName, E.what()});
        return nullptr;
    }
    return Bundle;
}

} // namespace ombrel
