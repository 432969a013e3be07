/*
 * Loads the images of bitmap buttons, push buttons, check boxes and radio buttons and hands out
 * references into one shared set. The accessors go through Images(), so the first request for one
 * image loads the whole set. Start and finish both drop the set, which ends the references handed
 * out before; a later request loads it again.
 */
#include "xpcontrols/WinXPButtons.h"

#include <array>
#include <memory>

#include "UnitStarts.h"
#include "xpcontrols/ResourceBitmaps.h"

namespace xpcontrols::winxpbuttons {

namespace {

struct TButtonImages {
    std::array<std::unique_ptr<canvas::TBitmap>, 11> Glyphs;
    TAlphaImage PushButton, CheckBox, RadioButton;
    TIcon Shield;
};

std::unique_ptr<TButtonImages> images;

TButtonImages& Images() {
    if (!images) {
        static constexpr const char* GlyphNames[] = {nullptr,   "BBOK",    "BBCANCEL", "BBHELP",   "BBYES", "BBNO",
                                                     "BBCLOSE", "BBABORT", "BBRETRY",  "BBIGNORE", "BBALL"};
        // Made aside and kept only when every one loaded.
        auto Loaded = std::make_unique<TButtonImages>();
        // The index is the numeric value of the button kind, so the names must stay in the order
        // of TBitBtnKind. Kind 0 has no resource and gets a default bitmap instead of a null
        // pointer, because BitBtnGlyph dereferences the entry.
        for (std::size_t Kind = 0; Kind < Loaded->Glyphs.size(); ++Kind)
            Loaded->Glyphs[Kind] = GlyphNames[Kind] == nullptr ? std::make_unique<canvas::TBitmap>()
                                                               : LoadBitmapResource(GlyphNames[Kind]);
        LoadAlphaImageResource(Loaded->PushButton, "XPPUSHBUTTON");
        LoadAlphaImageResource(Loaded->CheckBox, "XPCHECKBOX");
        LoadAlphaImageResource(Loaded->RadioButton, "XPRADIOBUTTON");
        // If a load throws, images is still null and the next request tries again.
        images = std::move(Loaded);
    }
    return *images;
}

} // namespace

canvas::TBitmap& TResourceManager::BitBtnGlyph(TBitBtnKind Kind) {
    return *Images().Glyphs[static_cast<std::size_t>(Kind)];
}

TAlphaImage& TResourceManager::PushButton() { return Images().PushButton; }
TAlphaImage& TResourceManager::CheckBox() { return Images().CheckBox; }
TAlphaImage& TResourceManager::RadioButton() { return Images().RadioButton; }
TIcon& TResourceManager::ShieldIcon() { return Images().Shield; }

TAlphaImage& CheckBoxImage() { return TResourceManager::CheckBox(); }

} // namespace xpcontrols::winxpbuttons

namespace xpcontrols::detail {

void StartWinXPButtons() { winxpbuttons::images.reset(); }

void FinishWinXPButtons() { winxpbuttons::images.reset(); }

} // namespace xpcontrols::detail
