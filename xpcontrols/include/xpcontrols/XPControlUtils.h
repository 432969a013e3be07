#pragma once
// The drawing mode every owner-drawn control of the library paints in, the shared colours of
// that mode and the shared metrics. The mode is worked out afresh at each call (themes are never
// on here, so it is classic unless the host's preference asks for the emulated look on a system
// older than 5.1); the colours follow the mode at start and at every system-colour change seen
// by the watcher; the metrics are computed once at start (for the resolution and mode of that
// moment) and kept. GUI thread only.

#include <canvas/Color.h>
#include <canvas/Geometry.h>

namespace xpcontrols {

enum class TXPDrawMode { xdmClassic, xdmEmulated, xdmThemed };

TXPDrawMode GetXPDrawMode();
// Whether the system version is 5.1 or later.
bool IsWinXPOrLater();

// The host's preference for the emulated look, read once at the library's start (true before
// it is read); tests set it.
bool UseLunaPreference();
void SetUseLunaPreference(bool Value);

// The shared colours: the fixed palette in the emulated mode, else system-colour references.
canvas::TColor XPWindowColor();
canvas::TColor XPSelectionColor();
canvas::TColor XPSelectionTextColor();
canvas::TColor XPDisabledFrameColor();
canvas::TColor XPDisabledColor();
void UpdateXPColors();

// Colours first, then the metrics.
void InitXPMetrics();
// A check-box cell of the system's check-box bitmap (width and height).
canvas::TSize GetCheckBoxCellSize();
int GetScrollBarSize();
int GetCheckMarkSize();
int GetEditButtonWidth();

} // namespace xpcontrols
