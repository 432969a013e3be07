/*
 * Loads alpha images from resources, recolours them with the system's button colours and keeps
 * them matching when those colours change. Each image made here is listed with its resource name,
 * and a window procedure waiting for WM_SYSCOLORCHANGE prepares the listed images again. The list
 * holds plain pointers, so ForgetAlphaImage must be called before an image is destroyed.
 */
#include "xpcontrols/XPControlManager.h"

#include <algorithm>
#include <vector>

#include <controls/Application.h>

#include "UnitStarts.h"
#include "xpcontrols/ResourceBitmaps.h"
#include "xpcontrols/XPControlUtils.h"

namespace xpcontrols {

namespace {

struct TPreparedImage {
    TAlphaImage* Image;
    std::string ResName;
};

std::vector<TPreparedImage> preparedImages;
controls::HWND watcher = 0;

void Prepare(TAlphaImage& Image, const std::string& ResName) {
    // Loading anew comes first because an earlier call has already replaced the marker colours
    // searched for below.
    LoadAlphaImageResource(Image, ResName);
    Image.ReplaceColor(0xFFFFFF, canvas::clBtnHighlight);
    Image.ReplaceColor(0xC0C0C0, canvas::clBtnFace);
    Image.ReplaceColor(0x808080, canvas::clBtnShadow);
    Image.ReplaceColor(0x000000, canvas::SysColor(canvas::COLOR_BTNTEXT));
}

void WatchSystemColours(controls::TMessage& Message) {
    if (Message.Msg != controls::WM_SYSCOLORCHANGE)
        return;
    UpdateXPColors();
    // Runs over a copy, so a change to the list during the loop can't invalidate it.
    for (const TPreparedImage& Entry : std::vector<TPreparedImage>(preparedImages))
        Prepare(*Entry.Image, Entry.ResName);
}

} // namespace

void TXPControlManager::CreateAndPrepareAlphaImage(std::unique_ptr<TAlphaImage>& AnImage, const std::string& AResName) {
    if (watcher == 0)
        watcher = controls::AllocateHWnd(&WatchSystemColours);
    // This destroys an image AnImage already held, whose entry must have been forgotten by then.
    AnImage = std::make_unique<TAlphaImage>();
    preparedImages.push_back({AnImage.get(), AResName});
    Prepare(*AnImage, AResName);
}

void TXPControlManager::ForgetAlphaImage(const TAlphaImage* AnImage) {
    std::erase_if(preparedImages, [AnImage](const TPreparedImage& Entry) { return Entry.Image == AnImage; });
}

void TXPControlManager::UseSubstColors() {}

namespace detail {

void FinishControlManager() {
    if (watcher != 0)
        controls::DeallocateHWnd(watcher);
    watcher = 0;
    preparedImages.clear();
}

} // namespace detail

} // namespace xpcontrols
