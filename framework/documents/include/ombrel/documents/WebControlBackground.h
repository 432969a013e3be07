// The background of a web control drawn from the sliced theme images of the document's image
// bundle, with the old-browser mode for Internet Explorer 6. One per control, owned by it; the
// image objects belong to the bundle. Published as the control's "ControlBackground": templates
// set "BackgroundImage" (relative to the theme) or "BackgndImage" (an absolute path). One
// request thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <ombrel/documents/ImageBundle.h>
#include <ombrel/runtime/Serializable.h>

namespace ombrel {

class TWebControl;
class TWebCanvas;

class TWebControlBackground : public TSerializable {
    OMBREL_DECLARE_CLASS(TWebControlBackground, TSerializable)
public:
    explicit TWebControlBackground(TWebControl& AOwner);

    TWebControl& fOwner;
    bool fAbsolutePath = false, fIE6Support = false, FHasPNGImages = false;
    std::string fBackgroundImage;
    TListView<_TBackgroundObjectList> Images; // the bundle's

    // BackgroundImage (relative to the theme) and BackgndImage (an absolute path).
    void SetBackgroundImage(std::string_view Name);
    std::string GetBackgroundImage() const { return BackgroundPath(true); }
    void SetBackgndImage(std::string_view Name);
    // The designed names as published: each gives the name only in its own form.
    std::string GetProperty_BackgroundImage() const { return fAbsolutePath ? std::string() : fBackgroundImage; }
    std::string GetProperty_BackgndImage() const { return fAbsolutePath ? fBackgroundImage : std::string(); }

    virtual bool SupportsResizing() const;
    bool GetProperty_Resizeable() const;
    std::string GetProperty_BackgroundStyle() const;
    TBackgroundObject* GetProperty_BackgroundObject() const;
    virtual void LoadedFromResources();
    virtual void LoadImages();
    virtual std::string GetBackgroundStyle() const;
    virtual std::string GetBackgroundSizeStyle(const TBackgroundObject& Object, std::int32_t Left, std::int32_t Top,
                                               std::int32_t Right, std::int32_t Bottom) const;
    virtual bool IsBackgroundTransparent() const;
    virtual void InitFromTemplate(const TWebControlBackground& Source);
    virtual void RenderBackground(TWebCanvas&) {}
    void Assign(const TWebControlBackground& Source);

    void CheckIE6Support();
    // No image named, referenced or found.
    bool IsBlank() const { return !fAbsolutePath && !FHasPNGImages && fBackgroundImage.empty() && Images.Count() == 0; }
    TBackgroundObject* FindImage(std::string_view ImageName, std::string_view SliceName) const;
    bool HasBackground() const { return Images.Count() > 0; }
    bool HasEffectBackground() const;
    bool UseEffectBackground() const;
    bool UseEffectText() const;
    bool UseEffectBorder() const;
    bool IsIE7OrLower() const;
    std::string BackgroundPath(bool PreferBundleFile) const;
    std::string BackgroundRepeat() const;
    std::string BackgroundPosition() const;
    std::string GetBackgroundImageStyle(bool UseBackground) const;
    std::string GetProperty_BackgroundDivStyle() const;
};

} // namespace ombrel
