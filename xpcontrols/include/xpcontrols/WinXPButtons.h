#pragma once
// The images of the XP-styled buttons: the glyphs of the standard bitmap-button kinds, the alpha
// images of push buttons, check boxes and radio buttons, and the shield icon. All load together
// on the first call of any accessor (a failed load keeps nothing; the next call tries again) and
// stay until the library finishes. The check-box image is a column of square cells of side
// GetCheckMarkSize: row = check state (unchecked, checked, grayed) x 4 + element state (normal,
// hot, pressed, disabled). The manager owns everything. GUI thread only.

#include <canvas/Bitmap.h>

#include "xpcontrols/AlphaImage.h"

namespace xpcontrols::winxpbuttons {

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// An icon; there are no stock icons here, so the shield is one without a handle.
class TIcon {
public:
    bool HandleAllocated() const { return false; }
};

class TResourceManager {
public:
    // Empty for bkCustom.
    static canvas::TBitmap& BitBtnGlyph(TBitBtnKind Kind);
    static TAlphaImage& PushButton();
    static TAlphaImage& CheckBox();
    static TAlphaImage& RadioButton();
    static TIcon& ShieldIcon();
};

// The check-box image, for the list box.
TAlphaImage& CheckBoxImage();

} // namespace xpcontrols::winxpbuttons
