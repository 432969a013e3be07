#pragma once
// Layout metrics of the revision-history view, in pixels, scaled by the ratio of a form's
// measured text height to its design text height.

#include <cstdint>

namespace tessaly {

class TScaleManager {
public:
    // Back to the design-resolution defaults; then, when both heights are non-zero, every metric
    // but the eight font sizes is scaled by current / design.
    void SetTextHeights(int currentTextHeight, int designTextHeight);

    int32_t FGroupHeaderHeight = 40;
    int32_t FGroupPanelWidth = 180;
    int32_t FGroupSeperatorWidth = 10;
    int32_t FRevisionHeaderHeight = 25;
    int32_t FRevisionStateHeight = 60;
    int32_t FRevisionSeparatorHeight = 12;
    int32_t FSelectedPenWidth = 5;
    int32_t FNormalPenWidth = 1;
    int32_t FBorderWidth = 2;
    int32_t FGroupLabelTop = 2;
    int32_t FGroupLabelHeight = 24;
    int32_t FGroupLabelSize = 10;
    int32_t FGroupStatusTop = 22;
    int32_t FGroupStatusHeight = 18;
    int32_t FGroupStatusSize = 8;
    int32_t FGroupExpandLeft = 5;
    int32_t FGroupExpandTop = 23;
    int32_t FGroupExpandSize = 10;
    int32_t FRevHeaderLeft = 15;
    int32_t FRevHeaderTop = 5;
    int32_t FRevHeaderWidthDelta = 30;
    int32_t FRevHeaderHeight = 20;
    int32_t FRevHeaderSize = 10;
    int32_t FRevExpandLeft = 5;
    int32_t FRevExpandTop = 8;
    int32_t FRevExpandSize = 10;
    int32_t FRevStateTop = 5;
    int32_t FRevStateHeight = 18;
    int32_t FRevStateSize = 9;
    int32_t FRevChangedTop = 23;
    int32_t FRevChangedHeight = 18;
    int32_t FRevChangedSize = 8;
    int32_t FRevDescTop = 41;
    int32_t FRevDescHeight = 18;
    int32_t FRevDescSize = 7;
};

// The process-wide instance (GUI thread only).
TScaleManager& ScaleManager();

} // namespace tessaly
