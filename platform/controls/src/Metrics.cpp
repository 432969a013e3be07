/*
 * Supplies simulated system data: monitors, screen and scroll bar sizes, the OS version and a
 * check box bitmap. Monitors and version live in function-local statics that the setters replace,
 * and the screen sizes are computed from the current monitor list on each call.
 */
#include "controls/Metrics.h"

#include "controls/ClassicDraw.h"

namespace controls {

namespace {

std::vector<TMonitor>& MonitorList() {
    static std::vector<TMonitor> monitors;
    // The list is refilled whenever it is empty, so setting an empty list brings back this monitor
    // and front() in MonitorFromPoint always has an element.
    if (monitors.empty())
        monitors.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true});
    return monitors;
}

TOSVersion& Version() {
    static TOSVersion version;
    return version;
}

} // namespace

int GetSystemMetrics(int Index) {
    switch (Index) {
    case SM_CXSCREEN:
        // This is the monitor that contains the point (0, 0); the primary one counts only if none
        // does.
        return MonitorFromPoint({0, 0}).BoundsRect.Width();
    case SM_CYSCREEN:
        return MonitorFromPoint({0, 0}).BoundsRect.Height();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 17;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    default:
        return 0;
    }
}

int GetWheelScrollLines() { return 3; }

const std::vector<TMonitor>& Monitors() { return MonitorList(); }

void SetMonitors(const std::vector<TMonitor>& Value) { MonitorList() = Value; }

const TMonitor& MonitorFromPoint(TPoint P) {
    for (const TMonitor& M : MonitorList())
        if (M.BoundsRect.Contains(P.X, P.Y))
            return M;
    for (const TMonitor& M : MonitorList())
        if (M.Primary)
            return M;
    return MonitorList().front();
}

TOSVersion OSVersion() { return Version(); }

void SetOSVersion(TOSVersion Value) { Version() = Value; }

canvas::TBitmap32 LoadSystemBitmap(int Id) {
    if (Id != OBM_CHECKBOXES)
        return {};
    constexpr int Cell = 13;
    // Four columns by three rows of 13 pixels give 52 by 39; the cell in row 1, column 3 starts at
    // (39, 13).
    canvas::TBitmap32 Bitmap(4 * Cell, 3 * Cell, canvas::ColorToPixel(canvas::clBtnFace));
    canvas::TDC DC(&Bitmap);
    static constexpr std::uint32_t Columns[4] = {0, DFCS_CHECKED, DFCS_PUSHED, DFCS_PUSHED | DFCS_CHECKED};
    for (int Row = 0; Row < 3; ++Row)
        for (int Col = 0; Col < 4; ++Col) {
            TRect R = canvas::Bounds(Col * Cell, Row * Cell, Cell, Cell);
            DrawFrameControl(DC, R, DFC_BUTTON, DFCS_BUTTONCHECK | Columns[Col] | (Row == 2 ? DFCS_INACTIVE : 0));
        }
    return Bitmap;
}

bool ThemeServicesEnabled() { return false; }

} // namespace controls
