#pragma once
// Small pictures written as rows of characters, one per pixel, for expected drawings:
// '.' white, '#' black, 'r' red, 'g' green, 'b' blue, 'y' yellow, 'k' transparent black.

#include <initializer_list>
#include <string_view>

#include <canvas/Bitmap32.h>

namespace canvas::test {

inline TPixel PixelOf(char C) {
    switch (C) {
    case '#':
        return 0xFF000000;
    case 'r':
        return 0xFFFF0000;
    case 'g':
        return 0xFF00FF00;
    case 'b':
        return 0xFF0000FF;
    case 'y':
        return 0xFFFFFF00;
    case 'k':
        return 0x00000000;
    default:
        return 0xFFFFFFFF;
    }
}

inline TBitmap32 FromRows(std::initializer_list<std::string_view> Rows) {
    TBitmap32 B(static_cast<std::int32_t>(Rows.begin()->size()), static_cast<std::int32_t>(Rows.size()));
    std::int32_t Y = 0;
    for (std::string_view Row : Rows) {
        for (std::int32_t X = 0; X < B.Width(); ++X)
            B.SetPixel(X, Y, PixelOf(Row[X]));
        ++Y;
    }
    return B;
}

} // namespace canvas::test
