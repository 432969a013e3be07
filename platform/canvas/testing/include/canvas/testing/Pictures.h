#pragma once
// Test support for drawing tests: pixel comparison, exact or within a tolerance per channel, and
// every drawing written as a PNG under <build>/test-pictures/<test suite>/ for a person to look
// at; on a mismatch the expected picture and a difference picture (red where the pixels differ)
// are written beside it. Call from the test's own thread.

#include <string_view>

#include <gtest/gtest.h>

#include <canvas/Bitmap32.h>

namespace canvas::testing {

// Writes Bitmap as <Name>.png in the current test suite's picture folder (colours only).
void SavePicture(const TBitmap32& Bitmap, std::string_view Name);

// Saves Actual as <Name>.png and compares it with Expected: same size, and every channel (alpha
// included) within Tolerance. On failure also saves <Name>-expected.png and <Name>-diff.png.
::testing::AssertionResult PixelsMatch(const TBitmap32& Actual, const TBitmap32& Expected, std::string_view Name,
                                       int Tolerance = 0);

} // namespace canvas::testing
