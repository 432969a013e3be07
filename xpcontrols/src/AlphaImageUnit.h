#pragma once
// Start and finish of the alpha image unit, for the library's start and finish (GUI thread).

namespace xpcontrols::detail {

// Registers the picture file formats "img" (alpha bitmaps) and "png" (PNG images).
void StartAlphaImage();
// Unregisters the alpha bitmap's formats.
void FinishAlphaImage();

} // namespace xpcontrols::detail
