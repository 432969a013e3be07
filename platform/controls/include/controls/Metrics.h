#pragma once
// The screen as settings: system metrics (fixed values), monitors (one 1920 x 1080 unless a
// test sets others), the operating-system version the controls compare against (10.0 unless
// set), the system bitmaps, and the theme services stand-in: nothing on Linux draws visual
// themes, so themes are never enabled. GUI thread only.

#include <cstdint>
#include <vector>

#include <canvas/Bitmap32.h>

#include "controls/Messages.h"

namespace controls {

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CYVSCROLL = 20;
inline constexpr int SM_CXHSCROLL = 21;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;

// Scroll bars 17, borders 1, edges 2, the primary monitor's size; 0 for other indexes.
int GetSystemMetrics(int Index);
// Lines a wheel notch scrolls: 3.
int GetWheelScrollLines();

struct TMonitor {
    TRect BoundsRect;
    TRect WorkareaRect;
    bool Primary = false;
};
const std::vector<TMonitor>& Monitors();
// Replaces the monitors (an empty list brings back the default one).
void SetMonitors(const std::vector<TMonitor>& Value);
// The monitor holding a point, else the primary one.
const TMonitor& MonitorFromPoint(TPoint P);

struct TOSVersion {
    int Major = 10;
    int Minor = 0;
};
TOSVersion OSVersion();
void SetOSVersion(TOSVersion Value);

// The check-box bitmap: 4 columns (unchecked, checked, pushed, pushed and checked, ...) by 3
// rows (check box, radio, grey check) of 13 x 13 cells, drawn in the classic look.
inline constexpr int OBM_CHECKBOXES = 32759;
// The system bitmap with that number; an empty bitmap for unknown numbers.
canvas::TBitmap32 LoadSystemBitmap(int Id);

// The theme services stand-in: always false.
bool ThemeServicesEnabled();

} // namespace controls
