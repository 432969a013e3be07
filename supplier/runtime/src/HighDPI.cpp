/*
 * Keeps the screen density and a count of open scaling scopes as process-wide atomics, and derives
 * the scale factor, resource suffix and rounded scaling from them or from arguments.
 */
#include "tessaly/HighDPI.h"

#include <atomic>
#include <cstdint>

namespace tessaly {
namespace {

std::atomic<int> gPixelsPerInch{96};
std::atomic<int> gScaling{0};

} // namespace

int GetScreenPixelsPerInch() { return gPixelsPerInch; }
void SetScreenPixelsPerInch(int pixelsPerInch) { gPixelsPerInch = pixelsPerInch; }

// High density starts at 144, one and a half times the default 96.
bool IsHighDPI() { return GetScreenPixelsPerInch() > 143; }
int HighDPIScaleFactor() { return IsHighDPI() ? 2 : 1; }
std::string HighDPIResourceSuffix() { return IsHighDPI() ? "_x2" : ""; }

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    const int64_t product = static_cast<int64_t>(number) * numerator;
    int64_t quotient = product / denominator;
    const int64_t remainder = product % denominator;
    // Rounds halves away from zero: 5 * 1 / 2 has quotient 2 and remainder 1, and 2 * 1 >= 2 makes
    // it 3; -5 gives -3.
    if (2 * (remainder < 0 ? -remainder : remainder) >=
        (denominator < 0 ? -static_cast<int64_t>(denominator) : denominator))
        quotient += ((product < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(quotient);
}

bool IsScalingControls() { return gScaling != 0; }
// A count rather than a flag, so nested scopes keep scaling on until the outermost one ends.
TScalingControlsScope::TScalingControlsScope() { ++gScaling; }
TScalingControlsScope::~TScalingControlsScope() { --gScaling; }

} // namespace tessaly
