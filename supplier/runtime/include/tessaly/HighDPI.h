#pragma once
// High-resolution screen helpers. A server has no display: the screen resolution is a setting
// (96 pixels per inch unless set), so the scale is 1 unless the host or a setting says otherwise.

#include <string>

namespace tessaly {

int GetScreenPixelsPerInch();
void SetScreenPixelsPerInch(int pixelsPerInch);

bool IsHighDPI();                    // 144 pixels per inch and more
int HighDPIScaleFactor();            // 1 or 2
std::string HighDPIResourceSuffix(); // "" or "_x2", appended to names of double-size images

// number * numerator / denominator with a 64-bit intermediate, rounded half away from zero;
// -1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// Whether controls are being rescaled at the moment (a process-wide count).
bool IsScalingControls();
// Counts one scaling operation for its lifetime.
class TScalingControlsScope {
public:
    TScalingControlsScope();
    ~TScalingControlsScope();
    TScalingControlsScope(const TScalingControlsScope&) = delete;
    TScalingControlsScope& operator=(const TScalingControlsScope&) = delete;
};

} // namespace tessaly
