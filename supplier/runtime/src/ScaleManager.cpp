/*
 * Rescales pixel metrics from the text height a layout was designed with to the text height now in
 * use. Every call starts again from the default metrics, so the result depends on the two heights
 * passed and not on earlier calls. ScaleManager() hands out one shared object, so a rescale is
 * visible to whoever holds that reference.
 */
#include "tessaly/ScaleManager.h"

#include "tessaly/HighDPI.h"

namespace tessaly {

void TScaleManager::SetTextHeights(int currentTextHeight, int designTextHeight) {
    *this = TScaleManager();
    // A zero height leaves the plain defaults in place and keeps the divisor below from being
    // zero. Otherwise a metric of 20 with heights 26 and 13 becomes 20 * 26 / 13 = 40.
    if (currentTextHeight == 0 || designTextHeight == 0)
        return;
    // Sizes (font sizes) keep their defaults; every other metric scales.
    int32_t* const scaled[] = {&FGroupHeaderHeight,    &FGroupPanelWidth,     &FGroupSeperatorWidth,
                               &FRevisionHeaderHeight, &FRevisionStateHeight, &FRevisionSeparatorHeight,
                               &FSelectedPenWidth,     &FNormalPenWidth,      &FBorderWidth,
                               &FGroupLabelTop,        &FGroupLabelHeight,    &FGroupStatusTop,
                               &FGroupStatusHeight,    &FGroupExpandLeft,     &FGroupExpandTop,
                               &FRevHeaderLeft,        &FRevHeaderTop,        &FRevHeaderWidthDelta,
                               &FRevHeaderHeight,      &FRevExpandLeft,       &FRevExpandTop,
                               &FRevStateTop,          &FRevStateHeight,      &FRevChangedTop,
                               &FRevChangedHeight,     &FRevDescTop,          &FRevDescHeight};
    for (int32_t* field : scaled)
        *field = MulDiv(*field, currentTextHeight, designTextHeight);
}

TScaleManager& ScaleManager() {
    // Built on the first call; C++ guards that construction against concurrent callers, but not
    // later changes to the object.
    static TScaleManager manager;
    return manager;
}

} // namespace tessaly
