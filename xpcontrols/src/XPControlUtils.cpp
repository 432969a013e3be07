/*
 * Chooses between themed, emulated and classic drawing and caches the colours and sizes that
 * follow from it. The start function takes the host's preference before InitXPMetrics, because the
 * draw mode read there depends on it. The getters return cached values: SetUseLunaPreference
 * changes only the flag, and the colours follow at the next UpdateXPColors, the sizes at the next
 * InitXPMetrics.
 */
#include "xpcontrols/XPControlUtils.h"

#include <controls/Metrics.h>
#include <tessaly/HighDPI.h>
#include <tessaly/HostExports.h>

#include "UnitStarts.h"

namespace xpcontrols {

namespace {

// The initialisers run for each new object, so assigning {} to colors asks the system for the
// selection colours again.
struct TXPColors {
    canvas::TColor Window = canvas::clWindow;
    canvas::TColor Selection = canvas::SysColor(canvas::COLOR_HIGHLIGHT);
    canvas::TColor SelectionText = canvas::SysColor(canvas::COLOR_HIGHLIGHTTEXT);
    canvas::TColor DisabledFrame = canvas::clBtnShadow;
    canvas::TColor Disabled = canvas::clBtnHighlight;
};

struct TXPMetrics {
    canvas::TSize CheckBoxCell;
    int ScrollBar = 0;
    int CheckMark = 0;
    int EditButton = 0;
};

bool useLuna = true;
TXPColors colors;
TXPMetrics metrics;

} // namespace

TXPDrawMode GetXPDrawMode() {
    // Active themes win over the preference, which counts only on systems older than Windows XP.
    if (controls::ThemeServicesEnabled())
        return TXPDrawMode::xdmThemed;
    if (useLuna && !IsWinXPOrLater())
        return TXPDrawMode::xdmEmulated;
    return TXPDrawMode::xdmClassic;
}

bool IsWinXPOrLater() {
    controls::TOSVersion V = controls::OSVersion();
    // Windows 2000 is 5.0 and gives false; Windows XP is 5.1 and gives true, as does everything
    // from 6.0 on.
    return V.Major > 5 || (V.Major == 5 && V.Minor >= 1);
}

bool UseLunaPreference() { return useLuna; }

void SetUseLunaPreference(bool Value) { useLuna = Value; }

canvas::TColor XPWindowColor() { return colors.Window; }
canvas::TColor XPSelectionColor() { return colors.Selection; }
canvas::TColor XPSelectionTextColor() { return colors.SelectionText; }
canvas::TColor XPDisabledFrameColor() { return colors.DisabledFrame; }
canvas::TColor XPDisabledColor() { return colors.Disabled; }

void UpdateXPColors() {
    // The values stand in the field order of TXPColors, so reordering its fields would mix them
    // up.
    if (GetXPDrawMode() == TXPDrawMode::xdmEmulated)
        colors = {0xFFFFFF, 0xC56A31, 0xFFFFFF, 0xBFC3C4, 0xEDF1F1};
    else
        colors = {};
}

void InitXPMetrics() {
    UpdateXPColors();
    int S = tessaly::HighDPIScaleFactor();
    canvas::TBitmap32 CheckBoxes = controls::LoadSystemBitmap(controls::OBM_CHECKBOXES);
    // The system bitmap holds four cells across and three down: 52 x 39 pixels give a cell of 13 x
    // 13.
    metrics.CheckBoxCell = {CheckBoxes.Width() / 4, CheckBoxes.Height() / 3};
    // Only the emulated size is multiplied by the scale factor, 34 at factor 2; otherwise the
    // system's own metric is taken as it comes.
    metrics.ScrollBar =
        GetXPDrawMode() == TXPDrawMode::xdmEmulated ? 17 * S : controls::GetSystemMetrics(controls::SM_CXHSCROLL);
    metrics.CheckMark = 13 * S;
    metrics.EditButton = 19 * S;
}

canvas::TSize GetCheckBoxCellSize() { return metrics.CheckBoxCell; }
int GetScrollBarSize() { return metrics.ScrollBar; }
int GetCheckMarkSize() { return metrics.CheckMark; }
int GetEditButtonWidth() { return metrics.EditButton; }

namespace detail {

void StartXPControlUtils() {
    useLuna = tessaly::ClientAPI_GetPrefUseLuna();
    InitXPMetrics();
}

void FinishXPControlUtils() { FinishControlManager(); }

} // namespace detail

} // namespace xpcontrols
