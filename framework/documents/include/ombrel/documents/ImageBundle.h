// The sliced theme images of an image bundle: one TBackgroundObject per picture or slice, read
// from the bundle file of a catalogue resource. Pictures are never decoded here; browsers load
// them by URL. The catalogue owns its bundles, fills them while it starts and only reads them
// afterwards, so any request thread may read a bundle.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <ombrel/runtime/Colors.h>
#include <ombrel/runtime/Serializable.h>
#include <ombrel/runtime/StyleTypes.h>
#include <ombrel/runtime/TypedList.h>

namespace ombrel {

class THttpRequest;

enum class TBackgndImageRepeat : std::uint8_t { irNoRepeat, irRepeatXY, irRepeatX, irRepeatY };

// One picture (or one slice of one) of a theme, sizes in pixels.
class TBackgroundObject : public TSerializable {
    OMBREL_DECLARE_CLASS(TBackgroundObject, TSerializable)
public:
    std::int32_t fHeight = 0, fWidth = 0;
    TColor fBackColor = clNone;
    std::string fImageName, fSliceName, fFileName, fBundleFileName;
    std::int32_t fOffsetLeft = 0, fOffsetTop = 0, fOffsetRight = 0, fOffsetBottom = 0;
    std::int32_t fBundleOffsetX = 0, fBundleOffsetY = 0;
    std::string fTheme, fBackgroundPosition;
    TBackgndImageRepeat fImageRepeat = TBackgndImageRepeat::irNoRepeat;
    std::uint8_t fUseBackground = 0, fUseText = 0;
    std::int32_t fBorderWidth = 0;
    std::uint8_t fBorderSides = AllBorderSides;
    std::string fRuntimeState;

    // Height, width, colour, the four names, theme, position, runtime state, repeat, border
    // width and sides (not the offsets and not the two flags).
    void Assign(const TBackgroundObject& Source);
    // Theme and "/", nothing without a theme.
    std::string GetImagePath() const;
    // ImageName without its extension, "_" SliceName and "_" RuntimeState when set, then the
    // extension of ImageName: bg.png, TL, Hover give bg_TL_Hover.png.
    std::string GetImageName() const;
    bool IsPngImage() const;
    // "repeat", "repeat-x", "repeat-y" or "no-repeat".
    std::string GetProperty_BackgroundRepeat() const;
    static std::string GetProperty_PositionStyle() { return "position:absolute;overflow:hidden;"; }
    std::string GetProperty_SizeStyle() const;
    // The style of a div drawing this picture; Request (may be null) makes the URL absolute
    // for external-form requests with a well-formed host.
    std::string GetBackgroundStyle(bool UseColor, THttpRequest* Request, bool UseBackground) const;
};

OMBREL_TYPED_LIST(_TBackgroundObjectList, TBackgroundObject*, "TBackgroundObject");

class TImageBundle : public TSerializable {
    OMBREL_DECLARE_CLASS(TImageBundle, TSerializable)
public:
    TImageBundle();
    _TBackgroundObjectList fImages; // owns its objects
    std::string fDocument;

    // Reads a bundle file; raises EArchiveFormatError when a field is cut off or a count is
    // larger than the file can hold (the bundle is then left empty).
    void LoadFromBuffer(std::string_view Bytes);
    // Clears List and appends every image of that name and, when ThemeName is given, that
    // theme (any case); the first one, or null. The list does not own them.
    TBackgroundObject* GetImages(std::string_view ImageName, std::string_view ThemeName,
                                 TListView<_TBackgroundObjectList>& List) const;
};

// The "url('...')" prefix for a request: "https://" or "http://" and the Host header when the
// request is an external-form request whose host is well formed; otherwise empty, so the URL
// stays relative.
std::string ExternalFormURLPrefix(THttpRequest* Request);

// The bundle of a catalogue resource, or null when it is missing or damaged (logged with the
// resource name). The documents' start installs it as the catalogue's bundle factory.
std::shared_ptr<TImageBundle> MakeImageBundle(std::string_view Name);

} // namespace ombrel
