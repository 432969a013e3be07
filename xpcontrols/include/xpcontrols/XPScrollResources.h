#pragma once
// The scroll bar's images from the library's resources, loaded together on the first call of any
// accessor and kept until the library finishes: the emulated look's bitmaps (cells of 17 x 17,
// 9 x 9 arrow glyphs, 8 x 8 gripper glyphs, 22 x 15 and 15 x 22 thumbs; one cell per element
// state) and the classic track pattern, whose greys follow the system colours. A resource
// missing raises canvas::EInvalidGraphic naming it; the next call tries the whole load again.
// The manager owns everything; callers never free it. GUI thread only.

#include <canvas/Bitmap32.h>

#include "xpcontrols/AlphaImage.h"

namespace xpcontrols::xpscrolls {

class TResourceManager {
public:
    // A row of 9 x 9 glyphs: up, down, left, right, each in the four states.
    static canvas::TBitmap32& ArrowGlyphs();
    // Columns of 17 x 17 cells, one per state.
    static canvas::TBitmap32& Arrows();
    static canvas::TBitmap32& ShaftHorizontal();
    static canvas::TBitmap32& ShaftVertical();
    // Rows of 8 x 8 glyphs, one per state.
    static canvas::TBitmap32& ThumbGripperHorizontal();
    static canvas::TBitmap32& ThumbGripperVertical();
    // Columns of 22 x 15 (horizontal) and 15 x 22 (vertical) cells, one per state.
    static canvas::TBitmap32& ThumbHorizontal();
    static canvas::TBitmap32& ThumbVertical();
    static TAlphaImage& ScrollPattern();
};

} // namespace xpcontrols::xpscrolls
