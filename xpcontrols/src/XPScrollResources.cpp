/*
 * Loads the scroll bar images from resources on first use, keeps them in one shared set and hands
 * out references to them. Each accessor goes through Images(), which builds the whole set if none
 * is held. StartXPScrolls and FinishXPScrolls both drop the set, so a reference must not be kept
 * across either call; an accessor called afterwards loads the images anew.
 */
#include "xpcontrols/XPScrollResources.h"

#include "UnitStarts.h"
#include "xpcontrols/ResourceBitmaps.h"
#include "xpcontrols/XPControlManager.h"

namespace xpcontrols::xpscrolls {

namespace {

struct TScrollImages {
    canvas::TBitmap32 ArrowGlyphs, Arrows, ShaftHorizontal, ShaftVertical, GripperHorizontal, GripperVertical,
        ThumbHorizontal, ThumbVertical;
    std::unique_ptr<TAlphaImage> Pattern;
};

// Null until the first accessor call and again after Discard.
std::unique_ptr<TScrollImages> images;

// Works on a half-loaded set as well as on the shared one: an empty pointer or a Pattern not yet
// made is skipped. The manager must forget the pattern while it still exists, since reset()
// destroys it.
void Discard(std::unique_ptr<TScrollImages>& Images) {
    if (Images && Images->Pattern)
        TXPControlManager::ForgetAlphaImage(Images->Pattern.get());
    Images.reset();
}

TScrollImages& Images() {
    if (!images) {
        // Made aside and kept only when every one loaded.
        auto Loaded = std::make_unique<TScrollImages>();
        try {
            Loaded->ArrowGlyphs = LoadBitmapResource("SCROLLARROWGLYPHS")->Image();
            Loaded->Arrows = LoadBitmapResource("SCROLLARROWS")->Image();
            Loaded->ShaftHorizontal = LoadBitmapResource("SCROLLSHAFTHORIZONTAL")->Image();
            Loaded->ShaftVertical = LoadBitmapResource("SCROLLSHAFTVERTICAL")->Image();
            Loaded->GripperHorizontal = LoadBitmapResource("SCROLLTHUMBGRIPPERHORIZONTAL")->Image();
            Loaded->GripperVertical = LoadBitmapResource("SCROLLTHUMBGRIPPERVERTICAL")->Image();
            Loaded->ThumbHorizontal = LoadBitmapResource("SCROLLTHUMBHORIZONTAL")->Image();
            Loaded->ThumbVertical = LoadBitmapResource("SCROLLTHUMBVERTICAL")->Image();
            TXPControlManager::CreateAndPrepareAlphaImage(Loaded->Pattern, "STDSCROLLPATTERN");
        } catch (...) {
            // Loaded was not yet moved into images, so the shared pointer stays null and the next
            // accessor call tries the load from the start.
            Discard(Loaded);
            throw;
        }
        images = std::move(Loaded);
    }
    return *images;
}

} // namespace

canvas::TBitmap32& TResourceManager::ArrowGlyphs() { return Images().ArrowGlyphs; }
canvas::TBitmap32& TResourceManager::Arrows() { return Images().Arrows; }
canvas::TBitmap32& TResourceManager::ShaftHorizontal() { return Images().ShaftHorizontal; }
canvas::TBitmap32& TResourceManager::ShaftVertical() { return Images().ShaftVertical; }
canvas::TBitmap32& TResourceManager::ThumbGripperHorizontal() { return Images().GripperHorizontal; }
canvas::TBitmap32& TResourceManager::ThumbGripperVertical() { return Images().GripperVertical; }
canvas::TBitmap32& TResourceManager::ThumbHorizontal() { return Images().ThumbHorizontal; }
canvas::TBitmap32& TResourceManager::ThumbVertical() { return Images().ThumbVertical; }
TAlphaImage& TResourceManager::ScrollPattern() { return *Images().Pattern; }

} // namespace xpcontrols::xpscrolls

namespace xpcontrols::detail {

void StartXPScrolls() { xpscrolls::Discard(xpscrolls::images); }

void FinishXPScrolls() { xpscrolls::Discard(xpscrolls::images); }

} // namespace xpcontrols::detail
